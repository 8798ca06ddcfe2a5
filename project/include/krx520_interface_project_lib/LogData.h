#pragma once
// One snapshot of the measuring application's working state: its measure and reference colors,
// averaging, classification and color-check settings, selections, its two color databases and
// a formulation selection, stamped with a date-time and tagged with the undo operation it
// stands for. The application reads and writes the fields directly.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

#include "blendstore/FormulationFormSelection.h"
#include "huemetry/Colors.h"
#include "huemetry/ThresholdCoordinate.h"
#include "krx520_interface_project_lib/ProjectLibExport.h"
#include "swatchbank/ColorDatabaseInterface.h"
#include "swatchbank/DatabaseItemColorSpaces.h"

namespace krx520_interface_project_lib {

// The keys of a snapshot's fields, in the order the project file and the text dump write them.
// Each enumerator's name is its key text (logDataKeyNames).
enum LogDataIndex : std::int32_t {
  DATE_TIME = 0,
  OPERATION_TYPE = 1,
  ALL_MEASURE_COUNTER = 2,
  XYZ_MEASURE_SELECTED = 3,
  XYZ_REFERENCE_SELECTED = 4,
  XYZ_MEASURE_SELECTED_AVAILABLE = 5,
  XYZ_REFERENCE_SELECTED_AVAILABLE = 6,
  MEASURE_AVAILABLE = 7,
  REFERENCE_AVAILABLE = 8,
  MEASURE_CURRENTLY_DISPLAYED = 9,
  REFERENCE_CURRENTLY_DISPLAYED = 10,
  MEASURE_DATABASE_FILENAME = 11,
  REFERENCE_DATABASE_FILENAME = 12,
  XYZ_MEASURE = 13,
  XYZ_MEASURE_SRGB = 14,
  MEASURE_COLOR_NAME = 15,
  XYZ_REFERENCE = 16,
  XYZ_REFERENCE_SRGB = 17,
  REFERENCE_COLOR_NAME = 18,
  MEASURES_FOR_AVERAGE = 19,
  DIST_CLASS_TH1 = 20,
  DIST_CLASS_TH2 = 21,
  DIST_CLASS_TH3 = 22,
  CLASSIFICATION_TH = 23,
  AVERAGE_ENABLED = 24,
  AVERAGE_COUNT = 25,
  AVERAGE_COUNT_TOT = 26,
  COMBO_BOX_ILLUMINANT_INDEX = 27,
  COMBO_BOX_OBSERVER_INDEX = 28,
  COMBO_BOX_MEASURE_COLOR_SPACE_INDEX = 29,
  COMBO_BOX_REFERENCE_COLOR_SPACE_INDEX = 30,
  COMBO_BOX_COLOR_CHECK_GROUP_INDEX = 31,
  COMBO_BOX_FORMULATION_GROUP_INDEX = 32,
  DATABASE_NEAREST_INDEX = 33,
  DATABASE_NEAREST_DISTANCE = 34,
  DATABASE_CLASSIFICATION_INDEX = 35,
  DATABASE_CLASSIFICATION_DISTANCE = 36,
  COLOR_CHECK_MODE = 37,
  COLOR_CHECK_THRESHOLD_COORDINATE = 38,
  COLOR_CHECK_THRESHOLD_MIN = 39,
  COLOR_CHECK_THRESHOLD_MAX = 40,
  COLOR_CHECK_GRAPH_RANGE = 41,
  REFERENCE_DATABASE = 42,
  MEASURE_DATABASE = 43,
  FORMULATION_FORM_SELECTION = 44,
  COORDINATES_GRAPH_RANGE = 45,
  GRAPH_RANGE_MODE = 46,
};
static_assert(sizeof(LogDataIndex) == 4, "LogDataIndex is stored as 32 bits");

constexpr unsigned kLogDataKeyCount = 47;

// The key texts, indexed by LogDataIndex, and the first line of a text dump,
// "KRX520_INTERFACE_PROJECT". Constant for the life of the process.
extern KRX520_PROJECT_LIB_EXPORT const char* const logDataKeyNames[kLogDataKeyCount];
extern KRX520_PROJECT_LIB_EXPORT const char* const projectHeaderName;

// The undo operation a snapshot stands for; logOperationTypeToString gives its text. A snapshot
// stands for none (-1) until the application tags it; a project load tags it
// OPERATION_UNDO_LOADED_PROJECT.
enum LogOperationType : std::int32_t {
  OPERATION_NONE = -1,
  OPERATION_REMOVE_LAST_MEASURE = 0,
  OPERATION_REMOVE_LAST_REFERENCE = 1,
  OPERATION_REMOVE_LAST_AVERAGE_SAMPLE = 2,
  OPERATION_UNDO_LAST = 3,
  OPERATION_UNDO_LOADED_PROJECT = 4,
  OPERATION_UNDO_LAST_2 = 5,
  OPERATION_SELECT_PREVIOUS_MEASURE = 6,
  OPERATION_SELECT_PREVIOUS_REFERENCE = 7,
  OPERATION_REMOVE_MEASURE_ADDED = 8,
  OPERATION_REMOVE_REFERENCE_ADDED = 9,
  OPERATION_RESTORE_MEASURE_DATA = 10,
  OPERATION_RESTORE_REFERENCE_DATA = 11,
  OPERATION_RESTORE_MEASURE_DATABASE = 12,
  OPERATION_RESTORE_REFERENCE_DATABASE = 13,
  OPERATION_RESTORE_MEASURE_DATABASE_2 = 14,
  OPERATION_RESTORE_REFERENCE_DATABASE_2 = 15,
  OPERATION_RESTORE_MEASURE_DATABASE_3 = 16,
  OPERATION_RESTORE_REFERENCE_DATABASE_3 = 17,
  OPERATION_REMOVE_COLOR_FROM_CLASSIFICATION = 18,
  OPERATION_RESTORE_COLOR_TO_CLASSIFICATION = 19,
  OPERATION_RESTORE_PREVIOUS_COLOUR_GROUP = 20,
  OPERATION_RESTORE_PREVIOUS_COLOUR_GROUP_2 = 21,
  OPERATION_RESTORE_PREVIOUS_ILLUMINANT = 22,
  OPERATION_RESTORE_PREVIOUS_OBSERVER = 23,
  OPERATION_RESTORE_ERROR_THRESHOLD = 24,
  OPERATION_RESTORE_AVERAGE_COUNT = 25,
  OPERATION_RESTORE_CLASSIFICATION_THRESHOLD = 26,
  OPERATION_UNDO_LAST_3 = 27,
  OPERATION_RESTORE_FORMULATION_SELECTION = 28,
};
static_assert(sizeof(LogOperationType) == 4, "LogOperationType is stored as 32 bits");

// The kind of file a path names, by its extension.
enum FileType : std::int32_t {
  FILE_TYPE_NOT_VALID = -1,
  FILE_TYPE_BIN = 0,  // "BIN" or "bin": a binary snapshot
  FILE_TYPE_TXT = 1,  // "TXT" or "txt": a text dump
  FILE_TYPE_KPJ = 2,  // "KPJ" or "kpj": a project file, the same format as a binary snapshot
};

// A color database held by snapshots: a snapshot and its copies share the object, which ends
// with destroy() when the last holder lets it go. Read it as a pointer
// (snapshot.measureDatabase->getTotItems(), .get()).
using SharedColorDatabase = std::shared_ptr<swatchbank::ColorDatabaseInterface>;

// Takes over a database made by createColorDatabase (or another owner that gives it up): the
// answer ends it with destroy() once no holder is left. Put a database of one's own into a
// snapshot with snapshot.measureDatabase = shareColorDatabase(database). If the handle cannot
// be made (out of memory), the database is ended and the allocation failure passes on.
KRX520_PROJECT_LIB_EXPORT SharedColorDatabase
shareColorDatabase(swatchbank::ColorDatabaseInterface* database);

class KRX520_PROJECT_LIB_EXPORT LogData {
 public:
  static constexpr unsigned kFileNameSize = 256;  // at most 255 characters and the zero
  static constexpr unsigned kColorNameSize = 32;  // at most 31 characters and the zero
  static constexpr unsigned kAverageMeasureCount = 64;
  static constexpr unsigned kDatabaseMatchCount = 5;

