// Project load and save, and the reader of the old fixed layout.

#include "krx520_interface_project_lib/KRX520InterfaceProject.h"

#include <stdexcept>

#include "ProjectFileFormat.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "krx520_interface_project_lib/ProjectLibVersion.h"
#include "platform/LittleEndian.h"
#include "platform/ReadingFile.h"
#include "swatchbank/ColorDatabaseException.h"

namespace krx520_interface_project_lib {

namespace {

using krx_platform::LittleEndianReader;

// Reads the old layout's fields one after another; once the file ends inside a field, that
// field and every later one keep their values.
class OldLayoutReader {
 public:
  explicit OldLayoutReader(std::FILE* file) : file_(file) {}

  // The next `size` bytes (at most kLargest), or null when the file ends first.
  const unsigned char* take(std::size_t size) {
    if (ended_ || !readExactly(file_, buffer_, size)) {
      ended_ = true;
      return nullptr;
    }
    return buffer_;
  }
  bool skip(std::size_t size) {
    while (size > 0 && !ended_) {
      const std::size_t piece = size < kLargest ? size : kLargest;
      take(piece);
      size -= piece;
    }
    return !ended_;
  }
  bool ended() const { return ended_; }

  template <typename Int>
  void integer(Int& field) {
    if (const unsigned char* bytes = take(4))
      field = static_cast<Int>(LittleEndianReader(bytes).i32());
  }
  void flag(bool& field) {
    if (const unsigned char* bytes = take(4)) field = LittleEndianReader(bytes).i32() != 0;
  }
  template <typename Int, std::size_t N>
  void integers(Int (&fields)[N]) {
    if (const unsigned char* bytes = take(4 * N)) {
      LittleEndianReader in(bytes);
      for (Int& field : fields) field = static_cast<Int>(in.i32());
    }
  }
  void real(double& field) {
    if (const unsigned char* bytes = take(4))
      field = fromThousandths(LittleEndianReader(bytes).i32());
  }
  template <std::size_t N>
  void reals(double (&fields)[N]) {
    if (const unsigned char* bytes = take(4 * N)) {
      LittleEndianReader in(bytes);
      for (double& field : fields) field = fromThousandths(in.i32());
    }
  }
  // X, Y and Z; the color keeps its pair.
  void coordinates(huemetry::ColorXYZ& color) {
    double xyz[3];
    if (const unsigned char* bytes = take(12)) {
      LittleEndianReader in(bytes);
      for (double& value : xyz) value = fromThousandths(in.i32());
      color.X = xyz[0];
      color.Y = xyz[1];
      color.Z = xyz[2];
    }
  }
  // 16 colors of X, Y and Z, each tagged with the pair of its slot.
  void selectedColors(swatchbank::DatabaseItemColorSpaces& colors) {
    if (const unsigned char* bytes = take(16 * 12)) {
      LittleEndianReader in(bytes);
      for (unsigned slot = 0; slot < swatchbank::DatabaseItemColorSpaces::kPairCount; ++slot) {
        huemetry::ColorXYZ color;
        color.X = fromThousandths(in.i32());
        color.Y = fromThousandths(in.i32());
        color.Z = fromThousandths(in.i32());
        color.illuminantObserver = pairOfSlot(slot);
        colors.spaces[slot] = color;
      }
    }
  }
  template <std::size_t N>
  void text(char (&field)[N], std::size_t bytesInFile) {
    if (const unsigned char* bytes = take(bytesInFile)) takeTextField(field, N, bytes, N - 1);
  }
  void database(const SharedColorDatabase& database) {
    if (ended_) return;
    if (database == nullptr) throw ColorDatabaseExceptions::ColorDatabaseException(3);
    if (const unsigned char* bytes = take(4)) {
      readEmbeddedDatabase(database.get(), file_, LittleEndianReader(bytes).u32());
    }
  }

