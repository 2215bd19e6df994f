/*
 * Exercises the reflection registry with two registered test classes. TBase registers Name and
 * Count, with a stored predicate on Count. TDerived chains onto TBase's info, redeclares Count
 * with a 64-bit field, and adds an enumeration, a set, a getter/setter pair and a UTF-8 string,
 * which is marked not stored. The tests read the merged property list and write and read values
 * through the property objects. They also check stored predicates, round-trip set text, and check
 * what ClassInfo and ClassName give for classes without their own registration.
 */
#include "platform/reflection.h"
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere {
namespace {

// Three values, so the ordinal 2 written in the accessor test maps to clBlue.
enum class TColor : std::uint8_t { clRed, clGreen, clBlue };

class TBase : public TObject {
 public:
  std::u16string Name;
  std::int32_t Count = 0;
  // Stored predicate for TBase's Count: the property counts as stored only while Count is
  // non-zero, as StoredPredicates checks.
  bool HasCount() const { return Count != 0; }

  const TClassInfo* ClassInfo() const noexcept override { return &Info(); }
  static const TClassInfo& Info() {
    // The function-local static builds the registration once, on first call; Stored attaches to
    // the property registered just before it, here Count.
    static const TClassInfo info = TClassRegistration<TBase>(u"TBase")
                                       .Property(u"Name", &TBase::Name)
                                       .Property(u"Count", &TBase::Count)
                                       .Stored(&TBase::HasCount);
    return info;
  }
};

class TDerived : public TBase {
 public:
  double Ratio = 0;
  std::int64_t Count64 = 0;
  TColor Color = TColor::clRed;
  std::uint8_t Options = 0;
  std::vector<int> Items;  // not a mappable kind
  std::string Utf8;

  std::u16string GetTitle() const { return title_; }
  // The setter wraps the value in angle brackets, so a test can tell that a write went through the
  // setter and not straight to a field.
  void SetTitle(const std::u16string& value) { title_ = u"<" + value + u">"; }

  const TClassInfo* ClassInfo() const noexcept override { return &Info(); }
  static const TClassInfo& Info() {
    // Passing TBase::Info() puts the base's properties first, giving the merged order Name, Count,
    // Ratio, Color, Options, Items, Title, Utf8, which is the indices 0 to 7 used below; the final
    // Stored(false) applies to Utf8 only.
    static const TClassInfo info =
        TClassRegistration<TDerived>(u"TDerived", TBase::Info())
            .Property(u"Ratio", &TDerived::Ratio)
            .Property(u"Count", &TDerived::Count64)  // redeclared: first position, new type
            .Property(u"Color", &TDerived::Color)
            .Set(u"Options", &TDerived::Options, {u"soBold", u"soItalic", u"soUnderline"})
            .Property(u"Items", &TDerived::Items)
            .Property(u"Title", &TDerived::GetTitle, &TDerived::SetTitle)
            .Property(u"Utf8", &TDerived::Utf8)
            .Stored(false);
    return info;
  }

 private:
  std::u16string title_;
};

// Inherits TBase's registration.
class TUnregisteredDerived : public TBase {};

class TPlain : public TObject {};

TEST(ReflectionTest, BasePropertiesComeFirstAndARedeclaredOneIsListedOnce) {
  const auto& properties = TDerived::Info().Properties();
  std::vector<std::u16string> names;
  std::vector<TPropertyKind> kinds;
  for (const auto& p : properties) {
    names.push_back(p.Name());
    kinds.push_back(p.Kind());
  }
  // Count keeps the base's slot but takes pkInt64 from Count64; Items, a vector, is pkOther, and
  // Title is a string through its accessor pair.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Name", u"Count", u"Ratio", u"Color", u"Options",
                                                u"Items", u"Title", u"Utf8"}));
  EXPECT_EQ(kinds, (std::vector<TPropertyKind>{pkString, pkInt64, pkFloat, pkEnumeration, pkSet,
                                               pkOther, pkString, pkString}));
  EXPECT_EQ(TDerived::Info().ClassName(), u"TDerived");
}

TEST(ReflectionTest, KindsFollowTheCppType) {
  static_assert(detail::KindOf<bool>() == pkBoolean);
  static_assert(detail::KindOf<char>() == pkChar);
  static_assert(detail::KindOf<char16_t>() == pkWideChar);
  static_assert(detail::KindOf<std::int8_t>() == pkInteger);
  static_assert(detail::KindOf<std::uint32_t>() == pkInteger);
  static_assert(detail::KindOf<std::int64_t>() == pkInt64);
  static_assert(detail::KindOf<std::uint64_t>() == pkInt64);
  static_assert(detail::KindOf<TColor>() == pkEnumeration);
  static_assert(detail::KindOf<TDateTime>() == pkDateTime);
  static_assert(detail::KindOf<float>() == pkFloat);
  static_assert(detail::KindOf<std::u16string>() == pkString);
  static_assert(detail::KindOf<std::string>() == pkString);
  static_assert(detail::KindOf<TVariant>() == pkVariant);
  static_assert(detail::KindOf<TObject*>() == pkOther);
  SUCCEED();
}