  // Fields in their fixed order; defaults as the default constructor sets them.
  LogOperationType operationType;                               // OPERATION_NONE
  std::uint32_t allMeasureCounter;                              // 0
  swatchbank::DatabaseItemColorSpaces xyzMeasureSelected;       // all 16 pairs
  swatchbank::DatabaseItemColorSpaces xyzReferenceSelected;     // all 16 pairs
  bool xyzMeasureSelectedAvailable;                             // false
  bool xyzReferenceSelectedAvailable;                           // false
  bool measureAvailable;                                        // false
  bool referenceAvailable;                                      // false
  std::uint32_t measureCurrentlyDisplayed;                      // 0
  std::uint32_t referenceCurrentlyDisplayed;                    // 0
  SharedColorDatabase referenceDatabase;                        // a new, empty database
  SharedColorDatabase measureDatabase;                          // a new, empty database
  char measureDatabaseFileName[kFileNameSize];                  // empty
  char referenceDatabaseFileName[kFileNameSize];                // empty
  huemetry::ColorXYZ xyzMeasure;                                // 0, 0, 0 at D65/2
  huemetry::ColorXYZ xyzMeasureSrgb;                            // 0, 0, 0 at D65/2
  char measureColorName[kColorNameSize];                        // empty
  huemetry::ColorXYZ xyzReference;                              // 0, 0, 0 at D65/2
  huemetry::ColorXYZ xyzReferenceSrgb;                          // 0, 0, 0 at D65/2
  char referenceColorName[kColorNameSize];                      // empty
  huemetry::ColorXYZ measuresForAverage[kAverageMeasureCount];  // each 0, 0, 0 at D65/2
  double distClassTh[3];                                        // 1, 2, 3
  double classesGraphRange[3];                                  // 1, 2, 3; never saved or loaded
  double classificationTh;                                      // 5
  bool averageEnabled;                                          // false
  std::int32_t averageCount;                               // 0; the project file always writes 0
  std::int32_t averageCountTot;                            // 2
  std::int32_t comboBoxIlluminantIndex;                    // 4
  std::int32_t comboBoxObserverIndex;                      // 1
  std::int32_t comboBoxMeasureColorSpaceIndex;             // 1
  std::int32_t comboBoxReferenceColorSpaceIndex;           // 1
  std::int32_t comboBoxColorCheckGroupIndex;               // 0
  std::int32_t comboBoxFormulationGroupIndex;              // 0
  std::int32_t databaseNearestIndex[kDatabaseMatchCount];  // 0 each
  double databaseNearestDistance[kDatabaseMatchCount];     // 0 each
  std::int32_t databaseClassificationIndex[kDatabaseMatchCount];  // -1 each
  double databaseClassificationDistance[kDatabaseMatchCount];     // 0 each
  // Local time, read as year (in full, e.g. 2025), month (1 to 12), day, hour, minute, second:
  // tm_year and tm_mon hold the year and month themselves, not the runtime's offsets.
  std::tm dateTime;             // the local time of construction
  std::int32_t colorCheckMode;  // 0
  huemetry::ThresholdCoordinate colorCheckThresholdCoordinate[2][3];  // 6, 7, 7 in both rows
  double colorCheckThresholdMin[2][3];                                // 0 each
  double colorCheckThresholdMax[2][3];                                // 2, 0, 0 and 4, 0, 0
  double colorCheckGraphRange[2];                                     // 2, 4
  double coordinatesGraphRange[3];                                    // 5, 5, 5
  std::int32_t graphRangeMode;                                        // 0
  blendstore::FormulationFormSelection formulationFormSelection;

