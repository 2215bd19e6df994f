/*
 * Checks that each SSE2 routine returns exactly what its scalar twin returns over generated
 * buffers, and that the routines the build uses find known positions in hand-made texts. Buffers
 * builds, for each length in kLengths, a plain run of a fill unit, that run with one probe at each
 * position, the same with a second probe one vector further on, and a run of probes alone.
 * ExpectTwinsAgree copies each buffer into its own exact-size vector, runs both versions and
 * reports the units of any buffer where they differ. Results become vectors of numbers: At for a
 * returned pointer, index lists for callbacks, and Written for whole output buffers. The
 * vector-granular skips have no twin and are checked against an exact scalar search.
 */
#include "platform/simd_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillmere::simd {
namespace {

#if QUILLMERE_SSE2
// A routine run over one buffer, its result as numbers (positions found, units written).
template <class Unit>
using TRun = std::function<std::vector<std::size_t>(const Unit* p, const Unit* end)>;

template <class Unit>
struct TTwins {
  const char* Name;
  TRun<Unit> Scalar;
  TRun<Unit> Simd;
};

// Turns a returned pointer into a one-element index, the byte distance divided by the unit size;
// for example, a char16_t found 6 bytes in gives 3. A pointer equal to end gives the buffer's
// length, so misses compare too.
std::vector<std::size_t> At(const void* first, const void* found, std::size_t unit_size) {
  return {
      static_cast<std::size_t>(static_cast<const char*>(found) - static_cast<const char*>(first)) /
      unit_size};
}

// The units that the routines look for, those next to their bounds and the extremes.
const std::vector<char16_t> kUtf16Probes = {
    0x0000, 0x0009, 0x000A, 0x000D, 0x001F, 0x0020, 0x0021, u'"',   u'\'',  u'\\',  0x007F,
    0x0080, 0x0084, 0x0085, 0x0086, 0x00FF, 0x2027, 0x2028, 0x2029, 0x202A, 0xD7FF, 0xD800,
    0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFE, 0xFFFF, 0x0D0A, 0x0A0D, 0x2220, 0x5C22};
const std::vector<unsigned char> kUtf8Probes = {0x00, 0x09, 0x0A, 0x0D, 0x1F, 0x20, 0x21, '"',
                                                '\'', '\\', 0x7F, 0x80, 0xC2, 0xFF, 'x',  'y'};

// Lengths around one and two vectors of either unit (8 UTF-16 units, 16 bytes) and the
// eight-byte words of the scalar versions.
constexpr std::size_t kLengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 24, 31, 32, 33, 40};

// Every buffer of the table: all `fill`; `fill` with one probe at each position; with two
// (the second one vector later, across the boundary); and a buffer of probes alone. Each is
// its own allocation of exactly its length, so that a read past the end is a finding of the
// sanitizer build.
template <class Unit>
std::vector<std::basic_string<Unit>> Buffers(const std::vector<Unit>& probes, Unit fill) {
  // For each length n this yields 2 + probes × (n + max(0, n − 16 / sizeof(Unit))) buffers; for
  // example, UTF-8 with n = 17 and 16 probes gives 2 + 16 × 18 = 290.
  std::vector<std::basic_string<Unit>> buffers;
  for (const std::size_t n : kLengths) {
    buffers.emplace_back(n, fill);
    for (const Unit probe : probes) {
      for (std::size_t at = 0; at < n; ++at) {
        std::basic_string<Unit> one(n, fill);
        one[at] = probe;
        buffers.push_back(one);
        // 16 / sizeof(Unit) is one vector of units, 8 for char16_t and 16 for bytes; the second
        // probe is always probes.front(), which is 0 in both tables.
        if (at + 16 / sizeof(Unit) < n) {
          one[at + 16 / sizeof(Unit)] = probes.front();
          buffers.push_back(one);
        }
      }
    }
    std::basic_string<Unit> mixed(n, fill);
    // Cycles through the probe table, wrapping when n is larger than the table.
    for (std::size_t i = 0; i < n; ++i) mixed[i] = probes[i % probes.size()];
    buffers.push_back(mixed);
  }
  return buffers;
}

