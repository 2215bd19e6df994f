// The Unicode General Category of a code point, for the category escapes of regular
// expressions (\p{Lu}, \P{N}).
//
// The table is generated from the Unicode Character Database (query/
// unicode_category_gen.py; the version is named in unicode_category_data.inc) and covers
// the whole code space: surrogates are Cs, unassigned code points Cn. Pure functions,
// thread-safe.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere::query {

// The two-letter categories, grouped by their major class (L, M, N, P, Z, S, C).
enum TGeneralCategory : std::uint8_t {
  gcLu,
  gcLl,
  gcLt,
  gcLm,
  gcLo,
  gcMn,
  gcMc,
  gcMe,
  gcNd,
  gcNl,
  gcNo,
  gcPc,
  gcPd,
  gcPs,
  gcPe,
  gcPi,
  gcPf,
  gcPo,
  gcZs,
  gcZl,
  gcZp,
  gcSm,
  gcSc,
  gcSk,
  gcSo,
  gcCc,
  gcCf,
  gcCs,
  gcCo,
  gcCn,
};

// A set of categories: bit (1 << category).
using TCategoryMask = std::uint32_t;

// The category of `code_point`; Cn above U+10FFFF.
TGeneralCategory GeneralCategory(char32_t code_point) noexcept;

// The mask a category name of a regular expression stands for: a major class ("L", all
// of Lu Ll Lt Lm Lo) or one category ("Lu"); 0 for any other name, Cs among them.
TCategoryMask CategoryMask(std::u32string_view name) noexcept;

// The code points whose category is in `mask`, as sorted, disjoint, non-adjacent
// inclusive ranges.
std::vector<std::pair<char32_t, char32_t>> CategoryRanges(TCategoryMask mask);

}  // namespace quillmere::query
