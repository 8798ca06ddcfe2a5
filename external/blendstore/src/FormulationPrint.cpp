#include <algorithm>
#include <string>
#include <vector>

#include "FormulationFiles.h"
#include "FormulationForms.h"
#include "platform/TerminalText.h"

namespace blendstore {

namespace {

// `text` followed by blanks up to `width` characters (never cut).
void appendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

// One block per color: its position, name and L*a*b* value, then each formula with its
// product and quantity and an indented two-column list of ingredients and amounts. Numbers
// appear in their shortest exact form, as the files keep them. The names come from files and
// go to a terminal: each is escaped for it (platform/TerminalText.h).
std::string describe(const detail::FormulationContent& content) {
  std::string out = "Formulation database \"" + krx_platform::forTerminal(content.name) +
                    "\": " + std::to_string(content.colors.size()) +
                    (content.colors.size() == 1 ? " color\n" : " colors\n");
  std::vector<std::string> names;  // a formula's ingredient names as shown, reused
  for (std::size_t c = 0; c < content.colors.size(); ++c) {
    const ColorRecord& color = content.colors[c];
    out += "Color " + std::to_string(c) + " \"";
    krx_platform::appendForTerminal(out, content.colorName(color));
    out += "\": L* " + shortestText(color.L) + ", a* " + shortestText(color.a) + ", b* " +
           shortestText(color.b) + " (D65/2)\n";
    std::size_t f = 0;
    content.forEachFormula(color, [&](PackedFormula formula, std::size_t) {
      out += "  Formula " + std::to_string(f++) + ": product \"";
      krx_platform::appendForTerminal(out, formula.product());
      out += "\", quantity " + shortestText(formula.quantity()) + "\n";
      if (formula.ingredientCount() == 0) {
        out += "    (no ingredients)\n";
        return;
      }
      names.clear();
      std::size_t width = 10;
      formula.forEachIngredient([&](std::string_view name, double) {
        names.push_back(krx_platform::forTerminal(name));
        width = std::max(width, names.back().size());
      });
      out += "    ";
      appendPadded(out, "ingredient", width + 2);
      out += "amount\n";
      std::size_t i = 0;
      formula.forEachIngredient([&](std::string_view, double amount) {
        out += "    ";
        appendPadded(out, names[i++], width + 2);
        out += shortestText(amount) + "\n";
      });
    });
  }
  return out;
}

}  // namespace blendstore
