#pragma once
// Marks what the device control library exports; everything else stays hidden.
#define KRX520_DEVICE_EXPORT __attribute__((visibility("default")))
