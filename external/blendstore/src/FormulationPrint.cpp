#include <algorithm>
#include <string>

#include "FormulationFiles.h"
#include "FormulationForms.h"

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
// appear in their shortest exact form, as the files keep them.
std::string describe(const detail::FormulationContent& content) {
  std::string out = "Formulation database \"" + content.name +
                    "\": " + std::to_string(content.colors.size()) +
                    (content.colors.size() == 1 ? " color\n" : " colors\n");
  for (std::size_t c = 0; c < content.colors.size(); ++c) {
    const ColorRecord& color = content.colors[c];
    out += "Color " + std::to_string(c) + " \"";
    out += content.colorName(color);
    out += "\": L* " + shortestText(color.L) + ", a* " + shortestText(color.a) + ", b* " +
           shortestText(color.b) + " (D65/2)\n";
    std::size_t f = 0;
    content.forEachFormula(color, [&](PackedFormula formula, std::size_t) {
      out += "  Formula " + std::to_string(f++) + ": product \"";
      out += formula.product();
      out += "\", quantity " + shortestText(formula.quantity()) + "\n";
      if (formula.ingredientCount() == 0) {
        out += "    (no ingredients)\n";
        return;
      }
      std::size_t width = 10;
      formula.forEachIngredient(
          [&width](std::string_view name, double) { width = std::max(width, name.size()); });
      out += "    ";
      appendPadded(out, "ingredient", width + 2);
      out += "amount\n";
      formula.forEachIngredient([&](std::string_view name, double amount) {
        out += "    ";
        appendPadded(out, name, width + 2);
        out += shortestText(amount) + "\n";
      });
    });
  }
  return out;
}

}  // namespace blendstore