  // The defaults above. The formulation selection is made first, then the measure database,
  // then the reference database (a failure ends the measure database again), then the time.
  LogData();
  // Copy every field; the two databases are shared with the source, not copied.
  LogData(const LogData& other);
  LogData& operator=(const LogData& other);
  // Lets the measure database go, then the reference database (each ends if this snapshot was
  // its last holder), then the formulation selection.
  ~LogData();

  // dateTime becomes the current local time.
  void setCurrTime();

  // By the path's extension: a binary snapshot (bin) or project file (kpj), or the text dump
  // (txt). The save never destroys the file that was there: the new content takes its place
  // only once complete. Throws ProjectLibException "Not a valid log file name" for any other
  // extension and "Can't open file for save" when the file cannot be written; a write that
  // fails part way throws std::runtime_error "Incomplete write". Errors of the version query
  // and of the databases pass through.
  void saveToFile(const char* path) const;
  // A binary snapshot or project file is read into this snapshot (loadFromFileBIN); a text
  // dump is opened and closed, and nothing changes. The path is opened once and may name a pipe
  // or a FIFO (whose opening waits for a writer). Throws "Not a valid log file name" and "Can't
  // open file for load", and what loadFromFileBIN throws; a load that fails changes nothing.
  void loadFromFile(const char* path);

