/*
 * Tests the mapping between registered TObject classes and TJsonObject. FromSimpleObject replaces
 * the members with one per stored registered property, and ToSimpleObject writes members back into
 * properties by name. TPerson registers five properties, and TAllKinds adds one of each other
 * supported kind after TPerson's, while TUnregistered registers none. Member and Members render
 * members as "name:Kind=text", so a whole conversion can be compared as one string. Cases cover
 * order and lowercased names, the stored predicate, variants in both directions, exact and
 * case-ignoring lookup, conversion errors and a full round trip.
 */
#include "model/json_mapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/json_array.h"
#include "model/json_errors.h"
#include "model/json_object.h"
#include "platform/utf.h"
#include "platform/variant.h"

namespace quillmere::json {
namespace {

// Properties are written in their registration order, Name to Nick; the tests show Nick is skipped
// in both directions while it is empty, through HasNick.
class TPerson : public TObject {
 public:
  std::u16string Name;
  std::int32_t Age = 0;
  bool Active = false;
  TDateTime Born;
  std::u16string Nick;
  bool HasNick() const { return !Nick.empty(); }

  const TClassInfo* ClassInfo() const noexcept override { return &Info(); }
  static const TClassInfo& Info() {
    // The class info is built once, on the first call, and ClassInfo returns it so the mapping
    // reaches the properties through a TObject pointer.
    static const TClassInfo info = TClassRegistration<TPerson>(u"TPerson")
                                       .Property(u"Name", &TPerson::Name)
                                       .Property(u"Age", &TPerson::Age)
                                       .Property(u"Active", &TPerson::Active)
                                       .Property(u"Born", &TPerson::Born)
                                       .Property(u"Nick", &TPerson::Nick)
                                       .Stored(&TPerson::HasNick);
    return info;
  }
};

enum class TLevel : std::int16_t { lvLow, lvMid, lvHigh };

// TAllKinds registers TPerson::Info() as its base, so its members follow TPerson's; its defaults
// give the texts checked in EveryKindOfProperty.
class TAllKinds : public TPerson {
 public:
  char Letter = 'A';
  char16_t Wide = u'\u00E9';
  std::uint32_t Big = 4000000000u;
  TLevel Level = TLevel::lvHigh;
  double Ratio = 0.25;
  std::int64_t Long = -5;
  std::uint64_t Huge = 18446744073709551615ull;
  std::uint8_t Style = 0b011;
  TVariant Any = TVariant::FromInt32(9);
  std::string Utf8 = "\xC3\xA4";
  std::vector<int> List;
  std::u16string Unicode;

  const TClassInfo* ClassInfo() const noexcept override { return &Info(); }
  static const TClassInfo& Info() {
    static const TClassInfo info =
        TClassRegistration<TAllKinds>(u"TAllKinds", TPerson::Info())
            .Property(u"Letter", &TAllKinds::Letter)
            .Property(u"Wide", &TAllKinds::Wide)
            .Property(u"Big", &TAllKinds::Big)
            .Property(u"Level", &TAllKinds::Level)
            .Property(u"Ratio", &TAllKinds::Ratio)
            .Property(u"Long", &TAllKinds::Long)
            .Property(u"Huge", &TAllKinds::Huge)
            .Set(u"Style", &TAllKinds::Style, {u"fsBold", u"fsItalic", u"fsUnderline"})
            .Property(u"Any", &TAllKinds::Any)
            .Property(u"Utf8", &TAllKinds::Utf8)
            .Property(u"List", &TAllKinds::List)
            .Property(u"\u00C4rger", &TAllKinds::Unicode);
    return info;
  }
};

// TUnregistered overrides only ClassName, so no type information is found and both mapping
// directions raise EJsonException for it.
class TUnregistered : public TObject {
 public:
  std::u16string ClassName() const override { return u"TUnregistered"; }
};

// "name:Kind=text" of member i; a date-time shows its day count (its text depends on the
// local time zone).
std::string Member(TJsonObject& json, std::int32_t i) {
  const TJsonDataValue& cell = *json.GetItem(i);
  std::string text = cell.IsNull() ? std::string("null") : cell.ReadString().ToUtf8();
  if (cell.FTyp == jdtDateTime) text = std::to_string(cell.FloatValue());
  // KindNames, indexed by the cell's kind, gives the label between ':' and '=', such as "Long" for
  // jdtLong.
  return utf::Utf16ToUtf8(json.NameView(i)) + ":" + utf::Utf16ToUtf8(KindNames[cell.FTyp]) + "=" +
         text;
}

std::string Members(TJsonObject& json) {
  std::string text;
  for (std::int32_t i = 0; i < json.Count(); ++i) text += (i > 0 ? "," : "") + Member(json, i);
  return text;
}

constexpr double kBorn = 36526.5;  // 2000-01-01 12:00

TPerson SamplePerson() {
  TPerson person;
  person.Name = u"Ann";
  person.Age = 42;
  person.Active = true;
  person.Born = TDateTime(kBorn);
  return person;
}

TEST(FromSimpleObjectTest, AppendsOneMemberPerStoredPropertyInListOrder) {
  TPerson person = SamplePerson();
  TJsonObject json;
  // The old member is gone afterwards (Count is 4), so FromSimpleObject clears the object before
  // appending.
  json.SetInt(u"old", 1);
  json.FromSimpleObject(&person, false);
  ASSERT_EQ(json.Count(), 4);  // Nick is not stored while empty
  const char16_t* names[] = {u"Name", u"Age", u"Active", u"Born"};
  // Age is an int32 property yet is written as jdtLong.
  const TJsonDataType kinds[] = {jdtString, jdtLong, jdtBool, jdtDateTime};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(json.NameView(i), names[i]);
    EXPECT_EQ(json.GetItem(i)->FTyp, kinds[i]);
  }
  EXPECT_EQ(json.GetString(u"Name"), u"Ann");
  EXPECT_EQ(json.GetLong(u"Age"), 42);
  EXPECT_TRUE(json.GetBool(u"Active"));
  EXPECT_EQ(json.GetItem(3)->FloatValue(), kBorn);

