/*
 * Writes the one-page formulation report. `saveToFile` first checks its inputs, maps the three
 * picture paths and converts the L*a*b* value to an sRGB swatch color, all before any document
 * exists. It then builds a `PdfDocument` and draws onto it from the top of the page down through
 * the `Page` helper. `Page` keeps a reference to the document and its two fonts and does no error
 * checks of its own, so the caller calls `check` after each group of drawing. Only once everything
 * is drawn are the document's bytes taken and handed to `replaceFileContents`.
 */
#include "krx520_report_manager/FormulationReport.h"

#include <hpdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "PdfDocument.h"
#include "ReportPaths.h"
#include "ReportPictures.h"
#include "ReportText.h"
#include "platform/FileReplacement.h"

namespace krx520_report_manager {

namespace {

// The page: A4 portrait in points, and the boxes of the layout, from the top down.
constexpr float kMargin = 40;
// The A4 width of 595.28 points less two margins of 40, so the right edge of the content sits at
// 555.28.
constexpr float kContentWidth = 515.28f;
constexpr float kHeaderLogoY = 742, kHeaderLogoHeight = 60;
constexpr float kTitleY = 712;
constexpr float kDatabaseY = 688, kColorNameY = 670;
constexpr float kSwatchY = 540, kSwatchSide = 100;
constexpr float kValuesX = 155;
constexpr float kPictureX = 395, kPictureY = 480, kPictureSide = 160;
constexpr float kProductY = 512, kQuantityY = 494;
constexpr float kTableHeaderY = 440, kTableTop = 420, kTableBottom = 96;
constexpr float kIngredientX = 62, kAmountRight = kMargin + kContentWidth;
constexpr float kFooterLogoY = 40, kFooterLogoHeight = 30;
// An ingredient row's text takes 0.7 of the row's height, 11 points at most: rows share the
// table's height and shrink with many ingredients, but their text never below kSmallestRowText.
// A formula with more ingredients than rows at that size shows the rows that fit, the last one
// replaced by a line that counts the ingredients not shown.
constexpr float kRowTextShare = 0.7f, kLargestRowText = 11, kLargestRowHeight = 18;
constexpr float kSmallestRowText = 6;
// (420 - 96) * 0.7 / 6 = 37.8, truncated to 37 rows, the most that fit with text of 6 points.
constexpr std::size_t kMostRows =
    static_cast<std::size_t>((kTableTop - kTableBottom) * kRowTextShare / kSmallestRowText);
static_assert(kMostRows == 37, "rows of 6-point text fill the table 37 times");

struct Rgb {
  float r, g, b;
};

// A color on the 0 to 255 scale as fill fractions, clipped into the gamut.
Rgb fractionsOf(const huemetry::ColorRGB& color) {
  // Example: 127.5 gives 0.5, 300 gives 1.0, and any negative value gives 0.
  auto fraction = [](double value) {
    // NaN fails `value > 0` as well as negative values do, so it also maps to 0 rather than
    // reaching the division.
    if (!(value > 0)) return 0.0f;  // NaN too
    return static_cast<float>(std::min(value, 255.0) / 255.0);
  };
  return {fraction(color.R), fraction(color.G), fraction(color.B)};
}

// One A4 portrait page of `document`, with Helvetica and Helvetica-Bold in WinAnsi fetched once in
// the constructor.
class Page {
 public:
  explicit Page(PdfDocument& document) : document_(document) {
    page_ = HPDF_AddPage(document.get());
    document.check("adding the page");
    HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    regular_ = HPDF_GetFont(document.get(), "Helvetica", "WinAnsiEncoding");
    bold_ = HPDF_GetFont(document.get(), "Helvetica-Bold", "WinAnsiEncoding");
    document.check("setting up the page");
  }

  // Draws `text` (already WinAnsi) from (x, y), cut with "..." to fit `width`; answers the
  // width drawn.
  float text(float x, float y, const std::string& text, bool bold, float size, float width) {
    // The font and size must be set before `fitted`, which measures the text with the page's
    // current font.
    HPDF_Page_SetFontAndSize(page_, bold ? bold_ : regular_, size);
    const std::string shown = fitted(text, width);
    HPDF_Page_BeginText(page_);
    HPDF_Page_TextOut(page_, x, y, shown.c_str());
    HPDF_Page_EndText(page_);
    return HPDF_Page_TextWidth(page_, shown.c_str());
  }