template <class Unit>
void ExpectTwinsAgree(const std::vector<TTwins<Unit>>& routines,
                      const std::vector<std::basic_string<Unit>>& buffers) {
  for (const TTwins<Unit>& routine : routines) {
    SCOPED_TRACE(routine.Name);
    for (const std::basic_string<Unit>& text : buffers) {
      // A copy of exactly the text's length.
      std::vector<Unit> owned(text.begin(), text.end());
      const Unit* p = owned.data();
      const Unit* end = p + owned.size();
      const std::vector<std::size_t> scalar = routine.Scalar(p, end);
      const std::vector<std::size_t> simd = routine.Simd(p, end);
      if (scalar != simd) {
        std::string units;
        // Units are printed as decimal values because probes include NUL and lone surrogates.
        for (const Unit u : text) units += std::to_string(static_cast<unsigned>(u)) + " ";
        ADD_FAILURE() << "differ on [" << units << "]";
      }
    }
  }
}

// What a padded routine wrote, sentinels included: the output is four blocks longer than
// the text, so writing past the padded length shows.
template <class Write>
std::vector<std::size_t> Written(std::size_t n, Write write) {
  // 32 extra units prefilled with '#': any unit past what a routine writes stays '#', so a twin
  // that writes further than the other makes the vectors differ.
  std::vector<char16_t> out(n + 32, u'#');
  write(out.data());
  return {out.begin(), out.end()};
}

TEST(SimdScan, Utf16TwinsGiveTheSameResults) {
  using U = char16_t;
  const std::vector<TTwins<U>> routines = {
      {"FindFirstOf string stops",
       [](const U* p, const U* end) {
         // The last argument to At is the unit size in bytes.
         return At(p, scalar::FindFirstOf(p, end, u'"', u'\\', u'\n', u'\r'), 2);
       },
       [](const U* p, const U* end) {
         return At(p, sse2::FindFirstOf(p, end, u'"', u'\\', u'\n', u'\r'), 2);
       }},
      {"FindFirstOf pane rewrites",
       [](const U* p, const U* end) {
         return At(p, scalar::FindFirstOf(p, end, u'\r', u'\0', u'\u2029'), 2);
       },
       [](const U* p, const U* end) {
         return At(p, sse2::FindFirstOf(p, end, u'\r', u'\0', u'\u2029'), 2);
       }},
      {"FindFirstOf 0xFFFF",
       [](const U* p, const U* end) { return At(p, scalar::FindFirstOf(p, end, U{0xFFFF}), 2); },
       [](const U* p, const U* end) { return At(p, sse2::FindFirstOf(p, end, U{0xFFFF}), 2); }},
      {"SkipWhileEqual space",
       [](const U* p, const U* end) { return At(p, scalar::SkipWhileEqual(p, end, u' '), 2); },
       [](const U* p, const U* end) { return At(p, sse2::SkipWhileEqual(p, end, u' '), 2); }},
      {"FindBelowOrAnyOf escapes",
       [](const U* p, const U* end) {
         // Bound 32 catches control units; the listed units add the apostrophe, backslash, 0x85
         // and 0x2028 and 0x2029.
         return At(p, scalar::FindBelowOrAnyOf(p, end, 32, u'\'', u'\\', 0x85, 0x2028, 0x2029), 2);
       },
       [](const U* p, const U* end) {
         return At(p, sse2::FindBelowOrAnyOf(p, end, 32, u'\'', u'\\', 0x85, 0x2028, 0x2029), 2);
       }},
      {"FindBelowOrAnyOf bound 1",
       [](const U* p, const U* end) { return At(p, scalar::FindBelowOrAnyOf(p, end, 1), 2); },
       [](const U* p, const U* end) { return At(p, sse2::FindBelowOrAnyOf(p, end, 1), 2); }},
      {"FindSurrogate",
       [](const U* p, const U* end) { return At(p, scalar::FindSurrogate(p, end), 2); },
       [](const U* p, const U* end) { return At(p, sse2::FindSurrogate(p, end), 2); }},
      {"ForEachEqual line feed",
       [](const U* p, const U* end) {
         std::vector<std::size_t> found;
         // Every match index is collected in order, so both the positions and the count are
         // compared.
         scalar::ForEachEqual(p, static_cast<std::size_t>(end - p), u'\n',
                              [&](std::size_t i) { found.push_back(i); });
         return found;
       },
       [](const U* p, const U* end) {
         std::vector<std::size_t> found;
         sse2::ForEachEqual(p, static_cast<std::size_t>(end - p), u'\n',
                            [&](std::size_t i) { found.push_back(i); });
         return found;
       }},
      {"FillPadded",
       [](const U* p, const U* end) {
         const auto n = static_cast<std::size_t>(end - p);
         // An empty buffer has no p[0], so 'x' is the fill value then.
         return Written(n, [&](U* out) { scalar::FillPadded(out, n, n == 0 ? u'x' : p[0]); });
       },
       [](const U* p, const U* end) {
         const auto n = static_cast<std::size_t>(end - p);
         return Written(n, [&](U* out) { sse2::FillPadded(out, n, n == 0 ? u'x' : p[0]); });
       }},
  };
  // With fill 'a' no routine stops on the fill itself, so results depend on the probes alone.
  ExpectTwinsAgree(routines, Buffers(kUtf16Probes, u'a'));
  // Runs of the unit skipped, cut by each probe.
  ExpectTwinsAgree(routines, Buffers(kUtf16Probes, u' '));

  // CopyPadded reads its padded length: the source is padded, the count is every length.
  for (const std::size_t n : kLengths) {
    // The source holds PaddedLength(n) probe units while only n is passed, so whatever the padded
    // copy reads exists; Written then compares the whole output, sentinels included.
    std::u16string source(PaddedLength(n), u'p');
    for (std::size_t i = 0; i < source.size(); ++i)
      source[i] = kUtf16Probes[i % kUtf16Probes.size()];
    EXPECT_EQ(Written(n, [&](U* out) { scalar::CopyPadded(out, source.data(), n); }),
              Written(n, [&](U* out) { sse2::CopyPadded(out, source.data(), n); }))
        << n;
  }
}

