/*
 * Tests the text conversions behind the JSON model: integers and floats to text and back, and the
 * float fallback used when integer text fails. It also covers saturation of floats into 64-bit
 * integers and the reading and writing of ISO 8601 and /Date(...)/ date-times, with zone offsets
 * and local-time conversion. The last group maps variant type codes to JSON kinds. Tests that
 * depend on the zone pin the process zone with TimeZoneScope for their scope.
 */
#include "model/json_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "model/json_base.h"
#include "model/json_errors.h"
#include "model/json_object.h"
#include "platform/timezone.h"
#include "platform/utf.h"
#include "platform/variant.h"
#include "support/time_zone_scope.h"

namespace quillmere::json {
namespace {

using quillmere::testing::TimeZoneScope;

// Date-time from calendar parts, milliseconds last; the time defaults to midnight.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

// Returns the EConvertError message f raises, or "no error"; other exception types pass through.
template <class F>
std::string ConvertErrorOf(F&& f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.what();
  }
  return "no error";
}

// ---------------------------------------------------------------------------------------
// Numbers to text
// ---------------------------------------------------------------------------------------

TEST(NumberTextTest, IntegersAreWrittenInDecimal) {
  EXPECT_EQ(IntToText(0), u"0");
  EXPECT_EQ(IntToText(-7), u"-7");
  // The extreme values check that the full 64-bit ranges are written exactly.
  EXPECT_EQ(IntToText(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808");
  EXPECT_EQ(UIntToText(std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615");
}

struct FloatTextRow {
  double value;
  const char16_t* text;
};

// Floats are written with up to 15 significant digits and no trailing zeros or point, so
// 123456789012345678 rounds to 1.23456789012346E17. Plain notation holds from 0.0001 up to 1e14;
// 0.00001 and 1e15 switch to an exponent with no plus sign or leading zeros. Negative zero prints
// as 0, and the non-finite values as NAN, INF and -INF.
TEST(NumberTextTest, FloatsUseTheGeneralFifteenDigitText) {
  const FloatTextRow rows[] = {
      {0.1, u"0.1"},
      {100.0, u"100"},
      {1e20, u"1E20"},
      {1.5e-7, u"1.5E-7"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-5"},
      {1e14, u"100000000000000"},
      {1e15, u"1E15"},
      {123456789012345678.0, u"1.23456789012346E17"},
      {-2.5, u"-2.5"},
      {0.0, u"0"},
      {-0.0, u"0"},
      {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
      {std::numeric_limits<double>::infinity(), u"INF"},
      {-std::numeric_limits<double>::infinity(), u"-INF"},
  };
  for (const FloatTextRow& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(FloatToText(row.value), row.text);
  }
}

// ---------------------------------------------------------------------------------------
// Text to numbers
// ---------------------------------------------------------------------------------------

struct IntTextRow {
  const char16_t* text;
  std::int32_t int32;
  std::int64_t int64;
  std::uint64_t uint64;
};

// The integer step reads decimal, or hex after 0x, $ or X. When it fails, the text is read as a
// float and truncated toward zero. 3000000000 is beyond int32, and the row expects 3000000000 -
// 4294967296 = -1294967296, while the unsigned column holds -17 as its two's complement.
TEST(NumberTextTest, IntegerTextFallsBackToTruncatedFloats) {
  const IntTextRow rows[] = {
      {u"42", 42, 42, 42},
      {u"  -17", -17, -17, static_cast<std::uint64_t>(-17)},
      {u"+5", 5, 5, 5},
      {u"0x1F", 31, 31, 31},
      {u"$ff", 255, 255, 255},
      {u"X10", 16, 16, 16},
      {u"$FFFFFFFF", -1, 0xFFFFFFFF, 0xFFFFFFFF},  // hex digits fill the target's bits
      {u"2.9", 2, 2, 2},
      {u"-2.9", -2, -2, static_cast<std::uint64_t>(-2)},
      {u"3000000000", -1294967296, 3000000000, 3000000000},
      {u"1e3", 1000, 1000, 1000},
      {u"18446744073709551615", -1, std::numeric_limits<std::int64_t>::max(),
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const IntTextRow& row : rows) {
    SCOPED_TRACE(std::u16string(row.text).size());
    EXPECT_EQ(TextToInt32(row.text), row.int32);
    EXPECT_EQ(TextToInt64(row.text), row.int64);
    EXPECT_EQ(TextToUInt64(row.text), row.uint64);
  }
}

// TryTextTo* run only the integer step, with no float fallback. Fractions, values beyond the
// range, trailing spaces and a bare hex prefix all return false. Hex is range-checked too, so nine
// hex digits fail for int32.
TEST(NumberTextTest, TheIntegerStepAloneRejectsWhatIsNotAnInteger) {
  std::int32_t v32 = 0;
  EXPECT_FALSE(TryTextToInt32(u"12.5", v32));
  EXPECT_FALSE(TryTextToInt32(u"2147483648", v32));
  EXPECT_TRUE(TryTextToInt32(u"-2147483648", v32));
  EXPECT_EQ(v32, std::numeric_limits<std::int32_t>::min());
  EXPECT_FALSE(TryTextToInt32(u"$1FFFFFFFF", v32));
  EXPECT_FALSE(TryTextToInt32(u"12 ", v32));
  EXPECT_FALSE(TryTextToInt32(u"0x", v32));
  std::int64_t v64 = 0;
  EXPECT_TRUE(TryTextToInt64(u"-9223372036854775808", v64));
  EXPECT_FALSE(TryTextToInt64(u"9223372036854775808", v64));
  std::uint64_t u64 = 0;
  EXPECT_FALSE(TryTextToUInt64(u"18446744073709551616", u64));
}

// Text that fails both steps raises the float error quoting the text, from the integer and the
// float readers alike. An exponent too large for a double, as in 1e400, counts as malformed. INF
// is not read back, though FloatToText writes it.
TEST(NumberTextTest, MalformedNumberTextRaisesTheFloatError) {
  const char16_t* bad[] = {u"abc", u"",    u"12abc", u"1.2.3", u"1e",
                           u".",   u"INF", u"1,5",   u"- 1",   u"1e400"};
  for (const char16_t* text : bad) {
    const std::string expected =
        "'" + quillmere::utf::Utf16ToUtf8(text) + "' is not a valid floating point value";
    EXPECT_EQ(ConvertErrorOf([&] { TextToInt32(text); }), expected);
    EXPECT_EQ(ConvertErrorOf([&] { TextToFloat(text); }), expected);
  }
}

// Surrounding spaces, a leading plus, a point with digits on only one side, and a signed exponent
// are all accepted.
TEST(NumberTextTest, FloatTextAcceptsSpacesSignsAndExponents) {
  EXPECT_EQ(TextToFloat(u" 1.5 "), 1.5);
  EXPECT_EQ(TextToFloat(u"+.5"), 0.5);
  EXPECT_EQ(TextToFloat(u"5."), 5.0);
  EXPECT_EQ(TextToFloat(u"-1.25E+2"), -125.0);
  EXPECT_EQ(TextToFloat(u"1e-2"), 0.01);
  EXPECT_EQ(TextToFloat(u"1e-400"), 0.0);  // too small for a double reads as zero
  EXPECT_EQ(TextToFloat(u"0e999"), 0.0);
}

// Values beyond either end clamp to the int64 limit on that side, including 2^63 itself and
// infinity. NaN gives 0, and values in range truncate toward zero.
TEST(NumberTextTest, FloatsOutsideTheIntegerRangeSaturate) {
  EXPECT_EQ(FloatToInt64(2.9), 2);
  EXPECT_EQ(FloatToInt64(-2.9), -2);
  EXPECT_EQ(FloatToInt64(1e19), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(FloatToInt64(9223372036854775808.0), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(FloatToInt64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(FloatToInt64(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(FloatToInt64(std::numeric_limits<double>::infinity()),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(FloatToInt64(std::numeric_limits<double>::quiet_NaN()), 0);
}

// ---------------------------------------------------------------------------------------
// Date-time text
// ---------------------------------------------------------------------------------------

struct DateTextRow {
  const char16_t* text;
  TDateTime utc;  // the result without conversion to local time
};

// With the zone UTC and local conversion off, each row shows the raw instant. The millisecond
// field is read as an integer, so .5 is 5 ms, not 500, and four digits reject the text. An offset
// is subtracted: 12:00 at +02:00 is 10:00, and at -01:30 it is 13:30. Text after the offset is
// ignored, but text after the seconds is not. The /Date form counts milliseconds, ignores any
// offset and needs the closing )/ with nothing after it. A rejected text gives the zero date-time.
TEST(DateTimeTextTest, ReadsIsoAndEpochForms) {
  const DateTextRow rows[] = {
      {u"2020-01-01T10:30:05.5Z", At(2020, 1, 1, 10, 30, 5, 5)},
      {u"2020-01-01T10:30:05.500Z", At(2020, 1, 1, 10, 30, 5, 500)},
      {u"2020-01-01T10:30", At(2020, 1, 1, 10, 30)},
      {u"2020-01-01T12:00:00+02:00", At(2020, 1, 1, 10, 0)},
      {u"2020-01-01T12:00:00+0200", At(2020, 1, 1, 10, 0)},
      {u"2020-01-01T12:00:00-01:30", At(2020, 1, 1, 13, 30)},
      {u"2020-01-01T12:00:00+02:00junk", At(2020, 1, 1, 10, 0)},
      {u"-2020-01-01T00:00Z", At(2020, 1, 1)},
      {u"/Date(1577836800000)/", At(2020, 1, 1)},
      {u"/Date(1577836800000+0100)/", At(2020, 1, 1)},
      {u"/Date(-1000)/", At(1970, 1, 1)},
      {u"2020-01-01T10:30:05.1234Z", TDateTime()},
      {u"2020-01-01T10:30:05x", TDateTime()},
      {u"20200101", TDateTime()},
      {u"/Date(123)", TDateTime()},
      {u"/Date(123)/x", TDateTime()},
      {u"/Date(99999999999999999999)/", TDateTime()},  // beyond 64 bits
      {u"", TDateTime()},
  };
  TimeZoneScope zone(quillmere::testing::kZoneUtc);
  for (const DateTextRow& row : rows) {
    SCOPED_TRACE(quillmere::utf::Utf16ToUtf8(row.text));
    EXPECT_EQ(JSONToDateTime(row.text, false).Value, row.utc.Value);
  }
}

// In New York, 2020-01-01 10:30 is read as UTC and becomes 05:30 local; in July the summer offset
// gives 06:30. Text without a time, or whose time could not be read, is not converted.
TEST(DateTimeTextTest, ConvertsToLocalTimeOnlyWhenAZoneOrTimeWasRead) {
  TimeZoneScope zone(quillmere::testing::kZoneNewYork);
  EXPECT_EQ(JSONToDateTime(u"2020-01-01T10:30", true), At(2020, 1, 1, 5, 30));
  EXPECT_EQ(JSONToDateTime(u"2020-07-01T10:30:00Z", true), At(2020, 7, 1, 6, 30));
  EXPECT_EQ(JSONToDateTime(u"/Date(1577836800000)/", true), At(2019, 12, 31, 19, 0));
  // A date alone, or a date with a broken time, is returned as read.
  EXPECT_EQ(JSONToDateTime(u"2020-01-01", true), At(2020, 1, 1));
  EXPECT_EQ(JSONToDateTime(u"2020-01-01T10", true), At(2020, 1, 1));
}

// Fields that parse but name no real date or time raise EConvertError: month 13, year 0, hour 24,
// and an offset of 25 hours.
TEST(DateTimeTextTest, ImpossibleDatesAndTimesRaise) {
  EXPECT_EQ(ConvertErrorOf([] { JSONToDateTime(u"2020-13-01", false); }),
            "Invalid argument to date encode");
  EXPECT_EQ(ConvertErrorOf([] { JSONToDateTime(u"0000-01-01", false); }),
            "Invalid argument to date encode");
  EXPECT_EQ(ConvertErrorOf([] { JSONToDateTime(u"2020-01-01T24:00", false); }),
            "Invalid argument to time encode");
  EXPECT_EQ(ConvertErrorOf([] { JSONToDateTime(u"2020-01-01T10:00:00+25:00", false); }),
            "Invalid argument to time encode");
}

// The millisecond is written as a plain integer, so 7 ms becomes .7 and 120 ms becomes .120.
// Because reading also takes the field as an integer, these texts round-trip. Years are padded to
// four digits.
TEST(DateTimeTextTest, WritesUtcWithMillisecondsWithoutLeadingZeros) {
  EXPECT_EQ(UtcDateTimeToJSON(At(2020, 1, 1, 10, 30, 5, 0)), u"2020-01-01T10:30:05.0Z");
  EXPECT_EQ(UtcDateTimeToJSON(At(2020, 1, 1, 10, 30, 5, 120)), u"2020-01-01T10:30:05.120Z");
  EXPECT_EQ(UtcDateTimeToJSON(At(2020, 1, 1, 10, 30, 5, 7)), u"2020-01-01T10:30:05.7Z");
  EXPECT_EQ(UtcDateTimeToJSON(At(33, 2, 3)), u"0033-02-03T00:00:00.0Z");
  // What is written reads back to the same value.
  for (const int ms : {0, 7, 120, 999}) {
    const TDateTime t = At(2020, 1, 1, 10, 30, 5, ms);
    EXPECT_EQ(JSONToDateTime(UtcDateTimeToJSON(t).View(), false), t);
  }
}

// Before 1899-12-30 the day counts toward the past and the time of day away from it; a
// date-time read from text must be put together as it is split when written, on either
// side of that day and on it, through every public way in and out.
TEST(DateTimeTextTest, RoundTripsBeforeOnAndAfterDayZero) {
  const char* const dates[] = {"0001-01-01", "1800-01-01", "1899-12-29", "1899-12-30",
                               "1899-12-31", "2020-02-29", "9999-12-31"};
  const struct {
    const char* read;     // as read: a three-digit millisecond field
    const char* written;  // as written: the millisecond without leading zeros
  } times[] = {{"00:00:00.000", "00:00:00.0"},
               {"06:00:00.000", "06:00:00.0"},
               {"18:00:00.000", "18:00:00.0"},
               {"23:59:59.999", "23:59:59.999"}};
  for (const char* date : dates) {
    for (const auto& time : times) {
      const std::string input = std::string(date) + "T" + time.read + "Z";
      const std::u16string expected =
          utf::Utf8ToUtf16(std::string(date) + "T" + time.written + "Z");
      SCOPED_TRACE(input);
      const std::u16string text = utf::Utf8ToUtf16(input);

      // The same text must survive the free functions, the object's string and UTC date-time
      // accessors, and the static TJsonBaseObject writer.
      EXPECT_EQ(UtcDateTimeToJSON(JSONToDateTime(text, false)).ToU16String(), expected);
      TJsonObject object;
      object.SetString(u"text", text);
      object.SetUtcDateTime(u"utc", object.GetUtcDateTime(u"text"));
      EXPECT_EQ(object.GetString(u"utc").ToU16String(), expected);
      EXPECT_EQ(TJsonBaseObject::UtcDateTimeToJSON(object.GetUtcDateTime(u"text")).ToU16String(),
                expected);
      // Local time moves a date of the first or the last day out of the calendar's range.
      if (date[0] == '0' || date[0] == '9') continue;
      TimeZoneScope zone(quillmere::testing::kZoneKolkata);
      object.SetDateTime(u"local", object.GetDateTime(u"text"));
      EXPECT_EQ(object.GetString(u"local").ToU16String(), expected);  // UseUtcTime: written as UTC
      EXPECT_EQ(DateTimeToJSON(JSONToDateTime(text, true), true).ToU16String(), expected);
    }
  }
}

// The offset is applied along the time line, so crossing midnight moves the date. 01:00 at +02:00
// on 1800-01-01 is 23:00 on the day before, and the same holds on each side of 1899-12-30.
TEST(DateTimeTextTest, ZoneOffsetsMoveAlongTheTimeLineAcrossDayZero) {
  const struct {
    const char16_t* text;
    const char16_t* utc;
  } rows[] = {
      {u"1800-01-01T06:00:00+02:00", u"1800-01-01T04:00:00.0Z"},
      {u"1800-01-01T06:00:00-02:00", u"1800-01-01T08:00:00.0Z"},
      {u"1800-01-01T01:00:00+02:00", u"1799-12-31T23:00:00.0Z"},
      {u"1899-12-30T01:00:00+02:00", u"1899-12-29T23:00:00.0Z"},
      {u"1899-12-29T23:00:00-02:00", u"1899-12-30T01:00:00.0Z"},
      {u"1899-12-31T00:30:00+01:00", u"1899-12-30T23:30:00.0Z"},
      {u"2020-01-01T00:30:00+01:00", u"2019-12-31T23:30:00.0Z"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(utf::Utf16ToUtf8(row.text));
    EXPECT_EQ(UtcDateTimeToJSON(JSONToDateTime(row.text, false)), row.utc);
  }
  // An offset that moves the instant out of the calendar's range.
  EXPECT_EQ(ConvertErrorOf([] { JSONToDateTime(u"0001-01-01T00:30:00+01:00", false); }),
            "Invalid argument to date encode");
  EXPECT_EQ(ConvertErrorOf([] { JSONToDateTime(u"9999-12-31T23:30:00-01:00", false); }),
            "Invalid argument to date encode");
}

struct LocalTextRow {
  const char* zone;
  TDateTime local;
  const char16_t* with_offset;  // UseUtcTime false
  const char16_t* as_utc;       // UseUtcTime true
};

// With UseUtcTime false, the local time is written with the zone's offset at that instant, or Z
// for UTC; with it true, the instant is written in UTC. In Kolkata, 10:30 at +05:30 is 05:00 UTC;
// New York uses -05:00 in January and -04:00 in July.
TEST(DateTimeTextTest, WritesLocalTimeWithTheZoneOffsetOrAsUtc) {
  const LocalTextRow rows[] = {
      {quillmere::testing::kZoneUtc, At(2020, 1, 1, 10, 30, 5, 7), u"2020-01-01T10:30:05.7Z",
       u"2020-01-01T10:30:05.7Z"},
      {quillmere::testing::kZoneNewYork, At(2020, 1, 1, 10, 30, 5, 7),
       u"2020-01-01T10:30:05.7-05:00", u"2020-01-01T15:30:05.7Z"},
      {quillmere::testing::kZoneNewYork, At(2020, 7, 1, 10, 30), u"2020-07-01T10:30:00.0-04:00",
       u"2020-07-01T14:30:00.0Z"},
      {quillmere::testing::kZoneKolkata, At(2020, 1, 1, 10, 30), u"2020-01-01T10:30:00.0+05:30",
       u"2020-01-01T05:00:00.0Z"},
      {quillmere::testing::kZoneAdelaide, At(2020, 1, 1, 10, 30), u"2020-01-01T10:30:00.0+10:30",
       u"2020-01-01T00:00:00.0Z"},
  };
  for (const LocalTextRow& row : rows) {
    SCOPED_TRACE(row.zone);
    TimeZoneScope zone(row.zone);
    EXPECT_EQ(TJsonBaseObject::DateTimeToJSON(row.local, false), row.with_offset);
    EXPECT_EQ(TJsonBaseObject::DateTimeToJSON(row.local, true), row.as_utc);
    // Both texts read back to the same local time.
    EXPECT_EQ(TJsonBaseObject::JSONToDateTime(row.with_offset, true), row.local);
    EXPECT_EQ(TJsonBaseObject::JSONToDateTime(row.as_utc, true), row.local);
  }
}

// 2:30 on that morning falls in the hour skipped when New York moves its clocks forward, so
// neither form can be written and ELocalTimeInvalid is raised.
TEST(DateTimeTextTest, ALocalTimeInsideADaylightSavingGapCannotBeWritten) {
  TimeZoneScope zone(quillmere::testing::kZoneNewYork);
  EXPECT_THROW(DateTimeToJSON(At(2020, 3, 8, 2, 30), true), ELocalTimeInvalid);
  EXPECT_THROW(DateTimeToJSON(At(2020, 3, 8, 2, 30), false), ELocalTimeInvalid);
}

// ---------------------------------------------------------------------------------------
// Variant type codes
// ---------------------------------------------------------------------------------------

TEST(VariantKindTest, MapsTypeCodesToKinds) {
  // Null maps to the object kind, like a JSON null. The 8-, 16- and 32-bit integer codes tested,
  // signed or unsigned, map to jdtInt; currency and single map to jdtFloat, both string codes to
  // jdtString, and the 64-bit codes to jdtLong and jdtULong.
  EXPECT_EQ(VariantKind(TVariant::Null()), jdtObject);
  EXPECT_EQ(VariantKind(TVariant::FromInt16(1)), jdtInt);
  EXPECT_EQ(VariantKind(TVariant::FromUInt32(1)), jdtInt);
  EXPECT_EQ(VariantKind(TVariant::FromInt8(1)), jdtInt);
  EXPECT_EQ(VariantKind(TVariant::FromCurrency(1.5)), jdtFloat);
  EXPECT_EQ(VariantKind(TVariant::FromSingle(1.5f)), jdtFloat);
  EXPECT_EQ(VariantKind(TVariant::FromDate(1.5)), jdtDateTime);
  EXPECT_EQ(VariantKind(TVariant::FromString(u"x", varOleStr)), jdtString);
  EXPECT_EQ(VariantKind(TVariant::FromString(u"x", varString)), jdtString);
  EXPECT_EQ(VariantKind(TVariant::FromBool(true)), jdtBool);
  EXPECT_EQ(VariantKind(TVariant::FromInt64(1)), jdtLong);
  EXPECT_EQ(VariantKind(TVariant::FromUInt64(1)), jdtULong);
}

// The message gives the whole type code with its flag bits, so a by-reference integer is reported
// as 16387 rather than as its base type.
TEST(VariantKindTest, UnsupportedCodesRaiseWithTheFullCode) {
  const struct {
    TVariant value;
    const char* message;
  } rows[] = {
      {TVariant(), "VarType 0 is not supported"},
      {TVariant::WithTypeCode(varDispatch), "VarType 9 is not supported"},
      {TVariant::WithTypeCode(varByRef | varInteger), "VarType 16387 is not supported"},
      {TVariant::FromArray(0, {}), "VarType 8204 is not supported"},
  };
  for (const auto& row : rows) {
    try {
      VariantKind(row.value);
      ADD_FAILURE() << "no error for " << row.message;
    } catch (const EJsonCastException& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
  }
}

}  // namespace
}  // namespace quillmere::json