  // The record format at the file's position: magic, this library's version, then one record
  // per key in index order. Throws std::length_error when a text of the formulation selection
  // is longer than 127 characters (nothing is written then), and std::runtime_error
  // "Incomplete write" when the file refuses bytes.
  void saveToFileBIN(std::FILE* file) const;
  // Reads records until the file ends; records may come in any order and more than once, and
  // fields without a record keep their values. A file that ends between two records is taken
  // as whole: it can't be told from a file that holds fewer records. Throws "Not a valid project
  // header" for a file without the whole 20-byte header, "Invalid LogData code", and
  // std::runtime_error "Incomplete read" for a file that ends inside a record (an embedded
  // database included); errors of the database library pass through. When the file holds a
  // database whose object here is locked with a password, the load fails with the database
  // library's "Wrong database password" before anything changes. A load that fails while reading
  // changes nothing, neither the fields nor the databases. Once the whole file is read, this
  // snapshot's database objects take the loaded contents in place, so that every snapshot
  // sharing them sees them. An object of the database library's own takes them by a swap, which
  // can't fail: a load into such objects can't stop half way. It keeps the storage its previous
  // items were held in, emptied, for the next load into it: as much memory again as the largest
  // contents that storage has held, which may be more than its new items take. Any other object
  // behind the interface is loaded again from the file's bytes (if that fails, it takes a copy
  // with copyDatabase) before the swaps and the fields: should that fail as well, the load fails
  // with the fields unchanged, and only such an object loaded before it changed.
  void loadFromFileBIN(std::FILE* file);

  // Text dump: 49 lines (the header, the version, one line per key). Throws what the version
  // query throws, after the header line. The caller opens and closes the file.
  void saveToFileTXT(std::FILE* file) const;
  // Nothing reads a text dump back: does nothing.
  void loadFromFileTXT(std::FILE* file);
  // Writes the snapshot to standard output. The texts it shows from the snapshot (the database
  // file names and the color names) go through the terminal escaping of the platform layer:
  // control bytes, and bytes outside well-formed UTF-8, are shown as \xHH. Names in an 8-bit
  // code page therefore show their high bytes as \xHH, which is intended: the print shows what
  // the file holds, and no name can work the terminal. The text dump keeps every byte.
  void print() const;

  // The undo text of an operation type, constant text; "Undo last operation" for any value
  // without a text of its own.
  static const char* logOperationTypeToString(LogOperationType type);
  // By the text after the last '.' of the whole path: exactly "BIN"/"bin", "KPJ"/"kpj" or
  // "TXT"/"txt"; anything else, a null path included, is FILE_TYPE_NOT_VALID.
  static FileType getFileTypeFromExtension(const char* path);

  // The 20-byte color of the record format: X, Y, Z in thousandths, then the illuminant and
  // observer numbers (read back unchecked).
  static void writeColorCoordinates(const huemetry::ColorXYZ& color, std::FILE* file);
  static huemetry::ColorXYZ readColorCoordinates(std::FILE* file);
  // One embedded database: its byte count, then its whole database file. The bytes pass through
  // a file in a private temporary folder (readable by this user alone) that is removed on every
  // path, so saves and loads may run at the same time. A null database throws the database
  // library's "NULL pointer operation"; its own errors pass through. The temporary folder's
  // path with the database file's must fit the database library's 255 characters: a longer
  // $TMPDIR (more than 226 characters) throws ProjectLibException naming $TMPDIR and the limit
  // before anything is made; a folder that can't be made or written throws std::system_error
  // naming the folder, with the system's reason.
  static void writeProjectDatabase(swatchbank::ColorDatabaseInterface* database, std::FILE* file);
  static void readProjectDatabase(swatchbank::ColorDatabaseInterface* database, std::FILE* file);
  // The size of the file in bytes; the position is left at the start. Throws "Invalid file
  // size" for an empty file or one whose size does not fit.
  static int getFileSize(std::FILE* file);
  // Writes "<temporary folder>/<fileName>" into `path`, a buffer of `capacity` bytes; the
  // temporary folder is $TMPDIR, or /tmp when that is not set. Throws "Temporary file path too
  // long" when the result and its zero do not fit, and std::invalid_argument naming `path` or
  // `fileName` when it is null.
  static void getFilePathInTempFolder(unsigned capacity, char* path, const char* fileName);

  // The dump's form of a color, "(X, Y, Z, (illuminant, observer))" with four decimals.
  static void writeColorCoordinatesString(const huemetry::ColorXYZ& color, std::FILE* file);
  // Reads nothing: 0, 0, 0 at D65/2.
  static huemetry::ColorXYZ readColorCoordinatesString(std::FILE* file);
  // The dump holds no database: does nothing.
  static void writeProjectDatabaseString(swatchbank::ColorDatabaseInterface* database,
                                         std::FILE* file);
  // The print's form of a color on standard output, without a line end.
  static void printColorCoordinate(const huemetry::ColorXYZ& color);

 private:
  // The code byte of `index`.
  void writeCode(LogDataIndex index, std::FILE* file) const;
  // The key text of `index` and one blank.
  void writeCodeString(LogDataIndex index, std::FILE* file) const;
};

}  // namespace krx520_interface_project_lib
