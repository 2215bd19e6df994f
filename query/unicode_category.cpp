/*
 * Maps code points to Unicode general categories using kCategoryRuns, a table of runs sorted by
 * start. Each run covers its First up to the next run's First minus one, and the last run ends at
 * U+10FFFF. GeneralCategory binary-searches the run containing a code point. CategoryMask turns a
 * one- or two-letter name into a bit set. CategoryRanges turns such a set back into merged
 * code-point ranges from the same table.
 */
#include "query/unicode_category.h"

#include <algorithm>
#include <iterator>

namespace quillmere::query {

namespace {

struct TCategoryRun {
  char32_t First;
  TGeneralCategory Category;
};

#include "query/unicode_category_data.inc"

constexpr char32_t kLastCodePoint = 0x10FFFF;

}  // namespace

TGeneralCategory GeneralCategory(char32_t code_point) noexcept {
  if (code_point > kLastCodePoint) return gcCn;
  // The last run that starts at or before the code point.
  const auto* after =
      std::upper_bound(std::begin(kCategoryRuns), std::end(kCategoryRuns), code_point,
                       [](char32_t cp, const TCategoryRun& run) { return cp < run.First; });
  // std::prev is valid only if the first run starts at code point 0; that holds for any code point
  // up to U+10FFFF.
  return std::prev(after)->Category;
}

TCategoryMask CategoryMask(std::u32string_view name) noexcept {
  struct TMajor {
    char32_t Letter;
    TGeneralCategory First;
    // The second letters of the class's categories, in the order of TGeneralCategory.
    std::u32string_view Seconds;
  };
  static constexpr TMajor kMajors[] = {
      {U'L', gcLu, U"ultmo"},   {U'M', gcMn, U"nce"}, {U'N', gcNd, U"dlo"},
      {U'P', gcPc, U"cdseifo"}, {U'Z', gcZs, U"slp"}, {U'S', gcSm, U"mcko"},
      {U'C', gcCc, U"cfson"},
  };
  if (name.empty() || name.size() > 2) return 0;
  for (const TMajor& major : kMajors) {
    if (name[0] != major.Letter) continue;
    if (name.size() == 1) {
      // A major class sets Seconds.size() bits starting at its first category. For example, "L"
      // sets 5 bits from gcLu (0), giving 0x1F, and "N" sets 3 bits from gcNd (8), giving 0x700.
      return ((TCategoryMask{1} << major.Seconds.size()) - 1) << major.First;
    }
    const std::size_t at = major.Seconds.find(name[1]);
    // Cs has no name in regular expressions: a surrogate is no character of a string.
    if (at == std::u32string_view::npos || (major.Letter == U'C' && name[1] == U's')) return 0;
    // For example, "Pd" finds 'd' at position 1 of "cdseifo", and gcPc (11) + 1 = 12, which is
    // gcPd.
    return TCategoryMask{1} << (major.First + at);
  }
  return 0;
}

std::vector<std::pair<char32_t, char32_t>> CategoryRanges(TCategoryMask mask) {
  std::vector<std::pair<char32_t, char32_t>> ranges;
  const std::size_t count = std::size(kCategoryRuns);
  for (std::size_t i = 0; i < count; ++i) {
    if ((mask & (TCategoryMask{1} << kCategoryRuns[i].Category)) == 0) continue;
    const char32_t first = kCategoryRuns[i].First;
    // A run's last code point is one before the next run's start; the final run ends at U+10FFFF.
    const char32_t last = i + 1 < count ? kCategoryRuns[i + 1].First - 1 : kLastCodePoint;
    // Selected runs that touch are merged into one range, so a mask of "L" joins an Lu run
    // directly followed by an Ll run.
    if (!ranges.empty() && ranges.back().second + 1 == first) {
      ranges.back().second = last;
    } else {
      ranges.emplace_back(first, last);
    }
  }
  return ranges;
}

}  // namespace quillmere::query