  // Calling again with true replaces the members under lowercased names; once Nick is non-empty it
  // is stored, giving a fifth member.
  json.FromSimpleObject(&person, true);
  EXPECT_EQ(json.NameView(0), u"name");
  EXPECT_EQ(json.NameView(1), u"age");
  EXPECT_EQ(json.NameView(2), u"active");
  EXPECT_EQ(json.NameView(3), u"born");
  person.Nick = u"A";
  json.FromSimpleObject(&person, true);
  EXPECT_EQ(json.Count(), 5);
  EXPECT_EQ(json.NameView(4), u"nick");
}

TEST(FromSimpleObjectTest, EveryKindOfProperty) {
  TAllKinds object;
  TJsonObject json;
  json.FromSimpleObject(&object, true);
  // Every integer-like property becomes Long: Letter 'A' is 65, Wide is 233, the enum value lvHigh
  // is its ordinal 2, and Huge, with all 64 bits set, is -1. The set becomes its comma-separated
  // names, the variant keeps Integer, the narrow string becomes a String, and List does not
  // appear.
  EXPECT_EQ(Members(json),
            "name:String=,age:Long=0,active:Bool=false,born:DateTime=0.000000,"
            "letter:Long=65,wide:Long=233,big:Long=4000000000,level:Long=2,ratio:Float=0.25,"
            "long:Long=-5,huge:Long=-1,style:String=fsBold,fsItalic,any:Integer=9,"
            "utf8:String=\xC3\xA4,\xC3\xA4rger:String=");
}

TEST(FromSimpleObjectTest, NoneEmptiesTheObjectAndAnUnregisteredClassRaisesAfterClearing) {
  TJsonObject json;
  json.SetInt(u"a", 1);
  // A null object only empties the members.
  json.FromSimpleObject(nullptr, false);
  EXPECT_EQ(json.Count(), 0);

  json.SetInt(u"a", 1);
  TUnregistered object;
  // Both name modes raise the same message, and the members are already cleared when it is raised.
  for (bool lower : {false, true}) {
    try {
      json.FromSimpleObject(&object, lower);
      FAIL();
    } catch (const EJsonException& e) {
      EXPECT_STREQ(e.what(),
                   "Class \"TUnregistered\" doesn't have type information. Its properties are "
                   "not registered for reflection");
    }
    EXPECT_EQ(json.Count(), 0);
  }
  TJsonObject target;
  // ToSimpleObject also raises for the unregistered class, but with a null target it does nothing.
  EXPECT_THROW(target.ToSimpleObject(&object, true), EJsonException);
  EXPECT_NO_THROW(target.ToSimpleObject(nullptr, true));
}

TEST(FromSimpleObjectTest, VariantsByTypeCode) {
  const struct {
    TVariant value;
    const char* member;
  } rows[] = {
      {TVariant(), "Any:Object=null"},
      {TVariant::Null(), "Any:Object=null"},
      {TVariant::FromInt16(-2), "Any:Integer=-2"},
      {TVariant::FromInt32(7), "Any:Integer=7"},
      {TVariant::FromInt8(-8), "Any:Integer=-8"},
      {TVariant::FromUInt8(200), "Any:Integer=200"},
      {TVariant::FromUInt16(60000), "Any:Integer=60000"},
      {TVariant::FromSingle(0.5f), "Any:Float=0.5"},
      {TVariant::FromDouble(1.75), "Any:Float=1.75"},
      {TVariant::FromCurrency(2.5), "Any:Float=2.5"},
      {TVariant::FromBool(true), "Any:Bool=true"},
      {TVariant::FromUInt32(4000000000u), "Any:Long=4000000000"},
      {TVariant::FromInt64(-9000000000), "Any:Long=-9000000000"},
      {TVariant::FromUInt64(18446744073709551615ull), "Any:String=18446744073709551615"},
      {TVariant::FromString(u"x"), "Any:String=x"},
  };
  for (const auto& row : rows) {
    TAllKinds object;
    object.Any = row.value;
    TJsonObject json;
    json.FromSimpleObject(&object, false);
    EXPECT_EQ(Member(json, json.IndexOf(u"Any")), row.member);
  }
  // A date variant becomes its text.
  TAllKinds object;
  // A date variant is not written as a date-time but as the variant's own string form, which is
  // compared instead of spelled out.
  object.Any = TVariant::FromDate(kBorn);
  TJsonObject json;
  json.FromSimpleObject(&object, false);
  EXPECT_EQ(json.GetType(u"Any"), jdtString);
  EXPECT_EQ(json.GetString(u"Any").ToU16String(), object.Any.ToString());
}

TEST(ToSimpleObjectTest, SetsPropertiesFromMembersOfTheirName) {
  TPerson person = SamplePerson();
  TJsonObject json;
  json.FromSimpleObject(&person, false);
  TPerson copy;
  // "Other" matches no property and is skipped without error; Nick stays empty because it is not
  // stored while empty.
  json.SetString(u"Other", u"ignored");
  json.ToSimpleObject(&copy, true);
  EXPECT_EQ(copy.Name, u"Ann");
  EXPECT_EQ(copy.Age, 42);
  EXPECT_TRUE(copy.Active);
  EXPECT_EQ(copy.Born, TDateTime(kBorn));
  EXPECT_EQ(copy.Nick, u"");
}

TEST(ToSimpleObjectTest, CaseInsensitiveMatchingIsUnicodeAware) {
  TJsonObject json;
  // These members differ from the property names only by case. With exact matching (true) none
  // matches, so Name keeps "kept". Ignoring case, Name takes the first match, "lower", and the
  // non-ASCII property is matched across upper and lower case.
  json.SetString(u"name", u"lower");
  json.SetString(u"NAME", u"upper");
  json.SetString(u"\u00E4RGER", u"umlaut");
  TAllKinds object;
  object.Name = u"kept";
  json.ToSimpleObject(&object, true);
  EXPECT_EQ(object.Name, u"kept");
  EXPECT_EQ(object.Unicode, u"");
  json.ToSimpleObject(&object, false);
  EXPECT_EQ(object.Name, u"lower");  // the first member that matches
  EXPECT_EQ(object.Unicode, u"umlaut");
}

TEST(ToSimpleObjectTest, AMemberOfAPropertyThatIsNotStoredIsNotRead) {
  TJsonObject json;
  json.SetString(u"Nick", u"N");
  TPerson person;
  // The stored predicate is checked on the target object: while its Nick is empty the member is
  // ignored, and once Nick is "x" the member is read.
  json.ToSimpleObject(&person, true);
  EXPECT_EQ(person.Nick, u"");
  person.Nick = u"x";
  json.ToSimpleObject(&person, true);
  EXPECT_EQ(person.Nick, u"N");
}

TEST(ToSimpleObjectTest, ConversionsAndTheirErrors) {
  TPerson person;
  TJsonObject json;
  // A string member is converted for an integer property, here "42" to 42.
  json.SetString(u"Age", u"42");
  json.ToSimpleObject(&person, true);
  EXPECT_EQ(person.Age, 42);

  json.SetString(u"Name", u"set before the error");
  // "4x" fails the float parse, and the message calls it a floating point value. Name, earlier in
  // the property order, has already been set; Active, after Age, has not.
  json.SetString(u"Age", u"4x");
  json.SetBool(u"Active", true);
  try {
    json.ToSimpleObject(&person, true);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'4x' is not a valid floating point value");
  }
  EXPECT_EQ(person.Name, u"set before the error");  // the work done so far stays
  EXPECT_FALSE(person.Active);

  // person is a TPerson, which has no List property, so only the Age array raises, naming the
  // property's integer kind.
  json.GetArray(u"List");
  json.Remove(u"Age");
  json.GetArray(u"Age");
  try {
    json.ToSimpleObject(&person, true);
    FAIL();
  } catch (const EJsonCastException& e) {
    EXPECT_STREQ(e.what(), "Cannot cast Array into Integer");
  }
}

TEST(ToSimpleObjectTest, EveryKindRoundTrips) {
  TAllKinds source;
  source.Name = u"n";
  source.Letter = '\xE9';
  source.Wide = u'\u20AC';
  source.Level = TLevel::lvMid;
  source.Ratio = -1.5;
  source.Long = -9000000000;
  source.Style = 0b101;
  source.Any = TVariant::FromString(u"text");
  source.Utf8 = "\xE2\x82\xAC";
  source.Unicode = u"u";
  TJsonObject json;
  json.FromSimpleObject(&source, false);
  TAllKinds target;
  // The target's defaults for Big, Huge and Style are zeroed, so the checks below can only pass
  // with values read from the JSON.
  target.Big = 0;
  target.Huge = 0;
  target.Style = 0;
  json.ToSimpleObject(&target, true);
  EXPECT_EQ(target.Name, u"n");
  // Letter and Wide come back from their Long members, Huge from its -1, Style from its name list,
  // and Any from a string member as varUString.
  EXPECT_EQ(target.Letter, '\xE9');
  EXPECT_EQ(target.Wide, u'\u20AC');
  EXPECT_EQ(target.Big, 4000000000u);
  EXPECT_EQ(target.Level, TLevel::lvMid);
  EXPECT_EQ(target.Ratio, -1.5);
  EXPECT_EQ(target.Long, -9000000000);
  EXPECT_EQ(target.Huge, 18446744073709551615ull);
  EXPECT_EQ(target.Style, 0b101);
  EXPECT_EQ(target.Any.VarType(), varUString);
  EXPECT_EQ(target.Any.ToString(), u"text");
  EXPECT_EQ(target.Utf8, "\xE2\x82\xAC");
  EXPECT_EQ(target.Unicode, u"u");

  // An unknown set name raises EPropertyError.
  json.SetString(u"Style", u"fsBogus");
  EXPECT_THROW(json.ToSimpleObject(&target, true), EPropertyError);
}

TEST(ToSimpleObjectTest, VariantsByTheKindOfTheMemberOfExactlyTheName) {
  auto json = std::make_unique<TJsonObject>();
  // Each row copies one member kind into "Any" and gives the resulting variant type and text:
  // arrays, objects and null all become varNull, the uint64 member stays unsigned, and a bool
  // reads as "True".
  const struct {
    const char16_t* member;
    TVarType code;
    const char* text;
  } rows[] = {
      {u"int", varInteger, "5"},
      {u"long", varInt64, "-9000000000"},
      {u"ulong", varUInt64, "18446744073709551615"},
      {u"float", varDouble, "0.5"},
      {u"bool", varBoolean, "True"},
      {u"array", varNull, ""},
      {u"object", varNull, ""},
      {u"null", varNull, ""},
      {u"string", varUString, "s"},
  };
  json->SetInt(u"int", 5);
  json->SetLong(u"long", -9000000000);
  json->SetULong(u"ulong", 18446744073709551615ull);
  json->SetFloat(u"float", 0.5);
  json->SetBool(u"bool", true);
  json->GetArray(u"array");
  json->GetObject(u"object");
  json->SetValue(u"null", nullptr);
  json->SetString(u"string", u"s");
  for (const auto& row : rows) {
    SCOPED_TRACE(utf::Utf16ToUtf8(row.member));
    TJsonObject one;
    // Storing the referred member copies it into one under the exact property name, which selects
    // conversion by the member's kind.
    one.SetValue(u"Any", json->GetValue(row.member));
    TAllKinds object;
    one.ToSimpleObject(&object, true);
    EXPECT_EQ(object.Any.VarType(), row.code);
    EXPECT_EQ(utf::Utf16ToUtf8(object.Any.ToString()), row.text);
  }
  // Date-times: a local one as is, a UTC one as its UTC value (not converted).
  TJsonObject dates;
  dates.SetDateTime(u"Any", TDateTime(kBorn));
  TAllKinds object;
  dates.ToSimpleObject(&object, true);
  EXPECT_EQ(object.Any.VarType(), varDate);
  EXPECT_EQ(object.Any.ToDouble(), kBorn);
  // The UTC member holds kBorn + 1, and the variant gets that same number back.
  dates.SetUtcDateTime(u"Any", TDateTime(kBorn + 1));
  dates.ToSimpleObject(&object, true);
  EXPECT_EQ(object.Any.VarType(), varDate);
  EXPECT_EQ(object.Any.ToDouble(), kBorn + 1);
  // Found only ignoring case: the member's text, whatever its kind.
  TJsonObject other;
  other.SetInt(u"any", 3);
  // With case ignored and "any" differing in case, the member's kind is not used, so Any gets its
  // text "3" as a string.
  other.ToSimpleObject(&object, false);
  EXPECT_EQ(object.Any.VarType(), varUString);
  EXPECT_EQ(object.Any.ToString(), u"3");
}

}  // namespace
}  // namespace quillmere::json