// The vector-granular skips are not twins of anything: they may stop short of a hit, but
// never past one, and never more than a vector before it or before the end.
TEST(SimdScan, VectorSkipsStopWithinAVectorOfTheFirstHit) {
  using U = char16_t;
  // Skip is the SSE2 routine under test; Exact is the scalar search whose first hit bounds where
  // Skip may stop.
  struct TSkip {
    const char* Name;
    std::function<const U*(const U*, const U*)> Skip;
    std::function<const U*(const U*, const U*)> Exact;
  };
  const std::vector<TSkip> skips = {
      {"SkipVectorsWithoutEscapes",
       [](const U* p, const U* end) { return sse2::SkipVectorsWithoutEscapes(p, end, u'\''); },
       [](const U* p, const U* end) {
         return scalar::FindBelowOrAnyOf(p, end, 32, u'\'', u'\\', 0x85, 0x2028, 0x2029);
       }},
      {"SkipVectorsWithoutSurrogates",
       [](const U* p, const U* end) { return sse2::SkipVectorsWithoutSurrogates(p, end); },
       [](const U* p, const U* end) { return scalar::FindSurrogate(p, end); }},
  };
  for (const TSkip& skip : skips) {
    SCOPED_TRACE(skip.Name);
    for (const U fill : {u'a', u' '}) {
      for (const std::u16string& text : Buffers(kUtf16Probes, fill)) {
        const std::vector<U> owned(text.begin(), text.end());
        const U* p = owned.data();
        const U* end = p + owned.size();
        const U* stop = skip.Skip(p, end);
        const U* hit = skip.Exact(p, end);
        // The stop must not pass the first hit and must be fewer than 8 units (one char16_t
        // vector) before it, or before the end; when nothing is found, hit equals end and the two
        // conditions coincide.
        EXPECT_TRUE(stop <= hit && (hit - stop < 8 || end - stop < 8))
            << "stopped at " << (stop - p) << ", first hit at " << (hit - p) << " of "
            << owned.size();
      }
    }
  }
}

