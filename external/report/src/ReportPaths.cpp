/*
 * Maps picture paths that the formulation tool writes below its Windows image folder onto the
 * report's own images folder, which is found relative to the loaded library file. ownImagesFolder
 * prefers the installed share folder and takes the build tree's folder only when the share folder
 * is absent. mappedPicturePath rebuilds the rest of the path part by part, so the result stays
 * below that folder.
 */
#include "ReportPaths.h"

#include <sys/stat.h>

#include <stdexcept>
#include <string_view>

#include "platform/FileVersion.h"

namespace krx520_report_manager {

namespace {

constexpr std::string_view kToolImageFolder =
    "C:\\Users\\Public\\Documents\\Zelquor\\KRX52x Software Suite\\ini\\formulation\\";

bool isFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string ownImagesFolder() {
  const std::string library =
      krx_platform::moduleFileOf(reinterpret_cast<const void*>(&ownImagesFolder));
  const std::size_t slash = library.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : library.substr(0, slash);
  const std::string installed = folder + "/../share/KRX520Report/formulation";
  const std::string built = folder + "/formulation";
  // When neither folder exists, the installed path is still returned.
  if (!isFolder(installed) && isFolder(built)) return built;
  return installed;
}

std::string mappedPicturePath(const std::string& path, const std::string& imagesFolder) {
  if (path.find('\0') != std::string::npos) {
    throw std::invalid_argument("Picture path \"" + path.substr(0, path.find('\0')) +
                                "...\" holds a zero byte");
  }
  // The prefix match is exact and case-sensitive; every other path passes through unchanged.
  if (path.compare(0, kToolImageFolder.size(), kToolImageFolder) != 0) return path;

  std::string mapped = imagesFolder;
  const std::string_view rest = std::string_view(path).substr(kToolImageFolder.size());
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = rest.find_first_of("\\/", begin);
    const std::string_view part =
        rest.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    // An empty part comes from a doubled, leading or trailing separator. Refusing it, along with
    // "." and "..", keeps the result from climbing out of imagesFolder.
    if (part.empty() || part == "." || part == "..") {
      throw std::invalid_argument("Picture path \"" + path +
                                  "\" leads outside the report's images folder");
    }
    mapped += '/';
    mapped += part;
    if (end == std::string_view::npos) return mapped;
    begin = end + 1;
  }
}

}  // namespace krx520_report_manager
