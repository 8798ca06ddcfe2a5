// The report's pictures read back by poppler's pdfimages: PNG pictures of every color type and
// bit depth, with and without a tRNS chunk, interlaced or not, and with the faults that libpng
// reads past with a warning, each placed with its pixels and its transparency; pictures that
// can't be placed refused at once, naming the file. The pictures and the pixels they must show
// come from TestPictures.h, written apart from the report's code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iterator>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "krx520_report_manager/FormulationReport.h"
#include "krx_testing/TemporaryFolder.h"
#include "krx_testing/krx520_report_manager/ReportTestSupport.h"
#include "krx_testing/krx520_report_manager/TestPictures.h"

namespace {

using report_test::kColor;
using report_test::kIngredientColors;
using report_test::paintFormula;
using report_test::PngLayout;
using report_test::Shown;

constexpr unsigned kWidth = 9, kHeight = 7;  // odd sizes: every interlace pass holds pixels

// A sample of `depth` bits for channel `c` of pixel (x, y). Below 8 bits every value turns
// up; at 8 and 16 bits the 8-bit level stays below 200, and a 16-bit sample is level * 257 + 50,
// which its high byte and a rounded scaling both take back to the level, but its low byte not.
std::uint16_t sampleAt(unsigned x, unsigned y, unsigned c, int depth) {
  if (depth < 8) return static_cast<std::uint16_t>((x + 3 * y + c) % (1u << depth));
  const unsigned level = (x * 29 + y * 11 + c * 67) % 200;
  return static_cast<std::uint16_t>(depth == 16 ? level * 257 + 50 : level);
}

// A picture of `colorType` at `depth`. With `transparent`, a tRNS chunk: for gray and RGB the
// color of pixel (1, 1), for a palette alphas 0, 128 and 200 for its first entries (all but
// the last, three at most).
PngLayout testPicture(int colorType, int depth, bool transparent, bool interlaced) {
  PngLayout layout;
  layout.colorType = colorType;
  layout.bitDepth = depth;
  layout.interlaced = interlaced;
  layout.width = kWidth;
  layout.height = kHeight;
  const unsigned channels = report_test::channelsOf(colorType);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    const unsigned entries = depth == 1 ? 2 : depth == 2 ? 4 : depth == 4 ? 12 : 40;
    for (unsigned i = 0; i < entries; ++i) {
      layout.palette.push_back({static_cast<png_byte>(i * 37 % 256),
                                static_cast<png_byte>(i * 91 % 256),
                                static_cast<png_byte>((i * 53 + 17) % 256)});
    }
    for (unsigned y = 0; y < kHeight; ++y) {
      for (unsigned x = 0; x < kWidth; ++x) layout.samples.push_back((x + 3 * y) % entries);
    }
    if (transparent) {
      const std::uint16_t alphas[] = {0, 128, 200};
      layout.transparent.assign(alphas, alphas + std::min(3u, entries - 1));
    }
    return layout;
  }
  for (unsigned y = 0; y < kHeight; ++y) {
    for (unsigned x = 0; x < kWidth; ++x) {
      for (unsigned c = 0; c < channels; ++c) layout.samples.push_back(sampleAt(x, y, c, depth));
    }
  }
  if (transparent) {
    const std::size_t first = (kWidth + 1) * channels;  // pixel (1, 1)
    layout.transparent.assign(layout.samples.begin() + first,
                              layout.samples.begin() + first + channels);
  }
  return layout;
}

std::vector<std::string> tokensOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

// The 8-bit samples of a PNG file written by pdfimages, as RGB or as gray.
std::vector<std::uint8_t> samplesOf(const std::string& path, bool gray) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return {};
  }
  image.format = gray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  std::vector<std::uint8_t> samples(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
  }
  return samples;
}

