#pragma once
// Marks what the project file library exports; everything else stays hidden.
#define KRX520_PROJECT_LIB_EXPORT __attribute__((visibility("default")))
