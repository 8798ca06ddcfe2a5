#pragma once
// The file version of a library, carried inside its own ELF file in the section
// ".krx_file_version" (written by the build) and read back at run time. It takes the place
// of the version resource a library file carries on other systems.

#include <cstdint>
#include <string>

namespace krx_platform {

struct FileVersion {
  std::uint16_t major;
  std::uint16_t minor;
  std::uint16_t build;
  std::uint16_t revision;
};

// Where reading stopped; each library maps a failure to its own answer.
enum class FileVersionStatus {
  Ok,
  NoVersionInformation,  // the file holds no version section at all
  ReadFailed,            // the file cannot be opened or is not a readable ELF file
  NoFixedInformation,    // the section is there but does not hold the four numbers
};

// Reads the version carried by the ELF file at `path`; `out` is written only on Ok.
FileVersionStatus readFileVersion(const std::string& path, FileVersion& out);

// The path of the loaded file (library or program) that holds `address`; empty when unknown.
std::string moduleFileOf(const void* address);

// Reads the version of the file that holds `addressInModule`, usually one of the caller's
// own functions, so that each library finds its own file wherever it was loaded from.
FileVersionStatus readOwnFileVersion(const void* addressInModule, FileVersion& out);

}  // namespace krx_platform