TEST(SimdScan, Utf8TwinsGiveTheSameResults) {
  using U = unsigned char;
  const std::vector<TTwins<U>> routines = {
      {"FindFirstOf string stops",
       [](const U* p, const U* end) {
         return At(p, scalar::FindFirstOf(p, end, '"', '\\', '\n', '\r'), 1);
       },
       [](const U* p, const U* end) {
         return At(p, sse2::FindFirstOf(p, end, '"', '\\', '\n', '\r'), 1);
       }},
      {"FindFirstOf 0xFF",
       [](const U* p, const U* end) { return At(p, scalar::FindFirstOf(p, end, U{0xFF}), 1); },
       [](const U* p, const U* end) { return At(p, sse2::FindFirstOf(p, end, U{0xFF}), 1); }},
      {"SkipWhileEqual space",
       [](const U* p, const U* end) { return At(p, scalar::SkipWhileEqual(p, end, U{' '}), 1); },
       [](const U* p, const U* end) { return At(p, sse2::SkipWhileEqual(p, end, U{' '}), 1); }},
      {"AsciiPrefix",
       [](const U* p, const U* end) {
         // AsciiPrefix returns a count, not a pointer, so it is wrapped directly.
         return std::vector<std::size_t>{scalar::AsciiPrefix(p, end)};
       },
       [](const U* p, const U* end) {
         return std::vector<std::size_t>{sse2::AsciiPrefix(p, end)};
       }},
      {"FindStringSpecial",
       [](const U* p, const U* end) { return At(p, scalar::FindStringSpecial(p, end), 1); },
       [](const U* p, const U* end) { return At(p, sse2::FindStringSpecial(p, end), 1); }},
      {"SkipJsonSpace",
       [](const U* p, const U* end) { return At(p, scalar::SkipJsonSpace(p, end), 1); },
       [](const U* p, const U* end) { return At(p, sse2::SkipJsonSpace(p, end), 1); }},
      // Pairs at every distance around the vector's width, each one probe apart.
      {"FindBytePair",
       [](const U* p, const U* end) {
         std::vector<std::size_t> found;
         // d runs from 0 to 19, across the 16-byte vector width; all 40 results are appended and
         // compared as one vector.
         for (std::size_t d = 0; d < 20; ++d) {
           found.push_back(At(p, scalar::FindBytePair(p, end, 'x', 'y', d), 1)[0]);
           found.push_back(At(p, scalar::FindBytePair(p, end, '"', '"', d), 1)[0]);
         }
         return found;
       },
       [](const U* p, const U* end) {
         std::vector<std::size_t> found;
         for (std::size_t d = 0; d < 20; ++d) {
           found.push_back(At(p, sse2::FindBytePair(p, end, 'x', 'y', d), 1)[0]);
           found.push_back(At(p, sse2::FindBytePair(p, end, '"', '"', d), 1)[0]);
         }
         return found;
       }},
      {"WidenAscii",
       [](const U* p, const U* end) {
         const auto n = static_cast<std::size_t>(end - p);
         // Both versions get the same bytes, including those above 0x7F, so any difference in what
         // they write for them shows.
         return Written(n, [&](char16_t* out) { scalar::WidenAscii(p, n, out); });
       },
       [](const U* p, const U* end) {
         const auto n = static_cast<std::size_t>(end - p);
         return Written(n, [&](char16_t* out) { sse2::WidenAscii(p, n, out); });
       }},
  };
  ExpectTwinsAgree(routines, Buffers(kUtf8Probes, U{'a'}));
  ExpectTwinsAgree(routines, Buffers(kUtf8Probes, U{' '}));
}
#else
// Keeps the test listed, as skipped, in builds where QUILLMERE_SSE2 is false.
TEST(SimdScan, TwinsGiveTheSameResults) {
  GTEST_SKIP() << "built without SIMD: only the scalar versions exist";
}
#endif

