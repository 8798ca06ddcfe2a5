#pragma once
// What the report's tests share: a sample formula with its colors and logos, and the PDF read
// back by independent tools, qpdf for its structure and poppler for its text, pages and
// pictures. The tools' paths come from the tests' build (QPDF_PROGRAM, PDFTOTEXT_PROGRAM,
// PDFINFO_PROGRAM, PDFIMAGES_PROGRAM).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "blendstore/ColorFormula.h"
#include "huemetry/Colors.h"

namespace report_test {

inline const std::string kToolFolder =
    "C:\\Users\\Public\\Documents\\Zelquor\\KRX52x Software Suite\\ini\\formulation\\";

inline const std::vector<std::string> kToolLogos = {kToolFolder + "logo\\logoHeader.png",
                                                    kToolFolder + "logo\\logoFooter.png"};

inline blendstore::ColorFormula paintFormula() {
  blendstore::ColorFormula formula;
  formula.product = "Wall paint";
  formula.quantity = 2.5;
  formula.ingredients = {{"Titanium white", 3}, {"Red oxide", 0.25}, {"Ultramarine, blue", 12.5}};
  return formula;
}

inline const std::vector<huemetry::ColorRGB> kIngredientColors = {
    {255, 255, 255, huemetry::RGB_SPACE_SRGB},
    {153, 51, 0, huemetry::RGB_SPACE_SRGB},
    {-20, 0, 300, huemetry::RGB_SPACE_SRGB}};  // out of gamut: clipped

inline const huemetry::ColorLab kColor(50, 20, -30, huemetry::ColorIlluminantObserver());

// Output of a command and its exit status.
struct Run {
  std::string output;
  int status;
};

inline Run run(const std::string& command) {
  Run result{"", -1};
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

inline void requireTools() {
  for (const char* tool : {QPDF_PROGRAM, PDFTOTEXT_PROGRAM, PDFINFO_PROGRAM, PDFIMAGES_PROGRAM}) {
    ASSERT_TRUE(std::string(tool).find("NOTFOUND") == std::string::npos && *tool != '\0')
        << "qpdf and poppler-utils are needed: run scripts/setup.sh";
  }
}

// qpdf finds the file's structure sound.
inline void expectSoundStructure(const std::string& pdf) {
  const Run check = run(std::string(QPDF_PROGRAM) + " --check " + quoted(pdf));
  EXPECT_EQ(0, check.status) << check.output;
}

// A sound file of one A4 page.
inline void expectValidPdf(const std::string& pdf) {
  expectSoundStructure(pdf);
  const Run info = run(std::string(PDFINFO_PROGRAM) + " " + quoted(pdf));
  EXPECT_NE(std::string::npos, info.output.find("Pages:           1")) << info.output;
  EXPECT_NE(std::string::npos, info.output.find("(A4)")) << info.output;
}

inline std::string textOf(const std::string& pdf) {
  return run(std::string(PDFTOTEXT_PROGRAM) + " -raw " + quoted(pdf) + " -").output;
}

// The lines of pdfimages' list of the pictures in the file (pictures and their soft masks), in
// the order they are drawn, without its two heading lines.
inline std::vector<std::string> imageList(const std::string& pdf) {
  const Run list = run(std::string(PDFIMAGES_PROGRAM) + " -list " + quoted(pdf));
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = list.output.find('\n', begin)) != std::string::npos;
       begin = end + 1) {
    lines.push_back(list.output.substr(begin, end - begin));
  }
  if (lines.size() < 2) return {};
  return std::vector<std::string>(lines.begin() + 2, lines.end());
}

inline int imageCount(const std::string& pdf) { return static_cast<int>(imageList(pdf).size()); }

}  // namespace report_test
