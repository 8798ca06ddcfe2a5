// The record format of a snapshot: the writer, the reader, and the file-level save and load
// that choose the form by the path's extension.

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ProjectFileFormat.h"
#include "SnapshotLoad.h"
#include "krx520_interface_project_lib/LogData.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "krx520_interface_project_lib/ProjectLibVersion.h"
#include "platform/FileReplacement.h"
#include "platform/LittleEndian.h"
#include "platform/ReadingFile.h"
#include "swatchbank/ColorDatabaseException.h"

namespace krx520_interface_project_lib {

namespace {

using huemetry::ColorXYZ;
using krx_platform::LittleEndianReader;
using krx_platform::LittleEndianWriter;

// Twenty bytes per color, as putColor writes it: X, Y and Z as scaled 32-bit integers, then the
// illuminant and observer numbers, five 4-byte fields.
constexpr std::size_t kColorSize = 20;
// A file name record is four bytes longer than the field; putFileName writes at most kFileNameSize
// - 1 bytes of the name, so at least five zero bytes end every record.
constexpr std::size_t kFileNameRecordSize = LogData::kFileNameSize + 4;
// Each formulation selection text is padded with zeros to 128 bytes; saveToFileBIN refuses a text
// of 128 bytes or more, so every written text ends with at least one zero.
constexpr std::size_t kSelectionTextSize = 128;
constexpr std::size_t kSelectionColorSize = 32;  // ColorXYZ as it lies in memory
// Three texts of 128 bytes (384), the color of 32 bytes (three doubles and two 4-byte pair
// numbers) and the 8 raw bytes at the end: 384 + 32 + 8 = 424.
constexpr std::size_t kSelectionRecordSize = 3 * kSelectionTextSize + kSelectionColorSize + 8;
static_assert(kSelectionRecordSize == 424, "record B1 is 424 bytes");
// Both the writer's and the reader's payload buffers have this size, so payloadSize must never
// return more than this for any key.
constexpr std::size_t kLargestPayload = LogData::kAverageMeasureCount * kColorSize;

// Payload sizes by key; the two databases have a count of their own and are left out.
std::size_t payloadSize(LogDataIndex index) {
  // The records carry no length of their own, so the reader takes exactly these sizes back; writer
  // and reader must agree on every key. For example, DATE_TIME is six 4-byte fields, 24 bytes.
  switch (index) {
    case DATE_TIME:
      return 24;
    case XYZ_MEASURE_SELECTED:
    case XYZ_REFERENCE_SELECTED:
      // One 20-byte color for each illuminant and observer pair slot.
      return swatchbank::DatabaseItemColorSpaces::kPairCount * kColorSize;
    case MEASURE_DATABASE_FILENAME:
    case REFERENCE_DATABASE_FILENAME:
      return kFileNameRecordSize;
    case XYZ_MEASURE:
    case XYZ_MEASURE_SRGB:
    case XYZ_REFERENCE:
    case XYZ_REFERENCE_SRGB:
      return kColorSize;
    case MEASURE_COLOR_NAME:
    case REFERENCE_COLOR_NAME:
      return LogData::kColorNameSize;
    case MEASURES_FOR_AVERAGE:
      return LogData::kAverageMeasureCount * kColorSize;
    case DATABASE_NEAREST_INDEX:
    case DATABASE_NEAREST_DISTANCE:
    case DATABASE_CLASSIFICATION_INDEX:
    case DATABASE_CLASSIFICATION_DISTANCE:
      // One 4-byte field per match: indexes as integers, distances as scaled values.
      return LogData::kDatabaseMatchCount * 4;
    case COLOR_CHECK_THRESHOLD_COORDINATE:
    case COLOR_CHECK_THRESHOLD_MIN:
    case COLOR_CHECK_THRESHOLD_MAX:
      // Two rows of three 4-byte values, matching the 2 by 3 threshold arrays.
      return 6 * 4;
    case COLOR_CHECK_GRAPH_RANGE:
      return 2 * 4;
    case FORMULATION_FORM_SELECTION:
      return kSelectionRecordSize;
    case COORDINATES_GRAPH_RANGE:
      return 3 * 4;
    case REFERENCE_DATABASE:
    case MEASURE_DATABASE:
      // Never used for output: the writer and the reader handle both databases before payloadSize
      // is asked, with their own 4-byte count.
      return 0;
    default:
      // A key without a case here gets 4 bytes; a key whose encoding takes more needs its own
      // case, or only its first 4 bytes reach the file.
      return 4;  // one integer, flag or scaled value
  }
}

// Every short write becomes "Incomplete write", so callers need no check of their own.
void put(std::FILE* file, const void* bytes, std::size_t size) {
  if (std::fwrite(bytes, 1, size, file) != size) throw std::runtime_error("Incomplete write");
}

// --- encodings -----------------------------------------------------------------------------

void putScaled(LittleEndianWriter& out, double value) { out.i32(toThousandths(value)); }
// The inverse of putScaled: one signed 32-bit field read back through fromThousandths.
double takeScaled(LittleEndianReader& in) { return fromThousandths(in.i32()); }

// The order X, Y, Z, illuminant, observer is the one takeColor reads.
void putColor(LittleEndianWriter& out, const ColorXYZ& color) {
  putScaled(out, color.X);
  putScaled(out, color.Y);
  putScaled(out, color.Z);
  out.i32(color.illuminantObserver.illuminant);
  out.i32(color.illuminantObserver.observer);
}

// The pair numbers as read, unchecked.
ColorXYZ takeColor(LittleEndianReader& in) {
  ColorXYZ color;
  color.X = takeScaled(in);
  color.Y = takeScaled(in);
  color.Z = takeScaled(in);
  color.illuminantObserver.illuminant = static_cast<huemetry::IlluminantType>(in.i32());
  color.illuminantObserver.observer = static_cast<huemetry::ObserverType>(in.i32());
  return color;
}

// The double's exact bit pattern, low 32 bits first, then high, giving the eight bytes of a
// little-endian double; takeDouble joins the halves in the same order, so the value returns bit
// for bit.
void putDouble(LittleEndianWriter& out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  out.u32(static_cast<std::uint32_t>(bits));
  out.u32(static_cast<std::uint32_t>(bits >> 32));
}

double takeDouble(LittleEndianReader& in) {
  std::uint64_t bits = in.u32();
  bits |= static_cast<std::uint64_t>(in.u32()) << 32;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Relies on saveToFileBIN having refused texts of 128 bytes or more, so the zeros that follow fill
// the field to 128 bytes.
void putSelectionText(LittleEndianWriter& out, const std::string& text) {
  out.bytes(text.data(), text.size());
  out.zeros(kSelectionTextSize - text.size());
}

// Stops at the first zero or after 128 bytes, so a field holding no zero gives 128 characters, one
// more than the writer allows.
std::string takeSelectionText(LittleEndianReader& in) {
  const unsigned char* bytes = in.take(kSelectionTextSize);
  std::size_t length = 0;
  while (length < kSelectionTextSize && bytes[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

template <typename Int, std::size_t N>
void putIntegers(LittleEndianWriter& out, const Int (&values)[N]) {
  // Each value is cast to a signed 32-bit field; takeIntegers casts it back to the field's type.
  for (Int value : values) out.i32(static_cast<std::int32_t>(value));
}

template <typename Int, std::size_t N>
void takeIntegers(LittleEndianReader& in, Int (&values)[N]) {
  for (Int& value : values) value = static_cast<Int>(in.i32());
}

template <std::size_t N>
void putReals(LittleEndianWriter& out, const double (&values)[N]) {
  // Each double goes as a scaled value, like every other real of the record format except the
  // formulation selection's color.
  for (double value : values) putScaled(out, value);
}

template <std::size_t N>
void takeReals(LittleEndianReader& in, double (&values)[N]) {
  for (double& value : values) value = takeScaled(in);
}

// Writes the colors in slot order, each fetched by the pair of its slot; takeSelectedColors puts
// them back by position.
void putSelectedColors(LittleEndianWriter& out, const swatchbank::DatabaseItemColorSpaces& colors) {
  for (unsigned slot = 0; slot < swatchbank::DatabaseItemColorSpaces::kPairCount; ++slot) {
    putColor(out, colors.getColorSpace(pairOfSlot(slot)));
  }
}

// Each color goes to the slot of its position, tagged with that slot's pair; the pair numbers
// stored with it are not used.
void takeSelectedColors(LittleEndianReader& in, swatchbank::DatabaseItemColorSpaces& colors) {
  for (unsigned slot = 0; slot < swatchbank::DatabaseItemColorSpaces::kPairCount; ++slot) {
    // takeColor reads all 20 bytes, the discarded pair numbers included, so the next color starts
    // at its own offset.
    ColorXYZ color = takeColor(in);
    color.illuminantObserver = pairOfSlot(slot);
    colors.spaces[slot] = color;
  }
}

// strnlen bounds the length at kFileNameSize - 1 even when the array holds no zero; for a name of
// 5 bytes the record holds those 5 bytes and kFileNameSize - 1 zeros.
void putFileName(LittleEndianWriter& out, const char (&name)[LogData::kFileNameSize]) {
  const std::size_t length = strnlen(name, LogData::kFileNameSize - 1);
  out.bytes(name, length);
  out.zeros(kFileNameRecordSize - length);
}

// A snapshot without a database throws the same ColorDatabaseException(3) that checkPresent throws
// for a null database.
swatchbank::ColorDatabaseInterface* present(const SharedColorDatabase& database) {
  if (database == nullptr) throw ColorDatabaseExceptions::ColorDatabaseException(3);
  return database.get();
}

}  // namespace

// --- helpers of the format ---------------------------------------------------------------------

void LogData::writeCode(LogDataIndex index, std::FILE* file) const {
  // One byte per record: the code of the key, which indexOfCode turns back into the key when
  // loading.
  const std::uint8_t code = codeOfIndex(index);
  put(file, &code, 1);
}

// One color, in the same 20-byte form as inside records.
void LogData::writeColorCoordinates(const ColorXYZ& color, std::FILE* file) {
  unsigned char bytes[kColorSize];
  LittleEndianWriter out(bytes);
  putColor(out, color);
  put(file, bytes, sizeof bytes);
}

// A short read throws "Incomplete read"; the stored pair numbers are returned unchecked.
ColorXYZ LogData::readColorCoordinates(std::FILE* file) {
  unsigned char bytes[kColorSize];
  if (!readExactly(file, bytes, sizeof bytes)) throw std::runtime_error("Incomplete read");
  LittleEndianReader in(bytes);
  return takeColor(in);
}

// Measures the size by seeking to the end, then rewinds, so the stream is always left at its start
// whatever position it had. An empty file, a failing ftell (-1) or a size beyond an int throws
// "Invalid file size".
int LogData::getFileSize(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) throw ProjectLibException("Invalid file size");
  const long size = std::ftell(file);
  std::rewind(file);
  // 2147483647 is the largest value of a 32-bit int, so the cast below keeps the size exact.
  if (size < 1 || size > 2147483647L) throw ProjectLibException("Invalid file size");
  return static_cast<int>(size);
}

// --- writer ------------------------------------------------------------------------------------

void LogData::saveToFileBIN(std::FILE* file) const {
  // Refused before anything is written: cutting the text would lose it silently.
  for (const std::string* text :
       {&formulationFormSelection.firstText, &formulationFormSelection.secondText,
        &formulationFormSelection.thirdText}) {
    // A text of 127 characters still leaves one zero inside its 128-byte field.
    if (text->size() >= kSelectionTextSize) {
      throw std::length_error("Formulation selection text longer than 127 characters");
    }
  }

  // The header holds the magic, then the major, minor, build and revision numbers, the 16 bytes
  // that readProjectSWVersion reads after the magic.
  unsigned char header[kHeaderSize];
  LittleEndianWriter head(header);
  head.u32(kProjectMagic);
  // This writer's own version; a reader takes a file whose major is at most 1 and minor at most 10
  // for the old layout.
  const huemetry::Version version = getKRX520InterfaceProjectLibVersion();
  head.u32(version.major);
  head.u32(version.minor);
  head.u32(version.build);
  head.u32(version.revision);
  put(file, header, sizeof header);

  // Each key from 0 to kLogDataKeyCount - 1 is written once, in key order: a code byte, then a
  // fixed payload, or for a database a 4-byte count and its bytes.
  for (unsigned key = 0; key < kLogDataKeyCount; ++key) {
    const auto index = static_cast<LogDataIndex>(key);
    writeCode(index, file);
    // writeProjectDatabase writes the database's little-endian byte count, then the bytes of a
    // save made in a private temporary folder.
    if (index == REFERENCE_DATABASE) {
      writeProjectDatabase(present(referenceDatabase), file);
      continue;
    }
    if (index == MEASURE_DATABASE) {
      writeProjectDatabase(present(measureDatabase), file);
      continue;
    }
    // Only payloadSize(index) bytes of this buffer reach the file, so each case must fill exactly
    // that many.
    unsigned char payload[kLargestPayload];
    LittleEndianWriter out(payload);
    switch (index) {
      case DATE_TIME:
        // The year and month as setCurrTime keeps them, the calendar year and a month counted from
        // 1.
        for (int value : {dateTime.tm_year, dateTime.tm_mon, dateTime.tm_mday, dateTime.tm_hour,
                          dateTime.tm_min, dateTime.tm_sec}) {
          out.i32(value);
        }
        break;
      case OPERATION_TYPE:
        out.i32(operationType);
        break;
      case ALL_MEASURE_COUNTER:
        out.u32(allMeasureCounter);
        break;
      case XYZ_MEASURE_SELECTED:
        putSelectedColors(out, xyzMeasureSelected);
        break;
      case XYZ_REFERENCE_SELECTED:
        putSelectedColors(out, xyzReferenceSelected);
        break;
      case XYZ_MEASURE_SELECTED_AVAILABLE:
        out.i32(xyzMeasureSelectedAvailable ? 1 : 0);
        break;
      case XYZ_REFERENCE_SELECTED_AVAILABLE:
        out.i32(xyzReferenceSelectedAvailable ? 1 : 0);
        break;
      case MEASURE_AVAILABLE:
        out.i32(measureAvailable ? 1 : 0);
        break;
      case REFERENCE_AVAILABLE:
        out.i32(referenceAvailable ? 1 : 0);
        break;
      case MEASURE_CURRENTLY_DISPLAYED:
        out.u32(measureCurrentlyDisplayed);
        break;
      case REFERENCE_CURRENTLY_DISPLAYED:
        out.u32(referenceCurrentlyDisplayed);
        break;
      case MEASURE_DATABASE_FILENAME:
        putFileName(out, measureDatabaseFileName);
        break;
      case REFERENCE_DATABASE_FILENAME:
        putFileName(out, referenceDatabaseFileName);
        break;
      case XYZ_MEASURE:
        putColor(out, xyzMeasure);
        break;
      case XYZ_MEASURE_SRGB:
        putColor(out, xyzMeasureSrgb);
        break;
      case MEASURE_COLOR_NAME:
        out.bytes(measureColorName, kColorNameSize);
        break;
      case XYZ_REFERENCE:
        putColor(out, xyzReference);
        break;
      case XYZ_REFERENCE_SRGB:
        putColor(out, xyzReferenceSrgb);
        break;
      case REFERENCE_COLOR_NAME:
        out.bytes(referenceColorName, kColorNameSize);
        break;
      case MEASURES_FOR_AVERAGE:
        for (const ColorXYZ& color : measuresForAverage) putColor(out, color);
        break;
      case DIST_CLASS_TH1:
      case DIST_CLASS_TH2:
      case DIST_CLASS_TH3:
        // Relies on the three keys being consecutive: DIST_CLASS_TH1 maps to 0, TH2 to 1, TH3 to
        // 2.
        putScaled(out, distClassTh[index - DIST_CLASS_TH1]);
        break;
      case CLASSIFICATION_TH:
        putScaled(out, classificationTh);
        break;
      case AVERAGE_ENABLED:
        out.i32(averageEnabled ? 1 : 0);
        break;
      case AVERAGE_COUNT:
        out.i32(0);  // a loaded project starts a new average
        break;
      case AVERAGE_COUNT_TOT:
        out.i32(averageCountTot);
        break;
      case COMBO_BOX_ILLUMINANT_INDEX:
        out.i32(comboBoxIlluminantIndex);
        break;
      case COMBO_BOX_OBSERVER_INDEX:
        out.i32(comboBoxObserverIndex);
        break;
      case COMBO_BOX_MEASURE_COLOR_SPACE_INDEX:
        out.i32(comboBoxMeasureColorSpaceIndex);
        break;
      case COMBO_BOX_REFERENCE_COLOR_SPACE_INDEX:
        out.i32(comboBoxReferenceColorSpaceIndex);
        break;
      case COMBO_BOX_COLOR_CHECK_GROUP_INDEX:
        out.i32(comboBoxColorCheckGroupIndex);
        break;
      case COMBO_BOX_FORMULATION_GROUP_INDEX:
        out.i32(comboBoxFormulationGroupIndex);
        break;
      case DATABASE_NEAREST_INDEX:
        putIntegers(out, databaseNearestIndex);
        break;
      case DATABASE_NEAREST_DISTANCE:
        putReals(out, databaseNearestDistance);
        break;
      case DATABASE_CLASSIFICATION_INDEX:
        putIntegers(out, databaseClassificationIndex);
        break;
      case DATABASE_CLASSIFICATION_DISTANCE:
        putReals(out, databaseClassificationDistance);
        break;
      case COLOR_CHECK_MODE:
        out.i32(colorCheckMode);
        break;
      case COLOR_CHECK_THRESHOLD_COORDINATE:
        for (const auto& row : colorCheckThresholdCoordinate) putIntegers(out, row);
        break;
      case COLOR_CHECK_THRESHOLD_MIN:
        for (const auto& row : colorCheckThresholdMin) putReals(out, row);
        break;
      case COLOR_CHECK_THRESHOLD_MAX:
        for (const auto& row : colorCheckThresholdMax) putReals(out, row);
        break;
      case COLOR_CHECK_GRAPH_RANGE:
        putReals(out, colorCheckGraphRange);
        break;
      case FORMULATION_FORM_SELECTION: {
        // The color goes as the ColorXYZ of the L*a*b* value, as it lies in memory: three
        // doubles, then the illuminant and observer numbers.
        const ColorXYZ color = formulationFormSelection.lab.toXYZ();
        putSelectionText(out, formulationFormSelection.firstText);
        putSelectionText(out, formulationFormSelection.secondText);
        putDouble(out, color.X);
        putDouble(out, color.Y);
        putDouble(out, color.Z);
        out.i32(color.illuminantObserver.illuminant);
        out.i32(color.illuminantObserver.observer);
        putSelectionText(out, formulationFormSelection.thirdText);
        // Eight bytes of the raw value as they lie in memory; the 424-byte record size and the
        // reader's take(8) count on exactly 8.
        out.bytes(&formulationFormSelection.rawValue, sizeof formulationFormSelection.rawValue);
        break;
      }
      case COORDINATES_GRAPH_RANGE:
        putReals(out, coordinatesGraphRange);
        break;
      case GRAPH_RANGE_MODE:
        out.i32(graphRangeMode);
        break;
      case REFERENCE_DATABASE:
      case MEASURE_DATABASE:
        break;
    }
    // For the database keys this point is never reached; each other key writes its fixed size.
    put(file, payload, payloadSize(index));
  }
  // A last check of the stream's error flag once every record is written.
  if (std::ferror(file) != 0) throw std::runtime_error("Incomplete write");
}

// --- reader ------------------------------------------------------------------------------------

namespace {

// Applies one whole record but an embedded database's to the snapshot `d`.
void applyRecord(LogData& d, LogDataIndex index, const unsigned char* payload) {
  // Reads each payload in the order its case in saveToFileBIN wrote it.
  LittleEndianReader in(payload);
  switch (index) {
    case DATE_TIME:
      for (int* value : {&d.dateTime.tm_year, &d.dateTime.tm_mon, &d.dateTime.tm_mday,
                         &d.dateTime.tm_hour, &d.dateTime.tm_min, &d.dateTime.tm_sec}) {
        *value = in.i32();
      }
      break;
    case OPERATION_TYPE:
      // Taken unchecked; loadProject sets the operation type to OPERATION_UNDO_LOADED_PROJECT
      // after a successful load anyway.
      d.operationType = static_cast<LogOperationType>(in.i32());
      break;
    case ALL_MEASURE_COUNTER:
      d.allMeasureCounter = in.u32();
      break;
    case XYZ_MEASURE_SELECTED:
      takeSelectedColors(in, d.xyzMeasureSelected);
      break;
    case XYZ_REFERENCE_SELECTED:
      takeSelectedColors(in, d.xyzReferenceSelected);
      break;
    case XYZ_MEASURE_SELECTED_AVAILABLE:
      d.xyzMeasureSelectedAvailable = in.i32() != 0;
      break;
    case XYZ_REFERENCE_SELECTED_AVAILABLE:
      d.xyzReferenceSelectedAvailable = in.i32() != 0;
      break;
    case MEASURE_AVAILABLE:
      d.measureAvailable = in.i32() != 0;
      break;
    case REFERENCE_AVAILABLE:
      d.referenceAvailable = in.i32() != 0;
      break;
    case MEASURE_CURRENTLY_DISPLAYED:
      d.measureCurrentlyDisplayed = in.u32();
      break;
    case REFERENCE_CURRENTLY_DISPLAYED:
      d.referenceCurrentlyDisplayed = in.u32();
      break;
    case MEASURE_DATABASE_FILENAME:
      takeTextField(d.measureDatabaseFileName, LogData::kFileNameSize, payload,
                    LogData::kFileNameSize - 1);
      break;
    case REFERENCE_DATABASE_FILENAME:
      takeTextField(d.referenceDatabaseFileName, LogData::kFileNameSize, payload,
                    LogData::kFileNameSize - 1);
      break;
    case XYZ_MEASURE:
      d.xyzMeasure = takeColor(in);
      break;
    case XYZ_MEASURE_SRGB:
      d.xyzMeasureSrgb = takeColor(in);
      break;
    case MEASURE_COLOR_NAME:
      takeTextField(d.measureColorName, LogData::kColorNameSize, payload,
                    LogData::kColorNameSize - 1);
      break;
    case XYZ_REFERENCE:
      d.xyzReference = takeColor(in);
      break;
    case XYZ_REFERENCE_SRGB:
      d.xyzReferenceSrgb = takeColor(in);
      break;
    case REFERENCE_COLOR_NAME:
      takeTextField(d.referenceColorName, LogData::kColorNameSize, payload,
                    LogData::kColorNameSize - 1);
      break;
    case MEASURES_FOR_AVERAGE:
      for (ColorXYZ& color : d.measuresForAverage) color = takeColor(in);
      break;
    case DIST_CLASS_TH1:
    case DIST_CLASS_TH2:
    case DIST_CLASS_TH3:
      d.distClassTh[index - DIST_CLASS_TH1] = takeScaled(in);
      break;
    case CLASSIFICATION_TH:
      d.classificationTh = takeScaled(in);
      break;
    case AVERAGE_ENABLED:
      d.averageEnabled = in.i32() != 0;
      break;
    case AVERAGE_COUNT:
      // Files from this writer always hold 0 here.
      d.averageCount = in.i32();
      break;
    case AVERAGE_COUNT_TOT:
      d.averageCountTot = in.i32();
      break;
    case COMBO_BOX_ILLUMINANT_INDEX:
      d.comboBoxIlluminantIndex = in.i32();
      break;
    case COMBO_BOX_OBSERVER_INDEX:
      d.comboBoxObserverIndex = in.i32();
      break;
    case COMBO_BOX_MEASURE_COLOR_SPACE_INDEX:
      d.comboBoxMeasureColorSpaceIndex = in.i32();
      break;
    case COMBO_BOX_REFERENCE_COLOR_SPACE_INDEX:
      d.comboBoxReferenceColorSpaceIndex = in.i32();
      break;
    case COMBO_BOX_COLOR_CHECK_GROUP_INDEX:
      d.comboBoxColorCheckGroupIndex = in.i32();
      break;
    case COMBO_BOX_FORMULATION_GROUP_INDEX:
      d.comboBoxFormulationGroupIndex = in.i32();
      break;
    case DATABASE_NEAREST_INDEX:
      takeIntegers(in, d.databaseNearestIndex);
      break;
    case DATABASE_NEAREST_DISTANCE:
      takeReals(in, d.databaseNearestDistance);
      break;
    case DATABASE_CLASSIFICATION_INDEX:
      takeIntegers(in, d.databaseClassificationIndex);
      break;
    case DATABASE_CLASSIFICATION_DISTANCE:
      takeReals(in, d.databaseClassificationDistance);
      break;
    case COLOR_CHECK_MODE:
      d.colorCheckMode = in.i32();
      break;
    case COLOR_CHECK_THRESHOLD_COORDINATE:
      for (auto& row : d.colorCheckThresholdCoordinate) takeIntegers(in, row);
      break;
    case COLOR_CHECK_THRESHOLD_MIN:
      for (auto& row : d.colorCheckThresholdMin) takeReals(in, row);
      break;
    case COLOR_CHECK_THRESHOLD_MAX:
      for (auto& row : d.colorCheckThresholdMax) takeReals(in, row);
      break;
    case COLOR_CHECK_GRAPH_RANGE:
      takeReals(in, d.colorCheckGraphRange);
      break;
    case FORMULATION_FORM_SELECTION: {
      // Texts are built before anything is assigned, so a failed allocation changes nothing.
      std::string first = takeSelectionText(in);
      std::string second = takeSelectionText(in);
      ColorXYZ color;
      color.X = takeDouble(in);
      color.Y = takeDouble(in);
      color.Z = takeDouble(in);
      color.illuminantObserver.illuminant = static_cast<huemetry::IlluminantType>(in.i32());
      color.illuminantObserver.observer = static_cast<huemetry::ObserverType>(in.i32());
      std::string third = takeSelectionText(in);
      // Swapping allocates nothing, so once the three texts exist the assignments do not fail for
      // lack of memory.
      d.formulationFormSelection.firstText.swap(first);
      d.formulationFormSelection.secondText.swap(second);
      d.formulationFormSelection.lab = color.toLab();
      d.formulationFormSelection.thirdText.swap(third);
      // The last 8 bytes of the 424, right after the third text.
      std::memcpy(&d.formulationFormSelection.rawValue, in.take(8), 8);
      break;
    }
    case COORDINATES_GRAPH_RANGE:
      takeReals(in, d.coordinatesGraphRange);
      break;
    case GRAPH_RANGE_MODE:
      // Anything but 1 becomes 0; a stored 2, for example, loads as 0.
      d.graphRangeMode = in.i32() == 1 ? 1 : 0;
      break;
    case REFERENCE_DATABASE:
    case MEASURE_DATABASE:
      break;
  }
}

}  // namespace

// Reads from the stream's current position, which is why readProjectData seeks to the start first;
// only the magic is checked, the version that follows is not read.
void LogData::loadFromFileBIN(std::FILE* file) {
  unsigned char header[kHeaderSize];
  if (!readExactly(file, header, kHeaderSize) ||
      LittleEndianReader(header).u32() != kProjectMagic) {
    throw ProjectLibException("Not a valid project header");
  }

  // A file holds any records, so one that ends between two records is whole; one that ends
  // inside a record is damaged, and nothing of it is taken.
  SnapshotLoad load(*this);
  // Records may come in any order and any may be missing: a missing key keeps the value the copy
  // started with, and a key that appears twice ends with its later record.
  for (;;) {
    const int code = std::fgetc(file);
    if (code == EOF) {
      // EOF alone ends the file between two records; EOF with the error flag set is a failed read.
      if (std::ferror(file) != 0) throw std::runtime_error("Incomplete read");
      break;
    }
    LogDataIndex index;
    // An unknown code stops the whole load; nothing read so far reaches the snapshot.
    if (!indexOfCode(static_cast<std::uint8_t>(code), index)) {
      throw ProjectLibException("Invalid LogData code");
    }

    if (index == REFERENCE_DATABASE || index == MEASURE_DATABASE) {
      unsigned char count[4];
      if (!readExactly(file, count, sizeof count)) throw std::runtime_error("Incomplete read");
      // The load holds the database until commit, so a failure later in the file still leaves the
      // snapshot's databases in place.
      load.readDatabase(index, file, LittleEndianReader(count).u32());
      continue;
    }

    unsigned char payload[kLargestPayload];
    // A record cut short throws before applyRecord sees any of it.
    if (!readExactly(file, payload, payloadSize(index))) {
      throw std::runtime_error("Incomplete read");
    }
    applyRecord(load.copy(), index, payload);
  }
  // Reached only after the whole file is read; only here does the snapshot take the copy and the
  // databases.
  load.commit();
}

// --- files -------------------------------------------------------------------------------------

void LogData::saveToFile(const char* path) const {
  // Only all upper or all lower case extensions of three letters are known: "a.kpj" is KPJ,
  // "a.Kpj" is refused.
  const FileType type = getFileTypeFromExtension(path);
  if (type == FILE_TYPE_NOT_VALID) throw ProjectLibException("Not a valid log file name");

  // The content goes straight into a new file beside the target, which takes the target's
  // place only once complete; a save that fails on the way removes it.
  krx_platform::StreamedFileReplacement replacement(path);
  // Checked before anything is written: a replacement that could not start leaves the target as it
  // was.
  if (replacement.status() != krx_platform::FileReplacementStatus::Ok) {
    throw ProjectLibException("Can't open file for save");
  }
  // KPJ and BIN are both written in the record format.
  if (type == FILE_TYPE_TXT) {
    saveToFileTXT(replacement.stream());
  } else {
    saveToFileBIN(replacement.stream());
  }
  // The target is replaced only if the commit succeeds; each failing status becomes an exception
  // with the texts used elsewhere for opening and writing.
  switch (replacement.commit()) {
    case krx_platform::FileReplacementStatus::Ok:
      return;
    case krx_platform::FileReplacementStatus::CannotOpen:
      throw ProjectLibException("Can't open file for save");
    case krx_platform::FileReplacementStatus::WriteFailed:
    case krx_platform::FileReplacementStatus::CloseFailed:
      throw std::runtime_error("Incomplete write");
  }
}

void LogData::loadFromFile(const char* path) {
  const FileType type = getFileTypeFromExtension(path);
  if (type == FILE_TYPE_NOT_VALID) throw ProjectLibException("Not a valid log file name");
  // TXT is opened in text mode, BIN and KPJ in binary mode.
  std::FILE* file = krx_platform::openForReading(path, type == FILE_TYPE_TXT ? "r" : "rb");
  if (file == nullptr) throw ProjectLibException("Can't open file for load");
  try {
    if (type == FILE_TYPE_TXT) {
      loadFromFileTXT(file);
    } else {
      loadFromFileBIN(file);
    }
  } catch (...) {
    // Closed before the exception goes on, so no failing path keeps the file open.
    std::fclose(file);
    throw;
  }
  std::fclose(file);  // only read: its closing changes nothing
}

}  // namespace krx520_interface_project_lib
