// The text import of ColorDatabaseFile: a title line, the item count N, the block count M and
// a color space code, then M blocks of an illuminant line, an observer line and N color lines
// "name;c1;c2;c3". The file is read once, front to back, and every field is checked before
// anything is converted; items are then built one by one, the first block naming them.

#include <cstring>
#include <string_view>
#include <vector>

#include "ColorDatabase.h"
#include "ColorDatabaseErrors.h"
#include "ColorDatabaseFile.h"
#include "DatabaseFileLayout.h"
#include "ImportLineFields.h"
#include "ImportLineReader.h"
#include "huemetry/Colors.h"

namespace swatchbank {

namespace {

constexpr unsigned long kMaxItems = database_file::kMaxItems;
// One block per illuminant/observer pair.
constexpr unsigned long kMaxBlocks = DatabaseItemColorSpaces::kPairCount;
constexpr std::size_t kNameField = sizeof(ColorDatabaseItem::name);

// The codes of the color spaces a color line may be written in (ColorSpace numbers).
enum ImportColorSpace : long {
  kGeneric = 0,
  kLab = 2,
  kLuv = 4,
  kLCh = 5,
  kRgb = 6,
  kYxy = 7,
  kYuv = 8,
};

bool isImportColorSpace(long code) {
  switch (code) {
    case kGeneric:
    case kLab:
    case kLuv:
    case kLCh:
    case kRgb:
    case kYxy:
    case kYuv:
      return true;
    default:
      return false;
  }
}

// c1, c2, c3 of a color line, in the order of the code's color class, as the XYZ stored in
// the slot of `pair`, through the color library's conversions.
huemetry::ColorXYZ toXYZ(long code, const float* c, huemetry::ColorIlluminantObserver pair) {
  const huemetry::ColorGeneric color(c[0], c[1], c[2]);
  switch (code) {
    case kLab:
      return color.toLab(pair).toXYZ();
    case kLuv:
      return color.toLuv(pair).toXYZ();
    case kLCh:
      return color.toLCh(pair).toXYZ();
    case kRgb:
      return color.toRGB(huemetry::RGB_SPACE_SRGB).toXYZ(pair);
    case kYxy:
      return color.toYxy(pair).toXYZ();
    case kYuv:
      return color.toYUV(huemetry::RGB_SPACE_SRGB).toXYZ(pair);
    default:
      return color.toXYZ(pair);
  }
}

// What the file holds, read and checked but not yet converted.
struct ImportContent {
  unsigned long items = 0;
  long code = 0;
  std::vector<huemetry::ColorIlluminantObserver> pairs;  // one per block
  std::vector<float> coordinates;                        // [block][item][3]
  std::vector<char> names;                               // [item][kNameField], from block 0
};

class ImportParser {
 public:
  explicit ImportParser(std::FILE* file) : lines_(file) {}

  ImportContent parse() {
    ImportContent content;
    nextLine();  // the title
    content.items = countLine(kMaxItems);
    const unsigned long blocks = countLine(kMaxBlocks);
    require(headerLine().integer(content.code));
    content.coordinates.resize(blocks * content.items * 3);
    content.names.assign(content.items * kNameField, '\0');
    for (unsigned long block = 0; block < blocks; ++block) {
      const huemetry::IlluminantType illuminant = illuminantLine();
      const huemetry::ObserverType observer = observerLine();
      content.pairs.emplace_back(illuminant, observer);
      for (unsigned long item = 0; item < content.items; ++item) {
        float* c = &content.coordinates[(block * content.items + item) * 3];
        char* name = block == 0 ? &content.names[item * kNameField] : nullptr;
        colorLine(c, name);
      }
    }
    return content;
  }

 private:
  static void require(bool matched) {
    if (!matched) raise(ErrorCode::INVALID_FILE);
  }

  std::string_view nextLine() {
    std::string_view line;
    require(lines_.next(line) == ImportLineReader::Status::Line);
    return line;
  }