// The pictures of the report at `pdf` as pdfimages extracts them, in the order they are
// drawn: each picture's pixels as RGB, and its soft mask when it has one.
std::vector<Shown> placedPictures(const std::string& pdf,
                                  const krx_testing::TemporaryFolder& folder) {
  const std::string prefix = folder.file("extracted");
  const report_test::Run extract =
      report_test::run(std::string(PDFIMAGES_PROGRAM) + " -png " + report_test::quoted(pdf) + " " +
                       report_test::quoted(prefix));
  EXPECT_EQ(0, extract.status) << extract.output;
  std::vector<Shown> pictures;
  for (const std::string& line : report_test::imageList(pdf)) {
    const std::vector<std::string> row = tokensOf(line);  // page num type width height ...
    if (row.size() < 5) {
      ADD_FAILURE() << "pdfimages listed: " << line;
      continue;
    }
    char file[32];
    std::snprintf(file, sizeof file, "-%03d.png", std::stoi(row[1]));
    EXPECT_EQ(std::to_string(kWidth) + " " + std::to_string(kHeight), row[3] + " " + row[4]);
    if (row[2] == "smask" && !pictures.empty()) {
      pictures.back().alpha = samplesOf(prefix + file, true);
    } else {
      EXPECT_EQ("image", row[2]) << line;
      pictures.push_back({samplesOf(prefix + file, false), {}});
    }
  }
  return pictures;
}

// Places up to three pictures in one report, as header logo, product picture and footer logo
// (the order they are drawn in), and checks that the file is sound and that each shows the
// pixels and the transparency `shown` says.
void expectPlaced(const std::vector<std::pair<std::string, Shown>>& pictures) {
  ASSERT_LE(pictures.size(), 3u);
  krx_testing::TemporaryFolder folder;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string name = "picture" + std::to_string(i) + ".png";
    paths.push_back(i < pictures.size() ? folder.write(name, pictures[i].first)
                                        : folder.file(name));  // none: a frame
  }
  const std::string pdf = folder.file("report.pdf");
  krx520_report_manager::FormulationReport().saveToFile(pdf, "db", "c", kColor, paintFormula(),
                                                        paths[1], kIngredientColors,
                                                        {paths[0], paths[2]}, "images\\");
  report_test::expectSoundStructure(pdf);
  const std::vector<Shown> placed = placedPictures(pdf, folder);
  ASSERT_EQ(pictures.size(), placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    EXPECT_EQ(pictures[i].second.rgb, placed[i].rgb);
    EXPECT_EQ(pictures[i].second.alpha, placed[i].alpha);
  }
}

struct ColorTypeCase {
  const char* name;
  int colorType;
  std::vector<int> depths;  // every depth the PNG format allows for the type
  bool tRNS;                // whether a tRNS chunk is allowed
};

void PrintTo(const ColorTypeCase& type, std::ostream* out) { *out << type.name; }

class EveryColorType : public testing::TestWithParam<ColorTypeCase> {};

