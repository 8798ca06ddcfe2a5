// The two readable views of a snapshot: the text dump (one line per key) and the console print.
// Neither writes past a character field's end. The dump writes the fields as they stand; the
// print, bound for a terminal, escapes what could work it (platform/TerminalText.h).

#include <cstring>
#include <string>
#include <string_view>

#include "ProjectFileFormat.h"
#include "krx520_interface_project_lib/LogData.h"
#include "krx520_interface_project_lib/ProjectLibVersion.h"
#include "platform/TerminalText.h"

namespace krx520_interface_project_lib {

namespace {

using huemetry::ColorIlluminantObserver;
using huemetry::ColorXYZ;

// A character field up to its zero, or the whole field when it holds none.
int fieldLength(const char* field, std::size_t size) {
  // strnlen stops at the first zero byte or at size, whichever comes first. A field of size 8
  // holding "ab" then a zero gives 2, and a field with no zero gives 8. The result is cast to int
  // because it feeds the precision argument of "%.*s" in the dump.
  return static_cast<int>(strnlen(field, size));
}

// Shared by the XYZ colors and the formulation's Lab color. It writes three values, then the
// illuminant and observer as integers. "%4.4f" gives four decimals with a minimum width of 4, so
// 1.0 prints as "1.0000" and a color reads like "(1.0000, 0.5000, 0.2500, (i, o))".
void writeColorForm(std::FILE* file, double a, double b, double c,
                    const ColorIlluminantObserver& pair) {
  std::fprintf(file, "(%4.4f, %4.4f, %4.4f, (%d, %d))", a, b, c, static_cast<int>(pair.illuminant),
               static_cast<int>(pair.observer));
}

// Writes one color per slot, for slots 0 through kPairCount minus one. pairOfSlot chooses the pair
// handed to getColorSpace for each slot. The colors are written back to back with no separator,
// all on the key's single line.
void writeSelectedColors(const swatchbank::DatabaseItemColorSpaces& colors, std::FILE* file) {
  for (unsigned slot = 0; slot < swatchbank::DatabaseItemColorSpaces::kPairCount; ++slot) {
    LogData::writeColorCoordinatesString(colors.getColorSpace(pairOfSlot(slot)), file);
  }
}

// Each element is converted to int for "%d" and followed by a space, so the list ends in a
// trailing space. N comes from the array type, so every element of the fixed array is written.
template <typename Int, std::size_t N>
void writeIntegers(const Int (&values)[N], std::FILE* file) {
  for (Int value : values) std::fprintf(file, "%d ", static_cast<int>(value));
}

// Same shape as writeIntegers, for doubles with four decimals. For example, {1.5, 2} writes
// "1.5000 2.0000 ".
template <std::size_t N>
void writeReals(const double (&values)[N], std::FILE* file) {
  for (double value : values) std::fprintf(file, "%4.4f ", value);
}

// Only the console print uses this. The text dump writes the same booleans as 1 or 0.
const char* yesNo(bool value) { return value ? "YES" : "NO"; }

// A character field of the snapshot as the print shows it: up to its zero, escaped.
std::string shown(const char* field, std::size_t size) {
  // strnlen bounds the view to the field, so an unterminated field is cut at its size rather than
  // read past. The returned std::string lives until the end of the full printf expression, which
  // keeps the c_str() passed to printf valid.
  return krx_platform::forTerminal(std::string_view(field, strnlen(field, size)));
}

}  // namespace

// index is used directly as the subscript into logDataKeyNames, so it must be in range.
// saveToFileTXT passes only values below kLogDataKeyCount. The trailing space separates the name
// from the value written after it.
void LogData::writeCodeString(LogDataIndex index, std::FILE* file) const {
  std::fprintf(file, "%s ", logDataKeyNames[index]);
}

// Declared static so the file-local helpers, such as writeSelectedColors, can call it without an
// object. It forwards X, Y, Z and the illuminant/observer pair to the common color form.
void LogData::writeColorCoordinatesString(const ColorXYZ& color, std::FILE* file) {
  writeColorForm(file, color.X, color.Y, color.Z, color.illuminantObserver);
}

ColorXYZ LogData::readColorCoordinatesString(std::FILE*) { return ColorXYZ(); }

void LogData::writeProjectDatabaseString(swatchbank::ColorDatabaseInterface*, std::FILE*) {}

void LogData::loadFromFileTXT(std::FILE*) {}

// The output is the header name line, then a VERSION line, then one line per key in index order.
// Each key line holds the key name, a space, the value, then a newline. A key whose case writes
// nothing still gets a line holding only its name.
void LogData::saveToFileTXT(std::FILE* file) const {
  std::fprintf(file, "%s\n", projectHeaderName);
  const huemetry::Version version = getKRX520InterfaceProjectLibVersion();
  std::fprintf(file, "VERSION %d.%d.%d.%d\n", static_cast<int>(version.major),
               static_cast<int>(version.minor), static_cast<int>(version.build),
               static_cast<int>(version.revision));

  // The loop follows the enumeration order, so line order in the file matches LogDataIndex order.
  // A new key needs both a name in logDataKeyNames and a case here, or its line carries only the
  // name.
  for (unsigned key = 0; key < kLogDataKeyCount; ++key) {
    const auto index = static_cast<LogDataIndex>(key);
    writeCodeString(index, file);
    switch (index) {
      case DATE_TIME:
        // Zero padding makes the year at least four digits and each other part at least two,
        // giving the shape "YYYY/MM/DD-hh:mm:ss".
        std::fprintf(file, "%04d/%02d/%02d-%02d:%02d:%02d", dateTime.tm_year, dateTime.tm_mon,
                     dateTime.tm_mday, dateTime.tm_hour, dateTime.tm_min, dateTime.tm_sec);
        break;
      case OPERATION_TYPE:
        std::fprintf(file, "%u", static_cast<unsigned>(operationType));
        break;
      case ALL_MEASURE_COUNTER:
        std::fprintf(file, "%u", static_cast<unsigned>(allMeasureCounter));
        break;
      case XYZ_MEASURE_SELECTED:
        writeSelectedColors(xyzMeasureSelected, file);
        break;
      case XYZ_REFERENCE_SELECTED:
        writeSelectedColors(xyzReferenceSelected, file);
        break;
      case XYZ_MEASURE_SELECTED_AVAILABLE:
        // This boolean and the three availability flags after it are written as 1 or 0, not as the
        // YES/NO the print uses.
        std::fprintf(file, "%d", xyzMeasureSelectedAvailable ? 1 : 0);
        break;
      case XYZ_REFERENCE_SELECTED_AVAILABLE:
        std::fprintf(file, "%d", xyzReferenceSelectedAvailable ? 1 : 0);
        break;
      case MEASURE_AVAILABLE:
        std::fprintf(file, "%d", measureAvailable ? 1 : 0);
        break;
      case REFERENCE_AVAILABLE:
        std::fprintf(file, "%d", referenceAvailable ? 1 : 0);
        break;
      case MEASURE_CURRENTLY_DISPLAYED:
        std::fprintf(file, "%d", static_cast<int>(measureCurrentlyDisplayed));
        break;
      case REFERENCE_CURRENTLY_DISPLAYED:
        std::fprintf(file, "%d", static_cast<int>(referenceCurrentlyDisplayed));
        break;
      case MEASURE_DATABASE_FILENAME:
        // The precision from fieldLength stops the output at the first zero or at kFileNameSize. A
        // name that fills the whole field still ends at the field's edge. The bytes go out
        // unescaped.
        std::fprintf(file, "%.*s", fieldLength(measureDatabaseFileName, kFileNameSize),
                     measureDatabaseFileName);
        break;
      case REFERENCE_DATABASE_FILENAME:
        std::fprintf(file, "%.*s", fieldLength(referenceDatabaseFileName, kFileNameSize),
                     referenceDatabaseFileName);
        break;
      case XYZ_MEASURE:
        writeColorCoordinatesString(xyzMeasure, file);
        break;
      case XYZ_MEASURE_SRGB:
        writeColorCoordinatesString(xyzMeasureSrgb, file);
        break;
      case MEASURE_COLOR_NAME:
        std::fprintf(file, "%.*s", fieldLength(measureColorName, kColorNameSize), measureColorName);
        break;
      case XYZ_REFERENCE:
        writeColorCoordinatesString(xyzReference, file);
        break;
      case XYZ_REFERENCE_SRGB:
        writeColorCoordinatesString(xyzReferenceSrgb, file);
        break;
      case REFERENCE_COLOR_NAME:
        std::fprintf(file, "%.*s", fieldLength(referenceColorName, kColorNameSize),
                     referenceColorName);
        break;
      case MEASURES_FOR_AVERAGE:
        // Every averaged color is followed by one space, which separates the colors and leaves a
        // trailing space on the line.
        for (const ColorXYZ& color : measuresForAverage) {
          writeColorCoordinatesString(color, file);
          std::fputc(' ', file);
        }
        break;
      case DIST_CLASS_TH1:
      case DIST_CLASS_TH2:
      case DIST_CLASS_TH3:
        // The three threshold keys share this case. Subtracting DIST_CLASS_TH1 turns the key into
        // an index into distClassTh; DIST_CLASS_TH1 gives 0 and DIST_CLASS_TH3 gives 2. This only
        // holds while the three keys stay consecutive in the enumeration.
        std::fprintf(file, "%4.4f", distClassTh[index - DIST_CLASS_TH1]);
        break;
      case CLASSIFICATION_TH:
        std::fprintf(file, "%4.4f", classificationTh);
        break;
      case AVERAGE_ENABLED:
        std::fprintf(file, "%d", averageEnabled ? 1 : 0);
        break;
      case AVERAGE_COUNT:
        std::fprintf(file, "%d", static_cast<int>(averageCount));
        break;
      case AVERAGE_COUNT_TOT:
        std::fprintf(file, "%d", static_cast<int>(averageCountTot));
        break;
      case COMBO_BOX_ILLUMINANT_INDEX:
        std::fprintf(file, "%d", static_cast<int>(comboBoxIlluminantIndex));
        break;
      case COMBO_BOX_OBSERVER_INDEX:
        std::fprintf(file, "%d", static_cast<int>(comboBoxObserverIndex));
        break;
      case COMBO_BOX_MEASURE_COLOR_SPACE_INDEX:
        std::fprintf(file, "%d", static_cast<int>(comboBoxMeasureColorSpaceIndex));
        break;
      case COMBO_BOX_REFERENCE_COLOR_SPACE_INDEX:
        std::fprintf(file, "%d", static_cast<int>(comboBoxReferenceColorSpaceIndex));
        break;
      case COMBO_BOX_COLOR_CHECK_GROUP_INDEX:
        std::fprintf(file, "%d", static_cast<int>(comboBoxColorCheckGroupIndex));
        break;
      case COMBO_BOX_FORMULATION_GROUP_INDEX:
        std::fprintf(file, "%d", static_cast<int>(comboBoxFormulationGroupIndex));
        break;
      case DATABASE_NEAREST_INDEX:
        writeIntegers(databaseNearestIndex, file);
        break;
      case DATABASE_NEAREST_DISTANCE:
        writeReals(databaseNearestDistance, file);
        break;
      case DATABASE_CLASSIFICATION_INDEX:
        writeIntegers(databaseClassificationIndex, file);
        break;
      case DATABASE_CLASSIFICATION_DISTANCE:
        writeReals(databaseClassificationDistance, file);
        break;
      case COLOR_CHECK_MODE:
        std::fprintf(file, "%d", static_cast<int>(colorCheckMode));
        break;
      case COLOR_CHECK_THRESHOLD_COORDINATE:
        // The rows of the table are written one after another on the same line. Only the element
        // spaces separate them, so a reader must know the row length to split them.
        for (const auto& row : colorCheckThresholdCoordinate) writeIntegers(row, file);
        break;
      case COLOR_CHECK_THRESHOLD_MIN:
        for (const auto& row : colorCheckThresholdMin) writeReals(row, file);
        break;
      case COLOR_CHECK_THRESHOLD_MAX:
        for (const auto& row : colorCheckThresholdMax) writeReals(row, file);
        break;
      case COLOR_CHECK_GRAPH_RANGE:
        writeReals(colorCheckGraphRange, file);
        break;
      case REFERENCE_DATABASE:
        writeProjectDatabaseString(referenceDatabase.get(), file);
        break;
      case MEASURE_DATABASE:
        writeProjectDatabaseString(measureDatabase.get(), file);
        break;
      case FORMULATION_FORM_SELECTION: {
        // The selection has no text form of its own: its three texts quoted, then its color.
        const blendstore::FormulationFormSelection& selection = formulationFormSelection;
        // Each text is written between double quotes with a space after the closing quote, so an
        // empty text appears as "" and the three always occupy three quoted slots before the
        // color.
        std::fprintf(file, "\"%s\" \"%s\" \"%s\" ", selection.firstText.c_str(),
                     selection.secondText.c_str(), selection.thirdText.c_str());
        writeColorForm(file, selection.lab.L, selection.lab.a, selection.lab.b,
                       selection.lab.illuminantObserver);
        break;
      }
      case COORDINATES_GRAPH_RANGE:
        writeReals(coordinatesGraphRange, file);
        break;
      case GRAPH_RANGE_MODE:
        std::fprintf(file, "%d ", static_cast<int>(graphRangeMode));
        break;
    }
    // Every key's line ends here, whichever case ran, so each key occupies exactly one line.
    std::fputc('\n', file);
  }
}

// Same form as the dump's color, but written to stdout, and the illuminant and observer are
// printed as unsigned values with "%u".
void LogData::printColorCoordinate(const ColorXYZ& color) {
  std::printf("(%4.4f, %4.4f, %4.4f, (%u, %u))", color.X, color.Y, color.Z,
              static_cast<unsigned>(color.illuminantObserver.illuminant),
              static_cast<unsigned>(color.illuminantObserver.observer));
}

namespace {

// Prints the label, the color, then a newline, so each labelled color takes one line.
void printLabelledColor(const char* label, const ColorXYZ& color) {
  std::printf("%s", label);
  LogData::printColorCoordinate(color);
  std::printf("\n");
}

// The heading is printed as given, so callers include its newline. Each slot's color then follows
// on its own line, indented by two spaces.
void printSelectedColors(const char* heading, const swatchbank::DatabaseItemColorSpaces& colors) {
  std::printf("%s", heading);
  for (unsigned slot = 0; slot < swatchbank::DatabaseItemColorSpaces::kPairCount; ++slot) {
    printLabelledColor("  ", colors.getColorSpace(pairOfSlot(slot)));
  }
}

// Prints the label, then every element followed by a space, then a newline. An empty label gives a
// bare row, which the table printing below relies on.
template <typename Int, std::size_t N>
void printIntegers(const char* label, const Int (&values)[N]) {
  std::printf("%s", label);
  for (Int value : values) std::printf("%d ", static_cast<int>(value));
  std::printf("\n");
}

// Same as printIntegers for doubles with four decimals. For example, label "R: " with {0.25}
// prints "R: 0.2500 " and a newline.
template <std::size_t N>
void printReals(const char* label, const double (&values)[N]) {
  std::printf("%s", label);
  for (double value : values) std::printf("%4.4f ", value);
  std::printf("\n");
}

}  // namespace

// Prints the snapshot to stdout as labelled lines. Character fields go through shown, so they are
// bounded and escaped. Booleans appear as YES or NO, and the operation type appears by its name
// from logOperationTypeToString rather than its number.
void LogData::print() const {
  std::printf("LOG DATA\n");
  std::printf("Date: %04d/%02d/%02d-%02d:%02d:%02d\n", dateTime.tm_year, dateTime.tm_mon,
              dateTime.tm_mday, dateTime.tm_hour, dateTime.tm_min, dateTime.tm_sec);
  std::printf("LogOperationType: %s\n", logOperationTypeToString(operationType));
  std::printf("All measure counter: %u\n", static_cast<unsigned>(allMeasureCounter));
  printSelectedColors("XYZ measure selected:\n", xyzMeasureSelected);
  printSelectedColors("XYZ reference selected:\n", xyzReferenceSelected);
  std::printf("XYZ measure selected available: %s\n", yesNo(xyzMeasureSelectedAvailable));
  std::printf("XYZ reference selected available: %s\n", yesNo(xyzReferenceSelectedAvailable));
  std::printf("XYZ measure available: %s\n", yesNo(measureAvailable));
  std::printf("XYZ reference available: %s\n", yesNo(referenceAvailable));
  std::printf("Measure currently displaied: %u\n",
              static_cast<unsigned>(measureCurrentlyDisplayed));
  std::printf("Reference currently displaied: %u\n",
              static_cast<unsigned>(referenceCurrentlyDisplayed));
  std::printf("Measure database file name: %s\n",
              shown(measureDatabaseFileName, kFileNameSize).c_str());
  std::printf("Reference database file name: %s\n",
              shown(referenceDatabaseFileName, kFileNameSize).c_str());
  printLabelledColor("XYZ measure: ", xyzMeasure);
  printLabelledColor("XYZ measure sRGB: ", xyzMeasureSrgb);
  std::printf("Measure color name: %s\n", shown(measureColorName, kColorNameSize).c_str());
  printLabelledColor("XYZ reference: ", xyzReference);
  printLabelledColor("XYZ reference sRGB: ", xyzReferenceSrgb);
  std::printf("Reference color name: %s\n", shown(referenceColorName, kColorNameSize).c_str());
  std::printf("Measures for average:\n");
  // Each averaged color gets its own indented line, where the dump puts them all on one line.
  for (const ColorXYZ& color : measuresForAverage) printLabelledColor("  ", color);
  // These two loops read indices 0 to 2 of distClassTh and classesGraphRange, so each array needs
  // at least three entries.
  for (int i = 0; i < 3; ++i) std::printf("Classes TH[%d]: %4.4f\n", i, distClassTh[i]);
  for (int i = 0; i < 3; ++i) {
    std::printf("Classes graph range[%d]: %4.4f\n", i, classesGraphRange[i]);
  }
  std::printf("Classification TH: %4.4f\n", classificationTh);
  std::printf("Average enabled: %s\n", yesNo(averageEnabled));
  std::printf("Average count: %d\n", static_cast<int>(averageCount));
  std::printf("Average count tot: %d\n", static_cast<int>(averageCountTot));
  std::printf("Combo box illuminant index: %d\n", static_cast<int>(comboBoxIlluminantIndex));
  std::printf("Combo box observer index: %d\n", static_cast<int>(comboBoxObserverIndex));
  std::printf("Combo box measure color space index: %d\n",
              static_cast<int>(comboBoxMeasureColorSpaceIndex));
  std::printf("Combo box reference color space index: %d\n",
              static_cast<int>(comboBoxReferenceColorSpaceIndex));
  std::printf("Combo box color check group index: %d\n",
              static_cast<int>(comboBoxColorCheckGroupIndex));
  std::printf("Combo box formulation group index: %d\n",
              static_cast<int>(comboBoxFormulationGroupIndex));
  printIntegers("Database nearest index: ", databaseNearestIndex);
  printReals("Database nearest distance: ", databaseNearestDistance);
  printIntegers("Database classification index: ", databaseClassificationIndex);
  printReals("Database classification distance: ", databaseClassificationDistance);
  std::printf("Color check mode: %d\n", static_cast<int>(colorCheckMode));
  std::printf("Threshold coordinates:\n");
  // Each table row is printed on its own line through the empty label, unlike the dump, where all
  // rows share one line.
  for (const auto& row : colorCheckThresholdCoordinate) printIntegers("", row);
  std::printf("Threshold min:\n");
  for (const auto& row : colorCheckThresholdMin) printReals("", row);
  std::printf("Threshold max:\n");
  for (const auto& row : colorCheckThresholdMax) printReals("", row);
  // Printed as one labelled line with each value followed by a space.
  printReals("Graph range: ", colorCheckGraphRange);
  std::printf("Reference database:\n");
  std::printf("Measure database:\n");
}

}  // namespace krx520_interface_project_lib
