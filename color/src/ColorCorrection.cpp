#include "huemetry/ColorCorrection.h"

#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

namespace huemetry {

namespace {

const std::string kColorSpaceKeyword = "COLOR_SPACE";
const std::string kCoordinateKeywords[3] = {"COORDINATE1_CORRECTION", "COORDINATE2_CORRECTION",
                                            "COORDINATE3_CORRECTION"};

bool isComment(const std::string& word) { return !word.empty() && word[0] == '#'; }

int coordinateOfKeyword(const std::string& word) {
  for (int k = 0; k < 3; ++k) {
    if (word == kCoordinateKeywords[k]) return k;
  }
  return -1;
}

}  // namespace

ColorCorrection::ColorCorrection() { clear(); }

void ColorCorrection::clear() {
  for (int k = 0; k < 3; ++k) {
    gain[k] = 1.0;
    offset[k] = 0.0;
  }
  colorSpace = CIE_XYZ;
}

ColorGeneric ColorCorrection::correctCoordinates(const ColorGeneric& in) {
  return ColorGeneric(in.component1 * gain[0] + offset[0], in.component2 * gain[1] + offset[1],
                      in.component3 * gain[2] + offset[2]);
}

void ColorCorrection::loadFromFile(const char* path) {
  const ColorCorrection before = *this;
  clear();
  std::ifstream file;
  if (path != nullptr) file.open(path);
  if (!file.is_open()) throw std::invalid_argument("Can't open color correction file");

  // Word reading treats every blank, carriage returns included, as a separator, so files with
  // CR LF line ends read like any other.
  std::string word;
  bool anyWord = false;
  while (file >> word) {
    anyWord = true;
    if (isComment(word)) {
      file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      continue;
    }
    if (word == kColorSpaceKeyword) {
      int space = 0;
      if (!(file >> space) || space < CIE_XYZ || space > YUV) {
        throw std::invalid_argument("Not a valid color space");
      }
      colorSpace = static_cast<ColorSpace>(space);
      continue;
    }
    const int k = coordinateOfKeyword(word);
    if (k < 0) throw std::invalid_argument("Not a valid color correction file code");
    double newGain = 0.0;
    double newOffset = 0.0;
    if (!(file >> newGain) || !(file >> newOffset)) {
      // A correction cut short means a damaged file: keep what the caller had rather than half
      // of it.
      *this = before;
      throw std::invalid_argument("Not a valid number after " + word + " in color correction file");
    }
    gain[k] = newGain;
    offset[k] = newOffset;
  }
  // A path that opens but cannot be read (a folder, a read error) is no file to load.
  if (file.bad()) {
    clear();
    throw std::invalid_argument("Can't open color correction file");
  }
  if (!anyWord) throw std::invalid_argument("Not a valid color correction file code");
}

}  // namespace huemetry