TEST_P(EveryColorType, PlacedWithItsPixelsAndTransparencyAtEveryDepth) {
  report_test::requireTools();
  const ColorTypeCase& type = GetParam();
  std::vector<std::pair<std::string, Shown>> pictures;
  std::vector<std::string> names;
  for (int depth : type.depths) {
    for (bool transparent : {false, true}) {
      if (transparent && !type.tRNS) continue;
      for (bool interlaced : {false, true}) {
        const PngLayout layout = testPicture(type.colorType, depth, transparent, interlaced);
        pictures.emplace_back(report_test::pngBytes(layout), report_test::shownBy(layout));
        names.push_back(std::to_string(depth) + " bits" + (transparent ? ", tRNS" : "") +
                        (interlaced ? ", interlaced" : ""));
      }
    }
  }
  for (std::size_t first = 0; first < pictures.size(); first += 3) {
    const std::size_t end = std::min(first + 3, pictures.size());
    SCOPED_TRACE(names[first] + " and on");
    expectPlaced({pictures.begin() + first, pictures.begin() + end});
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReportPictures, EveryColorType,
    testing::Values(ColorTypeCase{"Gray", PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},
                    ColorTypeCase{"Rgb", PNG_COLOR_TYPE_RGB, {8, 16}, true},
                    ColorTypeCase{"Palette", PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
                    ColorTypeCase{"GrayAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
                    ColorTypeCase{"RgbAlpha", PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false}),
    [](const testing::TestParamInfo<ColorTypeCase>& info) { return info.param.name; });

// The rows of an 8-bit picture as bytes, without filter bytes.
std::vector<std::string> rowsOf(const PngLayout& layout) {
  const std::size_t perRow = layout.width * report_test::channelsOf(layout.colorType);
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < layout.samples.size(); at += perRow) {
    rows.emplace_back(layout.samples.begin() + at, layout.samples.begin() + at + perRow);
  }
  return rows;
}

TEST(ReportPictures, FaultsLibpngReadsPastLeaveThePicturePlacedAsLibpngReadsIt) {
  report_test::requireTools();
  using report_test::chunk;
  using report_test::withChunksBeforeImageData;
  const PngLayout rgb = testPicture(PNG_COLOR_TYPE_RGB, 8, false, false);
  const PngLayout rgba = testPicture(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false);
  const PngLayout palette = testPicture(PNG_COLOR_TYPE_PALETTE, 2, false, false);  // 4 entries
  const std::string resolution =
      report_test::bigEndian32(2835) + report_test::bigEndian32(2835) + '\x01';
  std::vector<std::string> extraRow = rowsOf(rgb);
  extraRow.push_back(extraRow.back());
  const struct {
    const char* fault;
    std::string bytes;
    const PngLayout& shows;  // tRNS chunks that do not fit are dropped
  } cases[] = {
      {"a text chunk whose CRC fails",
       withChunksBeforeImageData(report_test::pngBytes(rgb),
                                 chunk("tEXt", std::string("Comment\0damaged", 15), false)),
       rgb},
      {"two pHYs chunks",
       withChunksBeforeImageData(report_test::pngBytes(rgb),
                                 chunk("pHYs", resolution) + chunk("pHYs", resolution)),
       rgb},
      {"gAMA 0",
       withChunksBeforeImageData(report_test::pngBytes(rgb), chunk("gAMA", std::string(4, '\0'))),
       rgb},
      {"an sRGB rendering intent of 9",
       withChunksBeforeImageData(report_test::pngBytes(rgb), chunk("sRGB", "\x09")), rgb},
      {"an iCCP profile that is no zlib stream",
       withChunksBeforeImageData(report_test::pngBytes(rgb),
                                 chunk("iCCP", std::string("broken\0\0not zlib", 16))),
       rgb},
      {"a row more image data than the picture holds",
       report_test::handMadePng(kWidth, kHeight, PNG_COLOR_TYPE_RGB, extraRow), rgb},
      {"RGBA with a tRNS chunk",
       withChunksBeforeImageData(report_test::pngBytes(rgba), chunk("tRNS", std::string(6, '\1'))),
       rgba},
      {"a tRNS chunk longer than the palette",
       withChunksBeforeImageData(report_test::pngBytes(palette),
                                 chunk("tRNS", std::string(6, '\x80'))),
       palette},
  };
  std::vector<std::pair<std::string, Shown>> pictures;
  std::string names;
  for (const auto& row : cases) {
    pictures.emplace_back(row.bytes, report_test::shownBy(row.shows));
    names += std::string(row.fault) + "; ";
    if (pictures.size() == 3 || &row == &cases[std::size(cases) - 1]) {
      SCOPED_TRACE(names);
      expectPlaced(pictures);
      pictures.clear();
      names.clear();
    }
  }
}

// Chunks that make no part of the pixels are skipped unread: compressed text chunks that would
// unpack to 316 MB leave the process's peak memory about where it was.
TEST(ReportPictures, CompressedTextChunksAreSkippedUnread) {
  report_test::requireTools();
  std::string text;
  {
    const std::string plain(7900000, 'a');
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    text.assign(size, '\0');
    compress(reinterpret_cast<Bytef*>(text.data()), &size,
             reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()));
    text.resize(size);
  }
  std::string chunks;
  for (int i = 0; i < 40; ++i)
    chunks += report_test::chunk("zTXt", std::string("Comment\0\0", 9) + text);
  const PngLayout rgb = testPicture(PNG_COLOR_TYPE_RGB, 8, false, false);
  const std::string picture =
      report_test::withChunksBeforeImageData(report_test::pngBytes(rgb), chunks);

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  expectPlaced({{picture, report_test::shownBy(rgb)}});
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "kB more at the peak";
}

// The text of the std::runtime_error that placing `picture` as the product picture throws.
std::string refusalOf(const std::string& picture) {
  krx_testing::TemporaryFolder out;
  try {
    krx520_report_manager::FormulationReport().saveToFile(
        out.file("report.pdf"), "db", "c", kColor, paintFormula(), picture, kIngredientColors,
        report_test::kToolLogos, "images\\");
  } catch (const std::runtime_error& error) {
    EXPECT_FALSE(std::filesystem::exists(out.file("report.pdf")));
    return error.what();
  }
  ADD_FAILURE() << "made a report";
  return "";
}

void expectRefused(const std::string& picture, const std::string& why) {
  const std::string text = refusalOf(picture);
  EXPECT_NE(std::string::npos, text.find("\"" + picture + "\"")) << text;
  EXPECT_NE(std::string::npos, text.find(why)) << text;
}

TEST(ReportPictures, PicturesLibpngCannotDecodeAreRefusedNamingTheFile) {
  krx_testing::TemporaryFolder folder;
  using report_test::chunk;
  using report_test::headerChunk;
  using report_test::kPngSignature;
  const PngLayout rgb = testPicture(PNG_COLOR_TYPE_RGB, 8, false, false);
  const std::string whole = report_test::pngBytes(rgb);
  std::vector<std::string> rows = rowsOf(rgb);
  const std::vector<std::string> fewerRows(rows.begin(), rows.begin() + 3);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut.png", whole.substr(0, whole.size() - 20)},
      {"fewer-rows.png", report_test::handMadePng(kWidth, kHeight, PNG_COLOR_TYPE_RGB, fewerRows)},
      {"no-palette.png", report_test::handMadePng(kWidth, kHeight, PNG_COLOR_TYPE_PALETTE, rows)},
      {"depth-3.png", kPngSignature + headerChunk(kWidth, kHeight, PNG_COLOR_TYPE_GRAY, 3) +
                          chunk("IDAT", "x") + chunk("IEND", "")},
      {"no-width.png", report_test::handMadePng(0, kHeight, PNG_COLOR_TYPE_RGB, {})},
      {"not-zlib.png", kPngSignature + headerChunk(kWidth, kHeight, PNG_COLOR_TYPE_RGB) +
                           chunk("IDAT", "not a zlib stream") + chunk("IEND", "")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    expectRefused(folder.write(row.name, row.bytes), "the PNG picture is damaged");
  }
}

// Places `picture` as the report's one picture, and checks that the file is sound and that
// the picture, followed by its soft mask alone if any, has the size `widthAndHeight` ("9 7").
void expectPlacedAs(const std::string& picture, const std::string& widthAndHeight) {
  krx_testing::TemporaryFolder folder;
  const std::string path = folder.write("picture.png", picture);
  const std::string pdf = folder.file("report.pdf");
  krx520_report_manager::FormulationReport().saveToFile(
      pdf, "db", "c", kColor, paintFormula(), path, kIngredientColors,
      {folder.file("none.png"), folder.file("none.png")}, "images\\");
  report_test::expectSoundStructure(pdf);
  const std::vector<std::string> list = report_test::imageList(pdf);
  ASSERT_FALSE(list.empty());
  const std::vector<std::string> row = tokensOf(list[0]);
  EXPECT_EQ(widthAndHeight, row.at(3) + " " + row.at(4));
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_EQ("smask", tokensOf(list[i]).at(2));
  EXPECT_LE(list.size(), 2u);
}

TEST(ReportPictures, PixelLimitsAreCheckedFromTheHeaderBeforeDecoding) {
  report_test::requireTools();
  krx_testing::TemporaryFolder folder;
  using report_test::handMadePng;
  // Files of a few dozen bytes that declare more pixels than a picture may have; their image
  // data is empty, so only a check made before decoding names the size.
  expectRefused(folder.write("square.png", handMadePng(4097, 4096, PNG_COLOR_TYPE_GRAY, {})),
                "4097 x 4096 pixels, more than the 16777216 pixels a picture may have");
  expectRefused(folder.write("wide.png", handMadePng(16385, 1, PNG_COLOR_TYPE_GRAY, {})),
                "larger than 16384 pixels a side");

  // The largest square, and a 12-megapixel photo, are placed.
  for (const auto& size : {std::pair<unsigned, unsigned>{4096, 4096}, {4000, 3000}}) {
    PngLayout layout;
    layout.colorType = PNG_COLOR_TYPE_GRAY;
    layout.bitDepth = 1;
    layout.width = size.first;
    layout.height = size.second;
    layout.samples.assign(std::size_t{layout.width} * layout.height, 1);
    expectPlacedAs(report_test::pngBytes(layout),
                   std::to_string(size.first) + " " + std::to_string(size.second));
  }
}

// Pictures whose zlib stream goes on after their rows with four runs of 16 MiB of zeros, each
// flushed, and then ends properly, all of which libpng inflates after the last row (with 3,800
// runs, a file of 62 MB, for minutes: the report's benchmark times its refusal). Their rows
// take 8 x (1 + 8 x 3) and 4096 x (1 + 4096 x 3) bytes. The stream lies in one image data chunk,
// or is cut into chunks of one byte, each followed by an empty one, which libpng reads as the
// same stream.
TEST(ReportPictures, ImageDataGoingOnPastItsRowsIsRefusedNamingTheFile) {
  krx_testing::TemporaryFolder folder;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    const char* name;
    unsigned side;
    std::size_t chunkSize;
    const char* rowBytes;
  } cases[] = {{"small.png", 8, kMiB, "200"},
               {"large.png", 4096, kMiB, "50335744"},
               {"small-in-tiny-chunks.png", 8, 1, "200"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string picture = folder.write(
        row.name,
        report_test::longTailPng(row.side, row.side, 4, row.chunkSize, row.chunkSize == 1));
    expectRefused(picture, std::string("its image data unpacks to more than the ") + row.rowBytes +
                               " bytes its rows take");
    std::filesystem::remove(picture);
  }
}

// The image data may unpack to its rows and 1 MiB more, not a byte beyond: streams of zeros
// (each row a filter type 0 and black samples, the rest left over) of either length, for 9 x 7
// pictures, interlaced ones counted pass by pass. Adam7 on 9 x 7 gives passes of 2 x 1, 1 x 1,
// 3 x 1, 2 x 2, 5 x 2, 4 x 4 and 9 x 3 pixels (columns x rows); a row is a filter byte and its
// samples packed into whole bytes.
TEST(ReportPictures, ImageDataMayUnpackToItsRowsAndAMarginOf1MiB) {
  report_test::requireTools();
  krx_testing::TemporaryFolder folder;
  using report_test::chunk;
  using report_test::headerChunk;
  const std::string onePaletteEntry = chunk("PLTE", std::string("\x10\x20\x30", 3));
  const struct {
    const char* name;
    int colorType, bitDepth;
    bool interlaced;
    std::size_t rowBytes;
  } cases[] = {
      {"rgb-8", PNG_COLOR_TYPE_RGB, 8, false, 7 * (1 + 27)},
      {"rgb-8-interlaced", PNG_COLOR_TYPE_RGB, 8, true,
       (1 + 6) + (1 + 3) + (1 + 9) + 2 * (1 + 6) + 2 * (1 + 15) + 4 * (1 + 12) + 3 * (1 + 27)},
      {"gray-1-interlaced", PNG_COLOR_TYPE_GRAY, 1, true,
       2 + 2 + 2 + 2 * 2 + 2 * 2 + 4 * 2 + 3 * (1 + 2)},
      {"palette-2-interlaced", PNG_COLOR_TYPE_PALETTE, 2, true,
       2 + 2 + 2 + 2 * 2 + 2 * (1 + 2) + 4 * 2 + 3 * (1 + 3)},
      {"rgba-16-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true,
       (1 + 16) + (1 + 8) + (1 + 24) + 2 * (1 + 16) + 2 * (1 + 40) + 4 * (1 + 32) + 3 * (1 + 72)},
  };
  constexpr std::size_t kMargin = std::size_t{1} << 20;
  for (const auto& row : cases) {
    for (const std::size_t size : {row.rowBytes + kMargin, row.rowBytes + kMargin + 1}) {
      SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(size) + " bytes");
      const std::string zeros(size, '\0');
      uLongf length = compressBound(static_cast<uLong>(size));
      std::string stream(length, '\0');
      compress(reinterpret_cast<Bytef*>(stream.data()), &length,
               reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uLong>(size));
      stream.resize(length);
      const std::string picture =
          report_test::kPngSignature +
          headerChunk(kWidth, kHeight, row.colorType, row.bitDepth, row.interlaced) +
          (row.colorType == PNG_COLOR_TYPE_PALETTE ? onePaletteEntry : "") + chunk("IDAT", stream) +
          chunk("IEND", "");
      if (size == row.rowBytes + kMargin) {
        expectPlacedAs(picture, std::to_string(kWidth) + " " + std::to_string(kHeight));
      } else {
        expectRefused(folder.write("picture.png", picture),
                      "its image data unpacks to more than the " + std::to_string(row.rowBytes) +
                          " bytes its rows take");
      }
    }
  }
}