// The build's own versions against results known by hand, so that twins that agree are
// also right.
TEST(SimdScan, FindsWhatIsThere) {
  const std::u16string text = u"0123456789abcdef\"xyz\\\n";
  const char16_t* p = text.data();
  const char16_t* end = p + text.size();
  // The quote is at 16, the backslash at 20, the line feed at 21, and the text has 22 units, so
  // the miss on '#' returns end, 22.
  EXPECT_EQ(FindFirstOf(p, end, u'"', u'\\') - p, 16);
  EXPECT_EQ(FindFirstOf(p, end, u'\n') - p, 21);
  EXPECT_EQ(FindFirstOf(p, end, u'#') - p, 22);
  // With bound 32, the backslash at 20 comes before the line feed at 21.
  EXPECT_EQ(FindBelowOrAnyOf(p, end, 32, u'\\') - p, 20);
  // Bound '1' is 0x31, and '0' at index 0 is below it.
  EXPECT_EQ(FindBelowOrAnyOf(p, end, u'1') - p, 0);
  const std::u16string surrogate = u"abcdefghijklmno\xDBFF";
  // Fifteen letters, then the surrogate 0xDBFF at index 15.
  EXPECT_EQ(FindSurrogate(surrogate.data(), surrogate.data() + surrogate.size()) - surrogate.data(),
            15);
  const std::u16string spaces = u"                  x";
  // 18 spaces and then 'x'.
  EXPECT_EQ(SkipWhileEqual(spaces.data(), spaces.data() + spaces.size(), u' ') - spaces.data(), 18);
  std::vector<std::size_t> feeds;
  const std::u16string lines = u"a\n\nbcdefghijklmnopq\nr\n";
  ForEachEqual(lines.data(), lines.size(), u'\n', [&](std::size_t i) { feeds.push_back(i); });
  // The line feeds at 1 and 2 are adjacent; 19 falls in the third 8-unit vector, and 21 is the
  // last unit.
  EXPECT_EQ(feeds, (std::vector<std::size_t>{1, 2, 19, 21}));
  const std::string bytes = "abcdefghijklmnopqrstuvw\xC3\xA9";
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // 23 ASCII letters, then é as 0xC3 0xA9; the first byte above 0x7F ends the prefix and is also
  // the special byte found.
  EXPECT_EQ(AsciiPrefix(b, b + bytes.size()), 23u);
  EXPECT_EQ(FindStringSpecial(b, b + bytes.size()) - b, 23);
  const std::string json = "0123456789abcdefghij\x1F\"";
  const auto* j = reinterpret_cast<const unsigned char*>(json.data());
  // 0x1F, a control byte, is at 20, before the quote at 21.
  EXPECT_EQ(FindStringSpecial(j, j + json.size()) - j, 20);
  const std::string blank = " \t\r\n              \n  x";
  const auto* k = reinterpret_cast<const unsigned char*>(blank.data());
  // Space, tab, CR and LF are all skipped: 21 blanks, then 'x'.
  EXPECT_EQ(SkipJsonSpace(k, k + blank.size()) - k, 21);
  const std::string pairs = "xaaaaaaaaaaaaaaaaaaayxy";
  const auto* x = reinterpret_cast<const unsigned char*>(pairs.data());
  // A pair is a first byte at i with the second at i + d: 'x' at 0 and 'y' at 20 for d = 20; for d
  // = 1 the nearest is 'x' at 21 and 'y' at 22; 'y' then 'x' three apart never occurs, so end, 23,
  // comes back.
  EXPECT_EQ(FindBytePair(x, x + pairs.size(), 'x', 'y', 20) - x, 0);
  EXPECT_EQ(FindBytePair(x, x + pairs.size(), 'x', 'y', 1) - x, 21);
  EXPECT_EQ(FindBytePair(x, x + pairs.size(), 'y', 'x', 3) - x, 23);
  std::u16string wide(23, u'#');
  // Only the 23 ASCII bytes are widened, filling the string exactly.
  WidenAscii(b, 23, wide.data());
  EXPECT_EQ(wide, u"abcdefghijklmnopqrstuvw");
}

}  // namespace
}  // namespace quillmere::simd
