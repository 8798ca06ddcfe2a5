// The text dump and the console print of a snapshot, against hand-written texts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "krx520_interface_project_lib/LogData.h"

using krx520_interface_project_lib::LogData;

namespace {

// Two macro levels make each KIT_VERSION_ macro expand to its value before # turns it into text.
// kVersion joins the four parts with dots, as the dump's VERSION line writes them.
#define STR2(x) #x
#define STR(x) STR2(x)
const std::string kVersion = STR(KIT_VERSION_MAJOR) "." STR(KIT_VERSION_MINOR) "." STR(
    KIT_VERSION_BUILD) "." STR(KIT_VERSION_REVISION);

// Returns text joined times times; zero or a negative count gives an empty string.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Splits on line ends. A final newline yields no empty last element, so "a\nb\n" gives two lines;
// this is why expectSameLines also compares the whole texts.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A snapshot with a fixed date-time, so that its texts do not depend on the clock.
LogData fixedSnapshot() {
  // TZ is set before construction so the snapshot's local time is UTC. fixDateTime then pins the
  // date-time that every expected text carries, 2025/03/07-09:05:01.
  setenv("TZ", "UTC", 1);
  tzset();
  LogData d;
  fixDateTime(d);
  return d;
}

// open_memstream grows its own buffer, and buffer and size are valid only after fclose; the caller
// then frees the buffer. The string is built from size rather than a terminating zero, so zero
// bytes in the dump survive.
std::string dumpOf(const LogData& d) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  d.saveToFileTXT(file);
  std::fclose(file);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Captures print's stdout by pointing descriptor 1 at a temporary file. The first flush keeps
// earlier buffered output out of the capture. The second flush pushes print's buffered output in
// before descriptor 1 is restored from its dup.
std::string printOf(const LogData& d) {
  std::fflush(stdout);
  std::FILE* capture = std::tmpfile();
  const int saved = dup(fileno(stdout));
  dup2(fileno(capture), fileno(stdout));
  d.print();
  std::fflush(stdout);
  dup2(saved, fileno(stdout));
  close(saved);
  std::string text;
  // The capture is rewound because writing left its position at the end. It is then read byte by
  // byte until EOF.
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

// Compares line by line first, so a failure names the first differing line. It then compares the
// whole texts, which also catches a final line end that lines() drops.
void expectSameLines(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> want = lines(expected), got = lines(actual);
  EXPECT_EQ(want.size(), got.size());
  for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    EXPECT_EQ(want[i], got[i]) << "line " << i + 1;
  }
  EXPECT_EQ(expected, actual);
}

// The text form of a zero color at the default pair, as both the dump and the print write it: four
// decimals, then the illuminant and observer numbers.
const std::string kZero = "(0.0000, 0.0000, 0.0000, (4, 0))";

}  // namespace