  void textRightAligned(float right, float y, const std::string& text, bool bold, float size,
                        float width) {
    HPDF_Page_SetFontAndSize(page_, bold ? bold_ : regular_, size);
    const std::string shown = fitted(text, width);
    // The right-aligned x is `right` less the drawn width of the already cut text. `text` cuts it
    // again, but it already fits, so it comes back unchanged.
    this->text(right - HPDF_Page_TextWidth(page_, shown.c_str()), y, shown, bold, size, width);
  }

  // A label in bold and its value after it.
  void labelled(float x, float y, const std::string& label, const std::string& value, float size,
                float width) {
    // The value starts after the label's width plus a gap of 0.4 of the size (4.4 points at size
    // 11), and it gets only the width that is left.
    const float used = text(x, y, label, true, size, width) + size * 0.4f;
    text(x + used, y, value, false, size, width - used);
  }

  void swatch(float x, float y, float width, float height, Rgb color) {
    HPDF_Page_SetRGBFill(page_, color.r, color.g, color.b);
    HPDF_Page_SetRGBStroke(page_, 0.45f, 0.45f, 0.45f);
    HPDF_Page_SetLineWidth(page_, 0.5f);
    HPDF_Page_Rectangle(page_, x, y, width, height);
    HPDF_Page_FillStroke(page_);
    // The fill is reset to black so that text drawn after a swatch is not tinted with its color.
    HPDF_Page_SetRGBFill(page_, 0, 0, 0);
  }

  void rule(float x, float y, float width) {
    HPDF_Page_SetRGBStroke(page_, 0.45f, 0.45f, 0.45f);
    HPDF_Page_SetLineWidth(page_, 0.5f);
    HPDF_Page_MoveTo(page_, x, y);
    HPDF_Page_LineTo(page_, x + width, y);
    HPDF_Page_Stroke(page_);
  }

  // The picture fitted into the box, its proportions kept, centred; a picture that is not
  // there is an empty frame with the name of its file.
  void picture(HPDF_Image image, const std::string& path, float x, float y, float width,
               float height) {
    if (image == nullptr) {
      HPDF_Page_SetRGBStroke(page_, 0.45f, 0.45f, 0.45f);
      HPDF_Page_SetLineWidth(page_, 0.5f);
      HPDF_Page_Rectangle(page_, x, y, width, height);
      HPDF_Page_Stroke(page_);
      // Only the part after the last '/' is shown, so a missing picture's frame names the file
      // rather than its folder.
      const std::size_t slash = path.find_last_of('/');
      const std::string name =
          toWinAnsi(slash == std::string::npos ? path : path.substr(slash + 1));
      // Capped at 8 points, or half the frame's height for shorter frames; the 30-point footer
      // frame gives 8, and a 10-point frame would give 5. The name is centred vertically in the
      // frame.
      const float size = std::min(8.0f, height * 0.5f);
      text(x + 4, y + (height - size) / 2, name, false, size, width - 8);
      return;
    }
    const float imageWidth = static_cast<float>(HPDF_Image_GetWidth(image));
    const float imageHeight = static_cast<float>(HPDF_Image_GetHeight(image));
    // Example: a 400 x 200 picture in a 160 x 160 box gives scale min(0.4, 0.8) = 0.4, so it is
    // drawn 160 x 80 and raised by 40 to centre it.
    const float scale = std::min(width / imageWidth, height / imageHeight);
    const float drawnWidth = imageWidth * scale, drawnHeight = imageHeight * scale;
    HPDF_Page_DrawImage(page_, image, x + (width - drawnWidth) / 2, y + (height - drawnHeight) / 2,
                        drawnWidth, drawnHeight);
  }

  void check(const std::string& doing) { document_.check(doing); }

