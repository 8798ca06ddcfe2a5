// The constant texts of a snapshot: its key names, the dump's header and the undo texts.

#include "krx520_interface_project_lib/LogData.h"

namespace krx520_interface_project_lib {

// Names in LogDataIndex order, looked up by the key itself, so each entry's place is its meaning.
// Position 42, REFERENCE_DATABASE, is the first key whose code byte in a file (0xA0) differs from
// its index, and the last one, GRAPH_RANGE_MODE at 46, has the code 0xB3.
const char* const logDataKeyNames[kLogDataKeyCount] = {
    "DATE_TIME",
    "OPERATION_TYPE",
    "ALL_MEASURE_COUNTER",
    "XYZ_MEASURE_SELECTED",
    "XYZ_REFERENCE_SELECTED",
    "XYZ_MEASURE_SELECTED_AVAILABLE",
    "XYZ_REFERENCE_SELECTED_AVAILABLE",
    "MEASURE_AVAILABLE",
    "REFERENCE_AVAILABLE",
    "MEASURE_CURRENTLY_DISPLAYED",
    "REFERENCE_CURRENTLY_DISPLAYED",
    "MEASURE_DATABASE_FILENAME",
    "REFERENCE_DATABASE_FILENAME",
    "XYZ_MEASURE",
    "XYZ_MEASURE_SRGB",
    "MEASURE_COLOR_NAME",
    "XYZ_REFERENCE",
    "XYZ_REFERENCE_SRGB",
    "REFERENCE_COLOR_NAME",
    "MEASURES_FOR_AVERAGE",
    "DIST_CLASS_TH1",
    "DIST_CLASS_TH2",
    "DIST_CLASS_TH3",
    "CLASSIFICATION_TH",
    "AVERAGE_ENABLED",
    "AVERAGE_COUNT",
    "AVERAGE_COUNT_TOT",
    "COMBO_BOX_ILLUMINANT_INDEX",
    "COMBO_BOX_OBSERVER_INDEX",
    "COMBO_BOX_MEASURE_COLOR_SPACE_INDEX",
    "COMBO_BOX_REFERENCE_COLOR_SPACE_INDEX",
    "COMBO_BOX_COLOR_CHECK_GROUP_INDEX",
    "COMBO_BOX_FORMULATION_GROUP_INDEX",
    "DATABASE_NEAREST_INDEX",
    "DATABASE_NEAREST_DISTANCE",
    "DATABASE_CLASSIFICATION_INDEX",
    "DATABASE_CLASSIFICATION_DISTANCE",
    "COLOR_CHECK_MODE",
    "COLOR_CHECK_THRESHOLD_COORDINATE",
    "COLOR_CHECK_THRESHOLD_MIN",
    "COLOR_CHECK_THRESHOLD_MAX",
    "COLOR_CHECK_GRAPH_RANGE",
    "REFERENCE_DATABASE",
    "MEASURE_DATABASE",
    "FORMULATION_FORM_SELECTION",
    "COORDINATES_GRAPH_RANGE",
    "GRAPH_RANGE_MODE",
};

// The dump's header text is kept outside logDataKeyNames, so it takes no key index.
const char* const projectHeaderName = "KRX520_INTERFACE_PROJECT";

namespace {

// One text is shared by types 3, 5 and 27, and it is also the answer for any type the table
// doesn't cover.
constexpr const char* kUndoLastOperation = "Undo last operation";

// Indexed by the operation type 0 to 28; the texts are the application's own, spelling included.
constexpr const char* kOperationTexts[] = {
    "Remove last measure retrieved",          // 0
    "Remove last reference retrieved",        // 1
    "Remove last average sample",             // 2
    kUndoLastOperation,                       // 3
    "Undo loaded project",                    // 4
    kUndoLastOperation,                       // 5
    "Select previous measure",                // 6
    "Select previous reference",              // 7
    "Remove measure added",                   // 8
    "Remove reference added",                 // 9
    "Restore measure data",                   // 10
    "Restore reference data",                 // 11
    "Restore measure database",               // 12
    "Restore reference database",             // 13
    "Restore measure database",               // 14
    "Restore reference database",             // 15
    "Restore measure database",               // 16
    "Restore reference database",             // 17
    "Remove color from classification pool",  // 18
    "Restore color to classification pool",   // 19
    "Restore previous colour group",          // 20
    "Restore previous colour group",          // 21
    "Restore previous illuminat",             // 22
    "Restore previous observer",              // 23
    "Restore error threshold",                // 24
    "Restore average count",                  // 25
    "Restore classification threshold",       // 26
    kUndoLastOperation,                       // 27
    "Restore formulation selection",          // 28
};
// Adding an operation type means adding its text and raising this count; otherwise the build stops
// here.
static_assert(sizeof(kOperationTexts) / sizeof(kOperationTexts[0]) == 29,
              "one text for each operation type 0 to 28");

}  // namespace

// Never returns null: a type in range picks its own text, and anything else gets the undo text.
// For example, type 22 gives "Restore previous illuminat", while type 29 gives "Undo last
// operation".
const char* LogData::logOperationTypeToString(LogOperationType type) {
  // For example, -1 becomes 4294967295, so the single comparison below rejects negatives and types
  // above 28 alike.
  const auto index = static_cast<std::uint32_t>(type);  // -1 and other negatives fall outside
  // The bound comes from the table itself, which is the same count the static_assert checks.
  if (index < sizeof(kOperationTexts) / sizeof(kOperationTexts[0])) return kOperationTexts[index];
  return kUndoLastOperation;
}

}  // namespace krx520_interface_project_lib