// Pictures that libpng's writer stores uncompressed (zlib's level 0) or flushes after every
// row: small ones show their pixels, large ones are placed whole.
TEST(ReportPictures, PicturesStoredOrFlushedEveryRowArePlaced) {
  report_test::requireTools();
  std::vector<std::pair<std::string, Shown>> pictures;
  const struct {
    int colorType, depth;
    bool interlaced, stored;
  } smallCases[] = {
      {PNG_COLOR_TYPE_RGB, 8, false, true},        {PNG_COLOR_TYPE_RGB, 8, true, true},
      {PNG_COLOR_TYPE_GRAY, 1, true, true},        {PNG_COLOR_TYPE_RGB, 8, false, false},
      {PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false}, {PNG_COLOR_TYPE_PALETTE, 4, true, false},
  };
  for (const auto& row : smallCases) {
    PngLayout layout = testPicture(row.colorType, row.depth, false, row.interlaced);
    layout.compressionLevel = row.stored ? 0 : Z_DEFAULT_COMPRESSION;
    layout.flushEveryRow = !row.stored;
    pictures.emplace_back(report_test::pngBytes(layout), report_test::shownBy(layout));
    if (pictures.size() == 3) {
      expectPlaced(pictures);
      pictures.clear();
    }
  }

  // At the pixel limit, gray: a stored picture of 16 MB, and an interlaced one, flushed.
  PngLayout stored;
  stored.colorType = PNG_COLOR_TYPE_GRAY;
  stored.width = stored.height = 4096;
  stored.compressionLevel = 0;
  for (unsigned x = 0; x < stored.width; ++x) stored.samples.push_back(x % 251);
  PngLayout flushed = stored;
  flushed.compressionLevel = Z_DEFAULT_COMPRESSION;
  flushed.interlaced = true;
  flushed.flushEveryRow = true;
  for (const PngLayout* layout : {&stored, &flushed}) {
    const std::string bytes = report_test::pngBytes(*layout);
    if (layout == &stored) {
      EXPECT_GT(bytes.size(), 4096u * 4097u);
    }
    expectPlacedAs(bytes, "4096 4096");
  }
}
TEST(ReportPictures, FilesThatAreNoRegularFileOrTooLargeAreRefusedAtOnce) {
  krx_testing::TemporaryFolder folder;
  const std::string fifo = folder.file("fifo.png");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string zeros = folder.file("zeros.png");
  std::filesystem::create_symlink("/dev/zero", zeros);
  // A file that says it is larger than the limit; it takes no room on the disk.
  const std::string large = folder.write("large.png", "");
  std::filesystem::resize_file(large, (std::uintmax_t{64} << 20) + 1);

  // Should the FIFO's opening wait for a writer, one comes after a while, so that the test
  // fails instead of hanging; the refusal must then have come without it.
  std::promise<void> done;
  std::atomic<bool> writerCame{false};
  std::thread writer([&fifo, &writerCame, finished = done.get_future()] {
    if (finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
    writerCame = true;
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  expectRefused(fifo, "it is not a regular file");
  done.set_value();
  writer.join();
  EXPECT_FALSE(writerCame) << "opening the FIFO waited for a writer";
  expectRefused(zeros, "it is not a regular file");
  expectRefused(large, "it is larger than 64 MiB");
}

}  // namespace