 private:
  std::string fitted(const std::string& whole, float width) {
    const std::string ellipsis = "...";
    // libharu measures and draws no string longer than a PDF string may be: a longer text is
    // cut to that, with the ellipsis, whatever room it has.
    const std::size_t longest = HPDF_LIMIT_MAX_STRING_LEN - ellipsis.size();
    // A text over the length limit is cut to the limit less three bytes and always gets the
    // ellipsis, even when there would be room for it.
    const bool cut = whole.size() > longest;
    const std::string text = cut ? whole.substr(0, longest) : whole;
    // A text that fits its width is returned unchanged, with no ellipsis.
    if (!cut && HPDF_Page_TextWidth(page_, text.c_str()) <= width) return text;
    // The room left for the text once the ellipsis is placed, never below zero. `MeasureText` then
    // gives the count of leading bytes that fit into it, without word wrap.
    const float room = std::max(0.0f, width - HPDF_Page_TextWidth(page_, ellipsis.c_str()));
    const HPDF_UINT fits = HPDF_Page_MeasureText(page_, text.c_str(), room, HPDF_FALSE, nullptr);
    return text.substr(0, fits) + ellipsis;
  }

  PdfDocument& document_;
  HPDF_Page page_;
  HPDF_Font regular_;
  HPDF_Font bold_;
};

// Turns the character strings thrown by `toRGB` into `std::invalid_argument`, so callers only have
// to catch std::exception.
huemetry::ColorRGB swatchColorOf(const huemetry::ColorLab& lab) {
  try {
    return lab.toRGB(huemetry::RGB_SPACE_SRGB);
  } catch (const char* text) {
    // The color analysis library throws character strings; callers here get exceptions.
    throw std::invalid_argument(std::string("The color can't be shown in sRGB: ") + text);
  }
}

void writeReportFile(const std::string& pdfPath, const std::string& bytes) {
  // `errno` is cleared first so that the message includes only an error number set during the
  // replacement, not a stale one.
  errno = 0;
  const krx_platform::FileReplacementStatus status = krx_platform::replaceFileContents(
      pdfPath.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (status == krx_platform::FileReplacementStatus::Ok) return;
  std::string text = "Report \"" + pdfPath + "\" can't be written";
  if (errno != 0) text += std::string(" (") + std::strerror(errno) + ")";
  throw std::runtime_error(text);
}

}  // namespace

FormulationReport::FormulationReport() = default;
FormulationReport::~FormulationReport() = default;

void FormulationReport::saveToFile(const std::string& pdfPath, const std::string& databaseName,
                                   const std::string& colorName, const huemetry::ColorLab& lab,
                                   const blendstore::ColorFormula& formula,
                                   const std::string& productImagePath,
                                   const std::vector<huemetry::ColorRGB>& ingredientColors,
                                   const std::vector<std::string>& logoPaths,
                                   const std::string& /* imagesFolder: not needed here */) {
  // Both size checks run before any path, color or document work, so bad input writes nothing.
  if (ingredientColors.size() != formula.ingredients.size()) {
    throw std::invalid_argument("The report needs one color per ingredient: the formula has " +
                                std::to_string(formula.ingredients.size()) + ", the colors " +
                                std::to_string(ingredientColors.size()));
  }
  if (logoPaths.size() != 2) {
    throw std::invalid_argument("The report needs two logo paths, header and footer, not " +
                                std::to_string(logoPaths.size()));
  }
  // The paths are mapped and the swatch color converted before the document is created, so a
  // refused path or an out-of-range color fails before anything is drawn.
  const std::string images = ownImagesFolder();
  const std::string headerLogo = mappedPicturePath(logoPaths[0], images);
  const std::string footerLogo = mappedPicturePath(logoPaths[1], images);
  const std::string product = mappedPicturePath(productImagePath, images);
  const huemetry::ColorRGB swatchColor = swatchColorOf(lab);

  PdfDocument document;
  HPDF_SetInfoAttr(document.get(), HPDF_INFO_CREATOR, "KRX520Report");
  // A PDF string holds a bounded number of bytes: a longer name is cut in the title, as it is
  // on the page.
  std::string title = toWinAnsi("Formulation report: " + colorName);
  // The length is cut in bytes after the WinAnsi conversion, because the limit applies to the
  // converted string.
  if (title.size() > HPDF_LIMIT_MAX_STRING_LEN) title.resize(HPDF_LIMIT_MAX_STRING_LEN);
  HPDF_SetInfoAttr(document.get(), HPDF_INFO_TITLE, title.c_str());
  document.check("setting the title");
  Page page(document);

  // A `loadPicture` result of null is drawn by `Page::picture` as an empty frame with the file's
  // name.
  page.picture(loadPicture(document, headerLogo), headerLogo, kMargin, kHeaderLogoY, kContentWidth,
               kHeaderLogoHeight);
  page.text(kMargin, kTitleY, "Formulation report", true, 18, kContentWidth);
  page.labelled(kMargin, kDatabaseY, "Database:", toWinAnsi(databaseName), 11, kContentWidth);
  page.labelled(kMargin, kColorNameY, "Color:", toWinAnsi(colorName), 11, kContentWidth);
  page.check("drawing the header");

  page.swatch(kMargin, kSwatchY, kSwatchSide, kSwatchSide, fractionsOf(swatchColor));
  // 395 - 155 - 10 = 230 points between the values column and the product picture.
  const float valuesWidth = kPictureX - kValuesX - 10;
  page.labelled(kValuesX, kSwatchY + 82, "L*", numberText(lab.L), 11, valuesWidth);
  page.labelled(kValuesX, kSwatchY + 64, "a*", numberText(lab.a), 11, valuesWidth);
  page.labelled(kValuesX, kSwatchY + 46, "b*", numberText(lab.b), 11, valuesWidth);
  page.text(kValuesX, kSwatchY + 28,
            std::string(lab.illuminantObserver.getIlluminantName()) + ", " +
                lab.illuminantObserver.getObserverName() + "\xB0 observer",
            false, 9, valuesWidth);
  page.labelled(kMargin, kProductY, "Product:", toWinAnsi(formula.product), 11,
                kPictureX - kMargin - 10);
  page.labelled(kMargin, kQuantityY, "Quantity:", numberText(formula.quantity), 11,
                kPictureX - kMargin - 10);
  page.picture(loadPicture(document, product), product, kPictureX, kPictureY, kPictureSide,
               kPictureSide);
  page.check("drawing the color and the product");

  page.text(kIngredientX, kTableHeaderY, "Ingredient", true, 11, 300);
  page.textRightAligned(kAmountRight, kTableHeaderY, "Amount", true, 11, 100);
  page.rule(kMargin, kTableHeaderY - 6, kContentWidth);
  // Only the rows on the page are drawn: nothing here walks the ingredients beyond them.
  const std::size_t ingredients = formula.ingredients.size();
  // Example: with no ingredients, `rows` is 1 and `shown` is 0, so nothing is drawn. With 40,
  // `rows` is 37 and `shown` is 36, and the last row reads "... and 4 more ingredients".
  const std::size_t rows = std::clamp<std::size_t>(ingredients, 1, kMostRows);
  const std::size_t shown = ingredients > kMostRows ? kMostRows - 1 : ingredients;
  // With 10 ingredients, 324 / 10 = 32.4 is capped to 18, and the text is min(11, 12.6) = 11. With
  // 37 or more, 324 / 37 = 8.76 gives text of 6.13 points.
  const float rowHeight =
      std::min(kLargestRowHeight, (kTableTop - kTableBottom) / static_cast<float>(rows));
  const float size = std::min(kLargestRowText, rowHeight * kRowTextShare);
  auto rowY = [rowHeight](std::size_t row) {
    // The baseline sits a quarter of a row above the row's bottom; row 0 at the largest height is
    // 420 - 18 + 4.5 = 406.5.
    return kTableTop - rowHeight * static_cast<float>(row + 1) + rowHeight * 0.25f;
  };
  // 555.28 - 110 - 62 = 383.28 points, leaving 110 points for the right-aligned amount.
  const float nameWidth = kAmountRight - 110 - kIngredientX;
  for (std::size_t i = 0; i < shown; ++i) {
    const float y = rowY(i);
    page.swatch(kMargin, y, size, size, fractionsOf(ingredientColors[i]));
    page.text(kIngredientX, y, toWinAnsi(formula.ingredients[i].name), false, size, nameWidth);
    page.textRightAligned(kAmountRight, y, numberText(formula.ingredients[i].amount), false, size,
                          100);
  }
  if (shown < ingredients) {
    page.text(kIngredientX, rowY(shown),
              "... and " + std::to_string(ingredients - shown) + " more ingredients", false, size,
              nameWidth);
  }
  page.check("drawing the ingredients");

  page.picture(loadPicture(document, footerLogo), footerLogo, kMargin, kFooterLogoY, kContentWidth,
               kFooterLogoHeight);
  page.check("drawing the footer");

  // The bytes are produced only after every drawing step has been checked, and the file is written
  // through the platform replacement call.
  writeReportFile(pdfPath, document.bytes());
}

}  // namespace krx520_report_manager
