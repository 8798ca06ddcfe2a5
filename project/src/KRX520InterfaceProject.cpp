// Project load and save, and the reader of the old fixed layout.

#include "krx520_interface_project_lib/KRX520InterfaceProject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "ProjectFileFormat.h"
#include "SnapshotLoad.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "krx520_interface_project_lib/ProjectLibVersion.h"
#include "platform/LittleEndian.h"

namespace krx520_interface_project_lib {

namespace {

using krx_platform::LittleEndianReader;

// Reads the old layout's fields one after another. The layout has no optional parts: a file
// that ends before its last field is damaged ("Incomplete read").
class OldLayoutReader {
 public:
  explicit OldLayoutReader(std::FILE* file) : file_(file) {}

  // The next `size` bytes (at most kLargest).
  const unsigned char* take(std::size_t size) {
    if (!readExactly(file_, buffer_, size)) throw std::runtime_error("Incomplete read");
    return buffer_;
  }
  void skip(std::size_t size) {
    while (size > 0) {
      const std::size_t piece = size < kLargest ? size : kLargest;
      take(piece);
      size -= piece;
    }
  }

  template <typename Int>
  void integer(Int& field) {
    field = static_cast<Int>(LittleEndianReader(take(4)).i32());
  }
  void flag(bool& field) { field = LittleEndianReader(take(4)).i32() != 0; }
  template <typename Int, std::size_t N>
  void integers(Int (&fields)[N]) {
    LittleEndianReader in(take(4 * N));
    for (Int& field : fields) field = static_cast<Int>(in.i32());
  }
  void real(double& field) { field = fromThousandths(LittleEndianReader(take(4)).i32()); }
  template <std::size_t N>
  void reals(double (&fields)[N]) {
    LittleEndianReader in(take(4 * N));
    for (double& field : fields) field = fromThousandths(in.i32());
  }
  // X, Y and Z; the color keeps its pair.
  void coordinates(huemetry::ColorXYZ& color) {
    LittleEndianReader in(take(12));
    color.X = fromThousandths(in.i32());
    color.Y = fromThousandths(in.i32());
    color.Z = fromThousandths(in.i32());
  }
  // 16 colors of X, Y and Z, each tagged with the pair of its slot.
  void selectedColors(swatchbank::DatabaseItemColorSpaces& colors) {
    LittleEndianReader in(take(16 * 12));
    for (unsigned slot = 0; slot < swatchbank::DatabaseItemColorSpaces::kPairCount; ++slot) {
      huemetry::ColorXYZ color;
      color.X = fromThousandths(in.i32());
      color.Y = fromThousandths(in.i32());
      color.Z = fromThousandths(in.i32());
      color.illuminantObserver = pairOfSlot(slot);
      colors.spaces[slot] = color;
    }
  }
  template <std::size_t N>
  void text(char (&field)[N], std::size_t bytesInFile) {
    takeTextField(field, N, take(bytesInFile), N - 1);
  }
  // Into the load the old layout is read into (oldLayoutLoad).
  void database(LogDataIndex index);

 private:
  static constexpr std::size_t kLargest = 512;
  std::FILE* file_;
  unsigned char buffer_[kLargest];
};

constexpr std::size_t kOldSkippedBytes = 2048;

// The project at `path`, opened for reading, or nullptr when it can't be opened or is not a
// regular file (a folder, a FIFO, a device, a socket). Deciding never waits: the path is opened
// without blocking (a FIFO without a writer opens at once) and without making a terminal the
// process's own, then told apart on that descriptor, which is all the load reads.
std::FILE* openProjectFile(const char* path) {
  if (path == nullptr) return nullptr;
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  std::FILE* file = nullptr;
  struct stat info {};
  if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0) {
      file = fdopen(descriptor, "rb");
    }
  }
  if (file == nullptr) close(descriptor);
  return file;
}

// The load that readProjectDataOld reads into while its steps, which take no arguments, run
// on this thread.
thread_local SnapshotLoad* oldLayoutLoad = nullptr;

void OldLayoutReader::database(LogDataIndex index) {
  const std::uint32_t size = LittleEndianReader(take(4)).u32();
  oldLayoutLoad->readDatabase(index, file_, size);
}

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
  file = openProjectFile(path);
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
  in.database(MEASURE_DATABASE);
  in.database(REFERENCE_DATABASE);
}

void KRX520InterfaceProject::readProjectDataOld() {
  // The steps read into a copy of the snapshot, which the snapshot takes only once the whole
  // layout is read.
  LogData* const snapshot = logData;
  SnapshotLoad load(*snapshot);
  logData = &load.copy();
  oldLayoutLoad = &load;
  try {
    readProjectDateTime();
    readProjectLogData();
  } catch (...) {
    logData = snapshot;
    oldLayoutLoad = nullptr;
    throw;
  }
  logData = snapshot;
  oldLayoutLoad = nullptr;
  load.commit();
}

void KRX520InterfaceProject::readProjectData() {
  // From the start of the file the load opened: opening the path again could meet another file.
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    throw ProjectLibException("Can't open project file for load!");
  }
  logData->loadFromFileBIN(file);
}

}  // namespace krx520_interface_project_lib
