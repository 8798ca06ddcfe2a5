#pragma once
// Marks what the report library exports; everything else stays hidden.
#define KRX520REPORT_EXPORT __attribute__((visibility("default")))
