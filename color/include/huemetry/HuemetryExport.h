#pragma once
// Marks what the color analysis library exports; everything else stays hidden.
#define HUEMETRY_EXPORT __attribute__((visibility("default")))
