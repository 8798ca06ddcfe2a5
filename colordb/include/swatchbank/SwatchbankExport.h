#pragma once
// Marks what the color database library exports; everything else stays hidden.
#define SWATCHBANK_EXPORT __attribute__((visibility("default")))
