// A client of the installed formulation libraries: a one-formula database reloaded from its
// binary file, and its report with the logos named as the formulation tool names them, which
// must come from the installed images folder. Writes its files in the working folder and prints
// the color count and the pictures placed.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "blendstore/Blendstore.h"
#include "krx520_report_manager/FormulationReport.h"

int main() {
  const std::string folder = ".";
  blendstore::FormulationDatabase database;
  blendstore::ColorFormula formula;
  formula.product = "none";
  formula.ingredients = {{"white", 1}};
  database.addFormulatedColor("c", huemetry::ColorLab(50, 0, 0, {}), formula);
  database.saveToFile(folder + "/client.bin");
  blendstore::FormulationDatabase loaded;
  loaded.loadFromFile(folder + "/client.bin");

  const std::string tool =
      "C:\\Users\\Public\\Documents\\Zelquor\\KRX52x Software Suite\\ini\\formulation\\";
  krx520_report_manager::FormulationReport().saveToFile(
      folder + "/client.pdf", loaded.name(), "c", huemetry::ColorLab(50, 0, 0, {}), formula,
      tool + "prodotti\\none.png", {huemetry::ColorRGB()},
      {tool + "logo\\logoHeader.png", tool + "logo\\logoFooter.png"}, "images\\");

  std::ifstream pdf(folder + "/client.pdf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(pdf)), std::istreambuf_iterator<char>());
  int pictures = 0;
  for (std::size_t at = bytes.find("/Subtype /Image"); at != std::string::npos;
       at = bytes.find("/Subtype /Image", at + 1)) {
    ++pictures;
  }
  std::printf("%u colors, %d pictures\n", loaded.colorCount(), pictures);
  return 0;
}
