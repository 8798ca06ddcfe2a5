#pragma once
// The application's entry point to project files: saves a snapshot as a project and loads a
// project into a snapshot. Projects come in two layouts, told apart by the version of the
// library that wrote them: the old fixed layout (versions up to 1.10), which is only read, and
// the record layout of LogData::saveToFileBIN, which is written and read.

#include <cstdio>
#include <string>

#include "huemetry/Version.h"
#include "krx520_interface_project_lib/LogData.h"
#include "krx520_interface_project_lib/ProjectLibExport.h"

namespace krx520_interface_project_lib {

class KRX520_PROJECT_LIB_EXPORT KRX520InterfaceProject {
 public:
  LogData* logData;              // the snapshot of the last loadProject, not owned
  huemetry::Version libVersion;  // this library's version
  std::FILE* file;               // the project being read; open only during loadProject
  std::string projectPath;       // the path of the last saveProject or loadProject
  bool oldFormat;                // true after a load of the old layout

  // Throws what getKRX520InterfaceProjectLibVersion throws.
  KRX520InterfaceProject();
  // The snapshot and the file handle are shared, not owned.
  KRX520InterfaceProject(const KRX520InterfaceProject& other);
  KRX520InterfaceProject& operator=(const KRX520InterfaceProject& other);
  ~KRX520InterfaceProject();

  // Sets projectPath, then logData->saveToFile(path), whose errors pass on. A null snapshot
  // throws std::invalid_argument.
  void saveProject(const char* path, const LogData* logData);
  // Sets projectPath, then reads the project into `logData` and tags it
  // OPERATION_UNDO_LOADED_PROJECT. The path is opened once, and the whole load reads that one
  // file. Throws ProjectLibException "Can't open project file for load!" for a path that can't
  // be opened or is not a regular file (a folder, a FIFO, a device, a socket: refused at once,
  // without waiting for a writer) and "Not a valid project header" (a file without the whole
  // 20-byte header); errors of the record reader (LogData::loadFromFileBIN) and of the
  // databases pass on unchanged. The old layout has no optional parts: one that ends before its
  // last field throws std::runtime_error "Incomplete read"; the fields it does not hold keep
  // their values. A load that fails changes nothing in `logData` or its databases; one that
  // succeeds gives the snapshot's database objects their contents as LogData::loadFromFileBIN
  // does.
  void loadProject(const char* path, LogData* logData);

 private:
  void readProjectHeader();
  void readProjectSWVersion();
  void readProjectDateTime();
  void readProjectLogData();
  void readProjectDataOld();
  void readProjectData();
};

}  // namespace krx520_interface_project_lib
