#pragma once
// Marks what the formulation database library exports; everything else stays hidden.
#define BLENDSTORE_EXPORT __attribute__((visibility("default")))