TEST(ReflectionTest, AccessorsReadAndWriteThroughTheBaseAndTheDerivedClass) {
  TDerived object;
  const auto& p = TDerived::Info().Properties();
  p[0].SetString(object, u"n");
  EXPECT_EQ(object.Name, u"n");
  p[1].SetOrdinal(object, -5);
  EXPECT_EQ(object.Count64, -5);
  // The base field stays 0 because the redeclared property writes Count64.
  EXPECT_EQ(object.Count, 0);
  p[2].SetFloat(object, 0.5);
  EXPECT_EQ(p[2].GetFloat(object), 0.5);
  p[3].SetOrdinal(object, 2);
  EXPECT_EQ(object.Color, TColor::clBlue);
  EXPECT_EQ(p[3].GetOrdinal(object), 2);
  p[6].SetString(object, u"t");
  EXPECT_EQ(p[6].GetString(object), u"<t>");
  p[7].SetString(object, u"\u00E9");
  // The UTF-16 é is stored as its two UTF-8 bytes and converted back to UTF-16 when read.
  EXPECT_EQ(object.Utf8, "\xC3\xA9");
  EXPECT_EQ(p[7].GetString(object), u"\u00E9");
  // Ordinals are stored modulo the member's width.
  TBase::Info().Properties()[1].SetOrdinal(object, 0x1'0000'0007);
  EXPECT_EQ(object.Count, 7);
  // Accessors of another kind.
  try {
    p[0].GetOrdinal(object);
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_STREQ(e.what(), "Property \"Name\" is not of that kind");
  }
  // Count is an ordinal property and Items is pkOther, so each refuses an accessor of another
  // kind.
  EXPECT_THROW(p[1].GetString(object), EPropertyError);
  EXPECT_THROW(p[5].GetOrdinal(object), EPropertyError);
}

TEST(ReflectionTest, StoredPredicates) {
  TDerived object;
  const auto& p = TDerived::Info().Properties();
  EXPECT_TRUE(p[0].IsStored(object));
  EXPECT_FALSE(p[7].IsStored(object));
  // The redeclared Count dropped the base's predicate.
  EXPECT_TRUE(p[1].IsStored(object));
  const auto& base = TBase::Info().Properties()[1];
  // Through TBase's info, HasCount still decides, so the result follows object.Count: false at 0,
  // true at 1.
  EXPECT_FALSE(base.IsStored(object));
  object.Count = 1;
  EXPECT_TRUE(base.IsStored(object));
}

TEST(ReflectionTest, SetsAsText) {
  TDerived object;
  const TPropertyInfo& options = TDerived::Info().Properties()[4];
  object.Options = 0b101;
  // Bit 0 is soBold, bit 1 soItalic and bit 2 soUnderline, so 0b101 gives the first and third
  // names joined by a comma.
  EXPECT_EQ(options.GetSetText(object), u"soBold,soUnderline");
  object.Options = 0b11111000;  // bits without a name are left out
  EXPECT_EQ(options.GetSetText(object), u"");

  const struct {
    std::u16string_view text;
    std::uint8_t bits;
  } good[] = {{u"", 0},
              {u"[]", 0},
              {u"soItalic", 0b010},
              {u" [ soBold , SOUNDERLINE ] ", 0b101},
              {u"soBold,soBold", 0b001}};
  for (const auto& row : good) {
    object.Options = 0xFF;
    options.SetSetText(object, row.text);
    EXPECT_EQ(object.Options, row.bits);
  }
  const struct {
    std::u16string_view text;
    const char* message;
  } bad[] = {{u"soBold,soStrike", "Invalid set element \"soStrike\""},
             {u"soBold,,soItalic", "Invalid set element \"\""},
             {u"soBold,", "Invalid set element \"\""},
             {u"[soBold", "Invalid set element \"[soBold\""}};
  for (const auto& row : bad) {
    object.Options = 0b010;
    try {
      options.SetSetText(object, row.text);
      ADD_FAILURE() << row.message;
    } catch (const EPropertyError& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
    // After an error the field still holds 0b010, so a bad element leaves the stored bits as they
    // were.
    EXPECT_EQ(object.Options, 0b010);
  }
}

TEST(ReflectionTest, ClassInfoAndClassName) {
  TUnregisteredDerived inherited;
  EXPECT_EQ(inherited.ClassInfo(), &TBase::Info());
  EXPECT_EQ(inherited.ClassName(), u"TBase");
  TPlain plain;
  EXPECT_EQ(plain.ClassInfo(), nullptr);
  // Without a registration, ClassName falls back to the qualified C++ type name.
  EXPECT_EQ(plain.ClassName(), u"quillmere::(anonymous namespace)::TPlain");
  // The logger's objects share the one root: a string list is a TObject here too.
  const TStringList list;
  const TObject& object = list;
  EXPECT_EQ(object.ClassInfo(), nullptr);
  EXPECT_EQ(object.ClassName(), u"quillmere::TStringList");
}

}  // namespace
}  // namespace quillmere