  // A header line "label;value", its fields after the ';' still to be taken. The label is read
  // up to its ';' across line breaks, so blank lines or lines without a ';' before a header
  // belong to its label and count toward its length, each with its line break.
  ImportLineFields headerLine() {
    std::size_t carried = 0;
    for (;;) {
      const std::string_view line = nextLine();
      if (line.find(';') == std::string_view::npos) {
        carried += line.size() + 1;
        require(carried <= ImportLineFields::kMaxLabelLength);
        continue;
      }
      ImportLineFields fields(line);
      std::string_view label;
      require(fields.label(label, true) &&
              carried + label.size() <= ImportLineFields::kMaxLabelLength);
      return fields;
    }
  }

  // "label;count", the count at most `max`.
  unsigned long countLine(unsigned long max) {
    unsigned long count = 0;
    require(headerLine().unsignedNumber(count) && count <= max);
    return count;
  }

  // The name after a header's ';': it ends at white space (a ';' after it belongs to it).
  std::string_view nameLine(ImportLineFields& fields) {
    std::string_view name;
    require(fields.word(name));
    return name;
  }

  huemetry::IlluminantType illuminantLine() {
    ImportLineFields fields = headerLine();
    const std::string_view name = nameLine(fields);
    for (int value = huemetry::ILLUMINANT_A; value <= huemetry::ILLUMINANT_F11; ++value) {
      const huemetry::ColorIlluminantObserver pair(static_cast<huemetry::IlluminantType>(value),
                                                   huemetry::OBSERVER_2_DEG);
      if (name == pair.getIlluminantName()) return static_cast<huemetry::IlluminantType>(value);
    }
    raise(ErrorCode::INVALID_FILE);
  }

  huemetry::ObserverType observerLine() {
    ImportLineFields fields = headerLine();
    const std::string_view name = nameLine(fields);
    for (int value = huemetry::OBSERVER_2_DEG; value <= huemetry::OBSERVER_10_DEG; ++value) {
      const huemetry::ColorIlluminantObserver pair(huemetry::ILLUMINANT_D65,
                                                   static_cast<huemetry::ObserverType>(value));
      if (name == pair.getObserverName()) return static_cast<huemetry::ObserverType>(value);
    }
    raise(ErrorCode::INVALID_FILE);
  }

  // "name;c1;c2;c3"; anything after c3 is not read. The name is kept when `name` is given,
  // and must then fit an item's name field.
  void colorLine(float* c, char* name) {
    ImportLineFields fields(nextLine());
    std::string_view text;
    require(fields.label(text, false));
    require(fields.real(c[0]) && fields.separator() && fields.real(c[1]) && fields.separator() &&
            fields.real(c[2]));
    if (name != nullptr) {
      require(text.size() < kNameField);
      std::memcpy(name, text.data(), text.size());
    }
  }

  ImportLineReader lines_;
};

}  // namespace

void ColorDatabaseFile::loadText(ColorDatabase& database) const {
  ImportContent content;
  readFile("r", [&content](std::FILE* file) { content = ImportParser(file).parse(); });

  const std::size_t blocks = content.pairs.size();
  if (content.items > 0 && blocks > 0 && !isImportColorSpace(content.code)) {
    raise(ErrorCode::UNKNOWN);
  }
  database.empty();
  // One item made up front is copied for every color, each carrying the import's time.
  const ColorDatabaseItem blank;
  for (std::size_t item = 0; item < content.items; ++item) {
    ColorDatabaseItem next(blank);
    std::memcpy(next.name, &content.names[item * kNameField], kNameField);
    for (std::size_t block = 0; block < blocks; ++block) {
      const float* c = &content.coordinates[(block * content.items + item) * 3];
      const huemetry::ColorXYZ xyz = toXYZ(content.code, c, content.pairs[block]);
      next.colorSpaces.setColorSpace(xyz, content.pairs[block]);
    }
    database.items().push_back(next);
  }
}

}  // namespace swatchbank