 private:
  static constexpr std::size_t kLargest = 512;
  std::FILE* file_;
  unsigned char buffer_[kLargest];
  bool ended_ = false;
};

constexpr std::size_t kOldSkippedBytes = 2048;

}  // namespace

KRX520InterfaceProject::KRX520InterfaceProject()
    : logData(nullptr),
      libVersion(getKRX520InterfaceProjectLibVersion()),
      file(nullptr),
      projectPath(),
      oldFormat(false) {}

KRX520InterfaceProject::KRX520InterfaceProject(const KRX520InterfaceProject& other) = default;
KRX520InterfaceProject& KRX520InterfaceProject::operator=(const KRX520InterfaceProject& other) =
    default;
KRX520InterfaceProject::~KRX520InterfaceProject() = default;

void KRX520InterfaceProject::saveProject(const char* path, const LogData* snapshot) {
  projectPath = path != nullptr ? path : "";
  if (snapshot == nullptr) throw std::invalid_argument("No snapshot to save");
  snapshot->saveToFile(path);
}

void KRX520InterfaceProject::loadProject(const char* path, LogData* snapshot) {
  projectPath = path != nullptr ? path : "";
  if (snapshot == nullptr) throw std::invalid_argument("No snapshot to load into");
  file = krx_platform::openForReading(path, "rb");
  if (file == nullptr) throw ProjectLibException("Can't open project file for load!");
  logData = snapshot;
  try {
    readProjectHeader();
    readProjectSWVersion();
    if (oldFormat) {
      readProjectDataOld();
    } else {
      readProjectData();
    }
    logData->operationType = OPERATION_UNDO_LOADED_PROJECT;
  } catch (...) {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    throw;
  }
  std::fclose(file);  // only read: its closing changes nothing
  file = nullptr;
}

void KRX520InterfaceProject::readProjectHeader() {
  unsigned char magic[4];
  if (!readExactly(file, magic, sizeof magic) || LittleEndianReader(magic).u32() != kProjectMagic) {
    throw ProjectLibException("Not a valid project header");
  }
}

void KRX520InterfaceProject::readProjectSWVersion() {
  // Without the writer's version the layout is unknown: the header is incomplete.
  unsigned char bytes[16];
  if (!readExactly(file, bytes, sizeof bytes))
    throw ProjectLibException("Not a valid project header");
  LittleEndianReader in(bytes);
  const std::uint32_t major = in.u32();
  const std::uint32_t minor = in.u32();
  oldFormat = major <= 1 && minor <= 10;
}

void KRX520InterfaceProject::readProjectDateTime() {
  OldLayoutReader in(file);
  int values[6];
  in.integers(values);
  if (in.ended()) return;
  std::tm& t = logData->dateTime;
  t.tm_year = values[0];
  t.tm_mon = values[1];
  t.tm_mday = values[2];
  t.tm_hour = values[3];
  t.tm_min = values[4];
  t.tm_sec = values[5];
}

void KRX520InterfaceProject::readProjectLogData() {
  LogData& d = *logData;
  OldLayoutReader in(file);
  in.integer(d.allMeasureCounter);
  in.integer(d.averageCount);
  in.flag(d.averageEnabled);
  in.integer(d.averageCountTot);
  in.integer(d.comboBoxColorCheckGroupIndex);
  in.integer(d.comboBoxFormulationGroupIndex);
  in.integer(d.comboBoxIlluminantIndex);
  in.integer(d.comboBoxMeasureColorSpaceIndex);
  in.integer(d.comboBoxReferenceColorSpaceIndex);
  in.integers(d.databaseNearestIndex);
  in.reals(d.databaseNearestDistance);
  in.integers(d.databaseClassificationIndex);
  in.reals(d.databaseClassificationDistance);
  in.reals(d.distClassTh);
  in.real(d.classificationTh);
  in.text(d.measureColorName, LogData::kColorNameSize);
  in.integer(d.measureCurrentlyDisplayed);
  in.text(d.referenceColorName, LogData::kColorNameSize);
  in.integer(d.referenceCurrentlyDisplayed);
  in.coordinates(d.xyzMeasure);
  in.coordinates(d.xyzMeasureSrgb);
  in.selectedColors(d.xyzMeasureSelected);
  in.flag(d.xyzMeasureSelectedAvailable);
  in.flag(d.measureAvailable);
  in.coordinates(d.xyzReference);
  in.coordinates(d.xyzReferenceSrgb);
  in.selectedColors(d.xyzReferenceSelected);
  in.flag(d.xyzReferenceSelectedAvailable);
  in.flag(d.referenceAvailable);
  in.skip(kOldSkippedBytes);
  in.text(d.measureDatabaseFileName, LogData::kFileNameSize + 4);
  in.text(d.referenceDatabaseFileName, LogData::kFileNameSize + 4);
  in.database(d.measureDatabase);
  in.database(d.referenceDatabase);
}

void KRX520InterfaceProject::readProjectDataOld() {
  readProjectDateTime();
  readProjectLogData();
}

void KRX520InterfaceProject::readProjectData() {
  std::fclose(file);
  file = krx_platform::openForReading(projectPath.c_str(), "rb");
  if (file == nullptr) throw ProjectLibException("Can't open project file for load!");
  logData->loadFromFileBIN(file);
}

}  // namespace krx520_interface_project_lib
