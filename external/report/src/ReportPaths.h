#pragma once
// Where the report's pictures are. The formulation tool names them by Windows paths below its
// own image folder; the report finds them in its own images folder instead.

#include <string>

namespace krx520_report_manager {

// The images folder beside the library's own file: <prefix>/share/KRX520Report/formulation
// once installed, formulation/ beside the library in a build tree.
std::string ownImagesFolder();

// A path that begins with the tool's image folder
// "C:\Users\Public\Documents\Zelquor\KRX52x Software Suite\ini\formulation\" becomes the same
// place below `imagesFolder`, each backslash after that prefix separating folders; any other
// path is taken as a path of this system. Throws std::invalid_argument for a path that holds
// a zero byte and for one below the tool's folder that would lead outside it (an empty, "."
// or ".." part, which is what an absolute path or a climb upwards becomes there).
std::string mappedPicturePath(const std::string& path, const std::string& imagesFolder);

}  // namespace krx520_report_manager