// Selected slots are written back to back with no separator, while each averaged measure is
// followed by a space. Array lines end with a space, and the -1 operation type appears as
// 4294967295, its unsigned 32-bit reading.
TEST(LogDataText, DumpOfANewSnapshot) {
  const std::string expected =
      "KRX520_INTERFACE_PROJECT\n"
      "VERSION " +
      kVersion +
      "\n"
      "DATE_TIME 2025/03/07-09:05:01\n"
      "OPERATION_TYPE 4294967295\n"
      "ALL_MEASURE_COUNTER 0\n"
      "XYZ_MEASURE_SELECTED " +
      repeat(kZero, 16) +
      "\n"
      "XYZ_REFERENCE_SELECTED " +
      repeat(kZero, 16) +
      "\n"
      "XYZ_MEASURE_SELECTED_AVAILABLE 0\n"
      "XYZ_REFERENCE_SELECTED_AVAILABLE 0\n"
      "MEASURE_AVAILABLE 0\n"
      "REFERENCE_AVAILABLE 0\n"
      "MEASURE_CURRENTLY_DISPLAYED 0\n"
      "REFERENCE_CURRENTLY_DISPLAYED 0\n"
      "MEASURE_DATABASE_FILENAME \n"
      "REFERENCE_DATABASE_FILENAME \n"
      "XYZ_MEASURE " +
      kZero +
      "\n"
      "XYZ_MEASURE_SRGB " +
      kZero +
      "\n"
      "MEASURE_COLOR_NAME \n"
      "XYZ_REFERENCE " +
      kZero +
      "\n"
      "XYZ_REFERENCE_SRGB " +
      kZero +
      "\n"
      "REFERENCE_COLOR_NAME \n"
      "MEASURES_FOR_AVERAGE " +
      repeat(kZero + " ", 64) +
      "\n"
      "DIST_CLASS_TH1 1.0000\n"
      "DIST_CLASS_TH2 2.0000\n"
      "DIST_CLASS_TH3 3.0000\n"
      "CLASSIFICATION_TH 5.0000\n"
      "AVERAGE_ENABLED 0\n"
      "AVERAGE_COUNT 0\n"
      "AVERAGE_COUNT_TOT 2\n"
      "COMBO_BOX_ILLUMINANT_INDEX 4\n"
      "COMBO_BOX_OBSERVER_INDEX 1\n"
      "COMBO_BOX_MEASURE_COLOR_SPACE_INDEX 1\n"
      "COMBO_BOX_REFERENCE_COLOR_SPACE_INDEX 1\n"
      "COMBO_BOX_COLOR_CHECK_GROUP_INDEX 0\n"
      "COMBO_BOX_FORMULATION_GROUP_INDEX 0\n"
      "DATABASE_NEAREST_INDEX 0 0 0 0 0 \n"
      "DATABASE_NEAREST_DISTANCE 0.0000 0.0000 0.0000 0.0000 0.0000 \n"
      "DATABASE_CLASSIFICATION_INDEX -1 -1 -1 -1 -1 \n"
      "DATABASE_CLASSIFICATION_DISTANCE 0.0000 0.0000 0.0000 0.0000 0.0000 \n"
      "COLOR_CHECK_MODE 0\n"
      "COLOR_CHECK_THRESHOLD_COORDINATE 6 7 7 6 7 7 \n"
      "COLOR_CHECK_THRESHOLD_MIN 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 \n"
      "COLOR_CHECK_THRESHOLD_MAX 2.0000 0.0000 0.0000 4.0000 0.0000 0.0000 \n"
      "COLOR_CHECK_GRAPH_RANGE 2.0000 4.0000 \n"
      "REFERENCE_DATABASE \n"
      "MEASURE_DATABASE \n"
      "FORMULATION_FORM_SELECTION \"\" \"\" \"\" (0.0000, 0.0000, 0.0000, (4, 0))\n"
      "COORDINATES_GRAPH_RANGE 5.0000 5.0000 5.0000 \n"
      "GRAPH_RANGE_MODE 0 \n";
  const std::string dump = dumpOf(fixedSnapshot());
  EXPECT_EQ(49u, lines(dump).size());
  expectSameLines(expected, dump);
}

// Values that the dump writes in their own forms: the selected colors in slot order with their
// own tags, averageCount as it stands, the selection, and character fields as they stand but
// never beyond their end.
TEST(LogDataText, DumpWritesFieldsAsTheyStand) {
  // Indexes follow the 49-line layout: 3 operation, 4 counter, 5 measure slots, 14 reference file
  // name, 17 and 20 the color names, 27 average count, 46 selection and 48 graph-range mode.
  LogData d = fixedSnapshot();
  d.operationType = krx520_interface_project_lib::OPERATION_UNDO_LOADED_PROJECT;
  // 4000000000 exceeds INT_MAX, so this checks that the counter is written unsigned.
  d.allMeasureCounter = 4000000000u;
  d.averageCount = -3;
  // A color tagged A/10 goes into the slot for C/2. The dump shows it third, after two zero slots,
  // carrying its own pair (0, 1) rather than the slot's.
  d.xyzMeasureSelected.setColorSpace(
      huemetry::ColorXYZ(41.24, 21.26, 1.93, {huemetry::ILLUMINANT_A, huemetry::OBSERVER_10_DEG}),
      {huemetry::ILLUMINANT_C, huemetry::OBSERVER_2_DEG});
  // Filling all 32 bytes leaves no terminator, so the dump must stop at the field's end and give
  // exactly 32 N.
  std::memset(d.measureColorName, 'N', sizeof d.measureColorName);  // no terminating zero
  std::strcpy(d.referenceColorName, "tab\there");
  // The 256-byte file name field is filled the same way, and the dump must write exactly 256 f.
  std::memset(d.referenceDatabaseFileName, 'f', sizeof d.referenceDatabaseFileName);
  d.formulationFormSelection.firstText = "Base";
  d.formulationFormSelection.secondText = "Matt";
  d.formulationFormSelection.thirdText = "1 l";
  d.formulationFormSelection.lab =
      huemetry::ColorLab(52.25, -3.5, 10.125, {huemetry::ILLUMINANT_D50, huemetry::OBSERVER_2_DEG});
  d.graphRangeMode = 1;
  const std::vector<std::string> dump = lines(dumpOf(d));
  ASSERT_EQ(49u, dump.size());
  EXPECT_EQ("OPERATION_TYPE 4", dump[3]);
  EXPECT_EQ("ALL_MEASURE_COUNTER 4000000000", dump[4]);
  EXPECT_EQ("XYZ_MEASURE_SELECTED " + repeat(kZero, 2) + "(41.2400, 21.2600, 1.9300, (0, 1))" +
                repeat(kZero, 13),
            dump[5]);
  EXPECT_EQ("REFERENCE_DATABASE_FILENAME " + std::string(256, 'f'), dump[14]);
  EXPECT_EQ("MEASURE_COLOR_NAME " + std::string(32, 'N'), dump[17]);
  EXPECT_EQ("REFERENCE_COLOR_NAME tab\there", dump[20]);
  // The text dump writes averageCount as it stands, -3, whereas the binary save always writes 0.
  EXPECT_EQ("AVERAGE_COUNT -3", dump[27]);
  EXPECT_EQ(
      "FORMULATION_FORM_SELECTION \"Base\" \"Matt\" \"1 l\" (52.2500, -3.5000, 10.1250, (2, 0))",
      dump[46]);
  // The graph-range line keeps its trailing space.
  EXPECT_EQ("GRAPH_RANGE_MODE 1 ", dump[48]);
}

