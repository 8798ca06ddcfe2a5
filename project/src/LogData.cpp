// A snapshot's construction, copying and ending, its date-time and its file-name query.

#include "krx520_interface_project_lib/LogData.h"

#include <cstring>

#include "swatchbank/ColorDatabaseFactory.h"

namespace krx520_interface_project_lib {

namespace {

// Ends a database once its last holder lets it go.
struct DestroyColorDatabase {
  void operator()(swatchbank::ColorDatabaseInterface* database) const {
    if (database != nullptr) database->destroy();
  }
};

}  // namespace

SharedColorDatabase shareColorDatabase(swatchbank::ColorDatabaseInterface* database) {
  // std::shared_ptr hands the database to the deleter itself if its count cannot be allocated.
  return SharedColorDatabase(database, DestroyColorDatabase());
}

LogData::LogData()
    : operationType(OPERATION_NONE),
      allMeasureCounter(0),
      xyzMeasureSelectedAvailable(false),
      xyzReferenceSelectedAvailable(false),
      measureAvailable(false),
      referenceAvailable(false),
      measureCurrentlyDisplayed(0),
      referenceCurrentlyDisplayed(0),
      measureDatabaseFileName(),
      referenceDatabaseFileName(),
      measureColorName(),
      referenceColorName(),
      distClassTh{1, 2, 3},
      classesGraphRange{1, 2, 3},
      classificationTh(5.0),
      averageEnabled(false),
      averageCount(0),
      averageCountTot(2),
      comboBoxIlluminantIndex(4),
      comboBoxObserverIndex(1),
      comboBoxMeasureColorSpaceIndex(1),
      comboBoxReferenceColorSpaceIndex(1),
      comboBoxColorCheckGroupIndex(0),
      comboBoxFormulationGroupIndex(0),
      databaseNearestIndex{0, 0, 0, 0, 0},
      databaseNearestDistance{0, 0, 0, 0, 0},
      databaseClassificationIndex{-1, -1, -1, -1, -1},
      databaseClassificationDistance{0, 0, 0, 0, 0},
      dateTime(),
      colorCheckMode(0),
      colorCheckThresholdCoordinate{{huemetry::TOTAL_DIFFERENCE, huemetry::NONE, huemetry::NONE},
                                    {huemetry::TOTAL_DIFFERENCE, huemetry::NONE, huemetry::NONE}},
      colorCheckThresholdMin{{0, 0, 0}, {0, 0, 0}},
      colorCheckThresholdMax{{2, 0, 0}, {4, 0, 0}},
      colorCheckGraphRange{2, 4},
      coordinatesGraphRange{5, 5, 5},
      graphRangeMode(0),
      formulationFormSelection() {
  // The formulation selection, the last field, is made by now; the databases follow in this
  // order. Should the second fail, the first one's holder ends it on the way out.
  measureDatabase = shareColorDatabase(swatchbank::createColorDatabase());
  referenceDatabase = shareColorDatabase(swatchbank::createColorDatabase());
  setCurrTime();
}

LogData::LogData(const LogData& other) = default;

LogData& LogData::operator=(const LogData& other) = default;

LogData::~LogData() {
  // The fields would end in the reverse of their order (reference database first); the
  // measure database goes first. The formulation selection ends after the body.
  measureDatabase.reset();
  referenceDatabase.reset();
}

void LogData::setCurrTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_year += 1900;
  local.tm_mon += 1;
  dateTime = local;
}

FileType LogData::getFileTypeFromExtension(const char* path) {
  if (path == nullptr) return FILE_TYPE_NOT_VALID;
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return FILE_TYPE_NOT_VALID;
  const char* extension = dot + 1;
  if (std::strlen(extension) != 3) return FILE_TYPE_NOT_VALID;
  struct Known {
    const char* extension;
    FileType type;
  };
  static constexpr Known kKnown[] = {{"BIN", FILE_TYPE_BIN}, {"bin", FILE_TYPE_BIN},
                                     {"KPJ", FILE_TYPE_KPJ}, {"kpj", FILE_TYPE_KPJ},
                                     {"TXT", FILE_TYPE_TXT}, {"txt", FILE_TYPE_TXT}};
  for (const Known& known : kKnown) {
    if (std::strcmp(extension, known.extension) == 0) return known.type;
  }
  return FILE_TYPE_NOT_VALID;
}

}  // namespace krx520_interface_project_lib
