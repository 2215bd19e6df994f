/*
 * Tests that TVariant reports its type codes, converts between kinds, writes text, raises
 * EConvertError or EInvalidCast on conversions it refuses, and copies arrays with their elements.
 * Each test builds a value through one of the static factories and checks what a single accessor
 * returns or throws.
 */
#include "platform/variant.h"

#include <gtest/gtest.h>

#include "platform/exception.h"

namespace quillmere {
namespace {

TEST(TVariant, CarriesTypeCodes) {
  EXPECT_EQ(TVariant().VarType(), varEmpty);
  EXPECT_EQ(TVariant::Null().VarType(), varNull);
  EXPECT_EQ(TVariant::FromUInt32(7).VarType(), varLongWord);
  EXPECT_EQ(TVariant::FromString(u"x").VarType(), varUString);
  EXPECT_EQ(TVariant::FromString(u"x", varOleStr).VarType(), varOleStr);
  // The first argument is the low bound (see the copy test below); the type code combines varArray
  // with varVariant.
  EXPECT_EQ(TVariant::FromArray(1, {}).VarType(), varArray | varVariant);
  EXPECT_EQ(TVariant::WithTypeCode(varByRef | varInteger).VarType(), varByRef | varInteger);
}

TEST(TVariant, ConvertsBetweenKinds) {
  // The 32-bit pattern is kept rather than range-checked, so the largest unsigned value reads as
  // -1 instead of raising.
  EXPECT_EQ(TVariant::FromUInt32(0xFFFFFFFFu).ToInt32(), -1);
  EXPECT_EQ(TVariant::FromDouble(2.5).ToInt32(), 2);  // half to even
  // 3.5 rounds up to 4 under the same half-to-even rule, so 2.5 giving 2 is not plain truncation.
  EXPECT_EQ(TVariant::FromDouble(3.5).ToInt64(), 4);
  EXPECT_EQ(TVariant::FromString(u" 42 ").ToInt32(), 42);
  EXPECT_EQ(TVariant::FromString(u"2.5").ToDouble(), 2.5);
  EXPECT_EQ(TVariant::FromUInt64(18446744073709551615ull).ToUInt64(), 18446744073709551615ull);
  // Currency keeps four decimal places: 1.23456 rounds to 1.2346.
  EXPECT_EQ(TVariant::FromCurrency(1.23456).ToDouble(), 1.2346);
  EXPECT_TRUE(TVariant::FromString(u"TRUE").ToBool());
  EXPECT_FALSE(TVariant::FromInt32(0).ToBool());
  // Empty converts to 0, while Null raises EInvalidCast below.
  EXPECT_EQ(TVariant().ToInt32(), 0);
}

TEST(TVariant, WritesText) {
  EXPECT_EQ(TVariant::FromInt64(-5).ToString(), u"-5");
  EXPECT_EQ(TVariant::FromDouble(0.00001).ToString(), u"1E-5");
  EXPECT_EQ(TVariant::FromBool(true).ToString(), u"True");
  EXPECT_EQ(TVariant::FromDate(0).ToString(), u"1899-12-30");
  // 45292 days after day 0 plus half a day gives noon; the time part appears only when the
  // fraction is not zero.
  EXPECT_EQ(TVariant::FromDate(45292.5).ToString(), u"2024-01-01 12:00:00");
  EXPECT_EQ(TVariant::Null().ToString(), u"");
}

TEST(TVariant, RaisesOnBadConversions) {
  EXPECT_THROW(TVariant::FromString(u"abc").ToDouble(), EConvertError);
  try {
    TVariant::FromString(u"abc").ToDouble();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid floating point value");
  }
  EXPECT_THROW(TVariant::FromDouble(3e9).ToInt32(), EInvalidCast);
  EXPECT_THROW(TVariant::FromDouble(1e300).ToInt64(), EInvalidCast);
  EXPECT_THROW(TVariant::Null().ToInt32(), EInvalidCast);
  EXPECT_THROW(TVariant::FromArray(0, {TVariant()}).ToString(), EInvalidCast);
}

TEST(TVariant, HoldsArraysByValue) {
  const TVariant array = TVariant::FromArray(1, {TVariant::FromString(u"x"), TVariant()});
  const TVariant copy = array;
  ASSERT_TRUE(copy.IsArray());
  EXPECT_EQ(copy.Array().LowBound, 1);
  ASSERT_EQ(copy.Array().Elements.size(), 2u);
  EXPECT_EQ(copy.Array().Elements[0].ToString(), u"x");
  // A value that is not an array gives an empty element list rather than raising.
  EXPECT_TRUE(TVariant::FromInt32(1).Array().Elements.empty());
}

}  // namespace
}  // namespace quillmere