// Only writeColorCoordinatesString leaves bytes in the buffer. The database helper writes nothing,
// loadFromFileTXT and readColorCoordinatesString read nothing, and the color read back is zero at
// D65/2.
TEST(LogDataText, TextHelpersReadAndWriteNothingOfTheirOwn) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  LogData d;
  LogData::writeProjectDatabaseString(d.measureDatabase.get(), file);
  d.loadFromFileTXT(file);
  const huemetry::ColorXYZ read = LogData::readColorCoordinatesString(file);
  LogData::writeColorCoordinatesString(
      huemetry::ColorXYZ(95.047, 100, 108.883,
                         {huemetry::ILLUMINANT_F11, huemetry::OBSERVER_10_DEG}),
      file);
  std::fclose(file);
  // Each coordinate has four decimals, and F11 with the 10-degree observer is written as (7, 1).
  EXPECT_EQ("(95.0470, 100.0000, 108.8830, (7, 1))", std::string(buffer, size));
  std::free(buffer);
  EXPECT_EQ(0.0, read.X);
  EXPECT_EQ(huemetry::ILLUMINANT_D65, read.illuminantObserver.illuminant);
  EXPECT_EQ(huemetry::OBSERVER_2_DEG, read.illuminantObserver.observer);
}

// Each selected or averaged color sits on its own line with two leading spaces, and flags show as
// YES or NO. Class thresholds are followed by classesGraphRange and the threshold tables go row by
// row. There is no selection, coordinate-range or graph-mode line.
TEST(LogDataText, PrintOfANewSnapshot) {
  const std::string color = "  " + kZero + "\n";
  const std::string expected =
      "LOG DATA\n"
      "Date: 2025/03/07-09:05:01\n"
      "LogOperationType: Undo last operation\n"
      "All measure counter: 0\n"
      "XYZ measure selected:\n" +
      repeat(color, 16) + "XYZ reference selected:\n" + repeat(color, 16) +
      "XYZ measure selected available: NO\n"
      "XYZ reference selected available: NO\n"
      "XYZ measure available: NO\n"
      "XYZ reference available: NO\n"
      "Measure currently displaied: 0\n"
      "Reference currently displaied: 0\n"
      "Measure database file name: \n"
      "Reference database file name: \n"
      "XYZ measure: " +
      kZero +
      "\n"
      "XYZ measure sRGB: " +
      kZero +
      "\n"
      "Measure color name: \n"
      "XYZ reference: " +
      kZero +
      "\n"
      "XYZ reference sRGB: " +
      kZero +
      "\n"
      "Reference color name: \n"
      "Measures for average:\n" +
      repeat(color, 64) +
      "Classes TH[0]: 1.0000\n"
      "Classes TH[1]: 2.0000\n"
      "Classes TH[2]: 3.0000\n"
      "Classes graph range[0]: 1.0000\n"
      "Classes graph range[1]: 2.0000\n"
      "Classes graph range[2]: 3.0000\n"
      "Classification TH: 5.0000\n"
      "Average enabled: NO\n"
      "Average count: 0\n"
      "Average count tot: 2\n"
      "Combo box illuminant index: 4\n"
      "Combo box observer index: 1\n"
      "Combo box measure color space index: 1\n"
      "Combo box reference color space index: 1\n"
      "Combo box color check group index: 0\n"
      "Combo box formulation group index: 0\n"
      "Database nearest index: 0 0 0 0 0 \n"
      "Database nearest distance: 0.0000 0.0000 0.0000 0.0000 0.0000 \n"
      "Database classification index: -1 -1 -1 -1 -1 \n"
      "Database classification distance: 0.0000 0.0000 0.0000 0.0000 0.0000 \n"
      "Color check mode: 0\n"
      "Threshold coordinates:\n"
      "6 7 7 \n"
      "6 7 7 \n"
      "Threshold min:\n"
      "0.0000 0.0000 0.0000 \n"
      "0.0000 0.0000 0.0000 \n"
      "Threshold max:\n"
      "2.0000 0.0000 0.0000 \n"
      "4.0000 0.0000 0.0000 \n"
      "Graph range: 2.0000 4.0000 \n"
      "Reference database:\n"
      "Measure database:\n";
  expectSameLines(expected, printOf(fixedSnapshot()));
}

