#include "app/core/colour_scheme.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/core/colour_contrast.h"

namespace quillmere::app {
namespace {

std::string Hex(TRgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.R, colour.G, colour.B);
  return text;
}

TEST(ColourContrast, KnownLuminancesAndRatios) {
  struct TRow {
    TRgb First;
    TRgb Second;
    double Ratio;
  };
  // Reference values of WCAG 2's definition (and of common contrast checkers).
  const TRow rows[] = {
      {{0, 0, 0}, {255, 255, 255}, 21.0},
      {{255, 255, 255}, {0, 0, 0}, 21.0},  // order does not matter
      {{0x77, 0x77, 0x77}, {255, 255, 255}, 4.48},
      {{0x76, 0x76, 0x76}, {255, 255, 255}, 4.54},
      {{255, 0, 0}, {255, 255, 255}, 4.0},
      {{0, 0, 255}, {255, 255, 255}, 8.59},
      {{0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}, 1.0},
  };
  for (const TRow& row : rows) {
    EXPECT_NEAR(ContrastRatio(row.First, row.Second), row.Ratio, 0.01)
        << Hex(row.First) << " on " << Hex(row.Second);
  }
  EXPECT_DOUBLE_EQ(RelativeLuminance({0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(RelativeLuminance({255, 255, 255}), 1.0);
  // The linear part of the channel curve (values up to 10 of 255).
  EXPECT_NEAR(RelativeLuminance({10, 10, 10}), 10 / 255.0 / 12.92, 1e-12);
}

TEST(ColourContrast, DarkBackgroundsByLightness) {
  struct TRow {
    TRgb Background;
    bool Dark;
  };
  const TRow rows[] = {
      {{255, 255, 255}, false},
      {{0xEF, 0xEF, 0xEF}, false},
      {{0x80, 0x80, 0x80}, false},
      {{0x7F, 0x7F, 0x7F}, true},
      {{0x35, 0x35, 0x35}, true},
      {{0, 0, 0}, true},
      // Lightness, not luminance: a saturated blue is as light as its brightest channel says.
      {{0, 0, 0xFE}, true},
      {{0, 0, 0xFF}, false},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(IsDarkBackground(row.Background), row.Dark) << Hex(row.Background);
    EXPECT_EQ(SchemeFor(row.Background), row.Dark ? TColourScheme::Dark : TColourScheme::Light)
        << Hex(row.Background);
  }
}

// Every text colour of both variants against every background it is drawn on: the
// variant's typical base colours and its mark background (marked tree items keep the
// colour of their value's kind).
TEST(ColourScheme, EveryTextColourMeetsAaOnItsBackgrounds) {
  for (const TColourScheme scheme : {TColourScheme::Light, TColourScheme::Dark}) {
    const char* scheme_name = scheme == TColourScheme::Dark ? "dark" : "light";
    for (const THighlightKind kind : {hkKey, hkString, hkNumber, hkLiteral, hkPunctuation}) {
      const TRgb text = SchemeColour(kind, scheme);
      for (const TRgb background : TypicalBackgrounds(scheme)) {
        EXPECT_EQ(SchemeFor(background), scheme) << Hex(background);
        EXPECT_GE(ContrastRatio(text, background), kMinimumTextContrast)
            << scheme_name << " class " << int{kind} << ": " << Hex(text) << " on "
            << Hex(background);
      }
      EXPECT_GE(ContrastRatio(text, MarkBackground(scheme)), kMinimumTextContrast)
          << scheme_name << " class " << int{kind} << ": " << Hex(text) << " on the mark "
          << Hex(MarkBackground(scheme));
    }
    // The mark stays a background of its variant.
    EXPECT_EQ(SchemeFor(MarkBackground(scheme)), scheme) << scheme_name;
  }
}

TEST(ColourScheme, VariantsDiffer) {
  for (const THighlightKind kind : {hkKey, hkString, hkNumber, hkLiteral, hkPunctuation}) {
    EXPECT_NE(SchemeColour(kind, TColourScheme::Light), SchemeColour(kind, TColourScheme::Dark));
  }
}

}  // namespace
}  // namespace quillmere::app