TEST(LogDataText, PrintShowsFlagsAndNamesWithinTheirFields) {
  LogData d = fixedSnapshot();
  d.operationType = krx520_interface_project_lib::OPERATION_RESTORE_PREVIOUS_ILLUMINANT;
  d.measureAvailable = true;
  // 4000000000 checks that the displayed index is printed unsigned.
  d.measureCurrentlyDisplayed = 4000000000u;
  // 32 R with no terminator checks that the print stops at the field's end.
  std::memset(d.referenceColorName, 'R', sizeof d.referenceColorName);
  const std::vector<std::string> print = lines(printOf(d));
  ASSERT_GT(print.size(), 47u);
  EXPECT_EQ("LogOperationType: Restore previous illuminat", print[2]);
  EXPECT_EQ("XYZ measure available: YES", print[40]);
  EXPECT_EQ("Measure currently displaied: 4000000000", print[42]);
  EXPECT_EQ("Reference color name: " + std::string(32, 'R'), print[51]);
}

// Texts from a snapshot reach the terminal escaped: a color name that would set the window's
// title and clear the screen prints as text, a line end in a name keeps the print's lines, and
// a name in an 8-bit code page shows its high byte as \xHH; tab and UTF-8 stay. The text dump
// written to a file keeps every byte.
TEST(LogDataText, PrintEscapesTheSnapshotsTextsTheDumpKeepsThem) {
  LogData d = fixedSnapshot();
  const std::string hostile = "\x1B]0;pwned\x07\x1B[2J";
  std::strcpy(d.measureColorName, hostile.c_str());
  std::strcpy(d.referenceColorName, "Ros\xE9 caf\xC3\xA9");  // Latin-1 e acute, then UTF-8
  std::strcpy(d.measureDatabaseFileName, "a\nb\tc\x7F.cdb");
  const std::string csi = "\xC2\x9B";  // the C1 control CSI in UTF-8
  std::strcpy(d.referenceDatabaseFileName, (csi + "2J.cdb").c_str());
  const std::vector<std::string> print = lines(printOf(d));
  // The line end inside the file name is escaped, so the print has as many lines as a new
  // snapshot's.
  ASSERT_EQ(lines(printOf(fixedSnapshot())).size(), print.size());
  // In the print, the line end becomes \x0A and DEL becomes \x7F with upper-case hex, while tab
  // stays as it is.
  EXPECT_EQ("Measure database file name: a\\x0Ab\tc\\x7F.cdb", print[44]);
  // Both bytes of the two-byte C1 control are escaped, even though together they form valid UTF-8.
  EXPECT_EQ("Reference database file name: \\xC2\\x9B2J.cdb", print[45]);
  EXPECT_EQ("Measure color name: \\x1B]0;pwned\\x07\\x1B[2J", print[48]);
  // The lone Latin-1 byte is escaped, while the valid UTF-8 two-byte sequence after it is kept.
  EXPECT_EQ("Reference color name: Ros\\xE9 caf\xC3\xA9", print[51]);

  PrivateTmpdir tmp;
  // The .txt extension picks the text dump, which writes raw bytes. The name's line end splits its
  // line, so later fields shift down one: 15, 18 and 21 instead of 14, 17 and 20.
  d.saveToFile(tmp.file("dump.txt").c_str());
  const std::vector<std::string> dump = lines(tmp.read("dump.txt"));
  ASSERT_EQ(50u, dump.size());  // 49 lines, one of them cut in two by the name's line end
  EXPECT_EQ("MEASURE_DATABASE_FILENAME a", dump[13]);
  EXPECT_EQ("b\tc\x7F.cdb", dump[14]);
  EXPECT_EQ("REFERENCE_DATABASE_FILENAME " + csi + "2J.cdb", dump[15]);
  EXPECT_EQ("MEASURE_COLOR_NAME " + hostile, dump[18]);
  EXPECT_EQ("REFERENCE_COLOR_NAME Ros\xE9 caf\xC3\xA9", dump[21]);
}
