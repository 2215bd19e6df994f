/*
 * Checks the texts the logger builds from values. These cover floats with a given or locale
 * separator, variants, string arrays, string lists, data tables and in-memory tables, and records
 * described field by field through TRecordTypeInfo. RowsTable plays a table that is not a
 * TMemTable, and Sample with ColorInfo and InnerInfo covers the field kinds. The record tests also
 * cover readers that throw, null addresses and deep nesting.
 */
#include "log/log_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include "log/log_test_support.h"
#include "platform/data_table.h"
#include "platform/exception.h"
#include "platform/string_list.h"
#include "support/comma_locale.h"

namespace quillmere::log {
namespace {

// ---- Numbers, booleans, variants, arrays ----

TEST(FloatText, FifteenDigitsWithTheGivenSeparator) {
  EXPECT_EQ(FloatText(2.5, u'.'), u"2.5");
  EXPECT_EQ(FloatText(2.5, u','), u"2,5");
  // Fifteen significant digits: 1/3 shows fifteen threes after "0.".
  EXPECT_EQ(FloatText(1.0 / 3.0, u'.'), u"0.333333333333333");
  EXPECT_EQ(FloatText(100.0, u','), u"100");
  // A large value takes exponent form with a capital E.
  EXPECT_EQ(FloatText(1e20, u'.'), u"1E20");
}

TEST(FloatText, NotANumberAndInfinitiesAsInJsonText) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char16_t* text;
  } rows[] = {
      {std::numeric_limits<double>::quiet_NaN(), u"NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), u"NaN"},
      {std::numeric_limits<double>::signaling_NaN(), u"NaN"},
      {kInfinity, u"Infinity"},
      {-kInfinity, u"-Infinity"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(utf::Utf16ToUtf8(row.text));
    EXPECT_EQ(FloatText(row.value, u'.'), row.text);
    EXPECT_EQ(FloatText(row.value, u','), row.text);
    EXPECT_EQ(FloatText(row.value), row.text);
  }
}

using quillmere::testing::CommaLocale;

TEST(FloatText, FollowsTheLocaleDecimalSeparator) {
  EXPECT_EQ(LocaleDecimalSeparator(), u'.');  // the C locale of a test program
  EXPECT_EQ(FloatText(2.5), u"2.5");
  {
    // Sets a decimal-comma locale for this block only; the check after the block expects the
    // earlier separator back.
    CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma could be set";
    EXPECT_EQ(LocaleDecimalSeparator(), u',');
    EXPECT_EQ(FloatText(2.5), u"2,5");
  }
  EXPECT_EQ(FloatText(2.5), u"2.5");
}

TEST(VariantText, ArraysAndStringsOnly) {
  // Each element is shown as "[index]=>text" and a tab, with indexes counting up from the array's
  // lower bound, here 1.
  EXPECT_EQ(
      VariantText(TVariant::FromArray(1, {TVariant::FromString(u"x"), TVariant::FromString(u"y")})),
      u"[1]=>x\t[2]=>y\t");
  // A lower bound of -1 gives indexes -1 and 0; inside an array an integer prints as text and an
  // empty variant as nothing, though each alone gives no text.
  EXPECT_EQ(VariantText(TVariant::FromArray(-1, {TVariant::FromInt32(7), TVariant()})),
            u"[-1]=>7\t[0]=>\t");
  EXPECT_EQ(VariantText(TVariant::FromArray(0, {})), u"");
  EXPECT_EQ(VariantText(TVariant::FromString(u"text", varOleStr)), u"text");
  EXPECT_EQ(VariantText(TVariant::FromInt32(5)), std::nullopt);
  EXPECT_EQ(VariantText(TVariant()), std::nullopt);
  EXPECT_EQ(VariantText(TVariant::Null()), std::nullopt);
  EXPECT_THROW(VariantText(TVariant::FromArray(0, {TVariant::FromArray(0, {})})), EInvalidCast);
}

TEST(StringArrayText, EmptyOrCommaBeforeEach) {
  // An empty list gets a fixed note; otherwise a comma goes before each item, so one empty string
  // gives a lone comma.
  EXPECT_EQ(StringArrayText({}), u"(TArray is empty)");
  EXPECT_EQ(StringArrayText({u"a", u"b"}), u",a,b");
  EXPECT_EQ(StringArrayText({u""}), u",");
}

// ---- Objects ----

// A data table that is not an in-memory table: rows of texts.
class RowsTable : public TDataSet {
 public:
  // Rows are read through current: First and Next move it, Eof holds once it passes the last row,
  // and FieldText reads that row's cell.
  RowsTable(std::vector<std::u16string> names, std::vector<std::vector<std::u16string>> rows)
      : names_(std::move(names)), rows_(std::move(rows)) {}
  bool open = true;
  std::size_t current = 0;

  bool Active() const override { return open; }
  std::int32_t FieldCount() const override { return static_cast<std::int32_t>(names_.size()); }
  std::u16string FieldName(std::int32_t i) const override { return names_.at(i); }
  std::u16string FieldText(std::int32_t i) const override { return rows_.at(current).at(i); }
  void First() override { current = 0; }
  void Next() override { ++current; }
  bool Eof() const override { return current >= rows_.size(); }

 private:
  std::vector<std::u16string> names_;
  std::vector<std::vector<std::u16string>> rows_;
};

class Unknown : public TObject {};

TEST(ObjectText, StringListAndUnknownObjects) {
  TStringList list{u"a", u"b"};
  EXPECT_EQ(ObjectText(&list), u"a\nb\n");
  Unknown unknown;
  EXPECT_EQ(ObjectText(&unknown), u"Object is UnKnown");
  EXPECT_EQ(ObjectText(nullptr), u"Object is UnKnown");
}

TEST(ObjectText, DataTableWithTabs) {
  RowsTable table({u"id", u"name"}, {{u"1", u"ann"}, {u"2", u"bob"}});
  // Every name and cell is followed by a tab, and every row, the header included, by a line feed.
  EXPECT_EQ(ObjectText(&table), u"id\tname\t\n1\tann\t\n2\tbob\t\n");
  EXPECT_TRUE(table.Eof());  // left after the last row
  table.open = false;
  EXPECT_EQ(ObjectText(&table), u"TDadaSet is closed");
}

TEST(ObjectText, MemTableWithNestedTable) {
  // The nested table is opened and moved to its second row, so only that row shows inside the
  // outer one.
  auto nested = std::make_unique<TMemTable>(std::vector<std::u16string>{u"k", u"v"});
  nested->AppendRow(u"k1", u"v1");
  nested->AppendRow(u"k2", u"v2");
  nested->Open();
  nested->Next();  // its current row is the second
  TMemTable table({u"id", u"detail"});
  table.AppendRow(u"1", TMemCell(std::move(nested)));
  table.AppendRow(u"2", u"plain");
  EXPECT_EQ(ObjectText(&table), u"TMemTable is closed");
  table.Open();
  // Header names are followed by three spaces and row cells preceded by three; a nested table
  // shows as "(DataSet)==>" and its current row as name->value pairs between corner brackets.
  EXPECT_EQ(ObjectText(&table),
            u"id   detail   \n"
            u"   1   (DataSet)==>\u3010   k->k2   v->v2\u3011\n"
            u"   2   plain\n");
  EXPECT_TRUE(table.Eof());
}

TEST(ObjectText, MemTableWithClosedOrExhaustedNestedTable) {
  auto closed = std::make_unique<TMemTable>(std::vector<std::u16string>{u"k"});
  closed->AppendRow(u"x");
  TMemTable table({u"n"});
  table.AppendRow(TMemCell(std::move(closed)));
  table.Open();
  // The nested table was never opened, so its brackets stay empty.
  EXPECT_EQ(ObjectText(&table), u"n   \n   (DataSet)==>\u3010\u3011\n");
}

// ---- Records ----

enum class Color { Red, Green, Blue };

struct Inner {
  std::int32_t depth = 0;
  std::u16string label;
};

// Its defaults are the values the record test expects; colors 0b101 sets bits 0 and 2, which print
// as clRed and clBlue.
struct Sample {
  std::int32_t a = 1;
  std::int64_t b = 2;
  double ratio = 0.5;
  bool flag = true;
  std::u16string name = u"n";
  char16_t letter = u'Q';
  Color color = Color::Blue;
  std::uint32_t colors = 0b101;
  std::vector<std::int32_t> list{3, 4};
  std::array<std::u16string, 2> pair{u"p", u"q"};
  std::vector<bool> none;
  Inner inner{7, u"in"};
};

// Names follow the order of Color's values, so Blue, value 2, prints as clBlue.
const TEnumTypeInfo& ColorInfo() {
  static const TEnumTypeInfo info(u"TColor", {u"clRed", u"clGreen", u"clBlue"});
  return info;
}

// Built once through a lambda that is called at once, so the chained Field calls finish before the
// static is set.
const TRecordTypeInfo& InnerInfo() {
  static const TRecordTypeInfo info = [] {
    TRecordTypeInfo i(u"TInner");
    i.Field(u"depth", &Inner::depth).Field(u"label", &Inner::label);
    return i;
  }();
  return info;
}

TEST(RecordText, TwoIntegersAsInTheExample) {
  struct AB {
    std::int32_t a = 1, b = 2;
  } ab;
  TRecordTypeInfo info(u"TAB");
  info.Field(u"a", &AB::a).Field(u"b", &AB::b);
  // Each field puts a line feed before the text so far and adds "name:value" and a line feed:
  // after a the text is "\na:1\n", and after b it is "\n" + that + "b:2\n".
  EXPECT_EQ(RecordText(info, &ab), u"\n\na:1\nb:2\n");
}

TEST(RecordText, EveryKindOfField) {
  TRecordTypeInfo info(u"TSample");
  info.Field(u"a", &Sample::a)
      .Field(u"b", &Sample::b)
      .Field(u"ratio", &Sample::ratio)
      .Field(u"flag", &Sample::flag)
      .Field(u"name", &Sample::name)
      .Field(u"letter", &Sample::letter)
      .Enum(u"color", &Sample::color, ColorInfo())
      .Set(u"colors", &Sample::colors, ColorInfo())
      .Field(u"list", &Sample::list)
      .Field(u"pair", &Sample::pair)
      .Field(u"none", &Sample::none)
      .Record(u"inner", &Sample::inner, InnerInfo());
  EXPECT_EQ(info.Fields()[2].Kind, tkFloat);
  EXPECT_EQ(info.Fields()[8].Kind, tkArray);
  const Sample sample;
  // Each field puts one line feed before all that came earlier.
  std::u16string expected;
  for (const std::u16string line :
       {u"a:1", u"b:2", u"ratio:0.5", u"flag:True", u"name:n", u"letter:Q", u"color:clBlue",
        u"colors:[clRed,clBlue]", u"list:(3,4)", u"pair:(p,q)", u"none:()"}) {
    expected = u"\n" + expected + line + u"\n";
  }
  // The nested record's text follows "Record Type:inner:" and is itself followed by a line feed.
  expected = u"\n" + expected + u"Record Type:inner:" + u"\n\ndepth:7\nlabel:in\n" + u"\n";
  EXPECT_EQ(RecordText(info, &sample), expected);
}

TEST(RecordText, UnreadableFieldsAreLeftOut) {
  TRecordTypeInfo info(u"TOdd");
  info.AddField(u"bad", tkInteger,
                [](const void*) -> TFieldValue { throw EConvertError(u"unreadable"); });
  info.AddField(u"good", tkString, [](const void*) { return ToFieldValue(std::u16string(u"ok")); });
  const int dummy = 0;
  // The field whose reader throws is left out whole, adding not even its line feed; neither reader
  // looks at the dummy address.
  EXPECT_EQ(RecordText(info, &dummy), u"\ngood:ok\n");
}

TEST(RecordText, NullRecordKeepsTheTextSoFar) {
  EXPECT_THROW(RecordText(InnerInfo(), nullptr), EInvalidPointer);
  // A nested record without an address fails after the fields before it.
  struct Holder {
    std::int32_t x = 5;
  } holder;
  TRecordTypeInfo info(u"THolder");
  // The reader gives a record kind with a description but no data address, which makes the nested
  // step throw.
  info.Field(u"x", &Holder::x).AddField(u"inner", tkRecord, [](const void*) {
    TFieldValue v;
    v.Kind = tkRecord;
    v.Record = &InnerInfo();
    return v;
  });
  std::u16string text;
  // BuildRecordText writes into the caller's string, so the text made before the throw stays
  // there.
  EXPECT_THROW(BuildRecordText(info, &holder, text), EInvalidPointer);
  EXPECT_EQ(text, u"\nx:5\n");
}

TEST(RecordText, DeepNestingUsesNoRecursion) {
  // A description that nests itself through readers; depth ends when the data does.
  struct Node {
    const Node* child = nullptr;
    std::int32_t level = 0;
  };
  constexpr int kDepth = 20000;
  std::vector<Node> nodes(kDepth);
  for (int i = 0; i < kDepth; ++i) {
    nodes[static_cast<std::size_t>(i)].level = i;
    if (i + 1 < kDepth)
      nodes[static_cast<std::size_t>(i)].child = &nodes[static_cast<std::size_t>(i) + 1];
  }
  TRecordTypeInfo info(u"TNode");
  info.Field(u"level", &Node::level);
  const TRecordTypeInfo* self = &info;
  // Each level reads the next node; the leaf's reader throws, which leaves its child field out and
  // ends the nesting after 20000 levels.
  info.AddField(u"child", tkRecord, [self](const void* record) -> TFieldValue {
    const Node* child = static_cast<const Node*>(record)->child;
    if (!child) throw EConvertError(u"leaf");
    TFieldValue v;
    v.Kind = tkRecord;
    v.Record = self;
    v.RecordData = child;
    return v;
  });
  const std::u16string text = RecordText(info, &nodes[0]);
  EXPECT_NE(text.find(u"level:19999"), std::u16string::npos);
  // rfind from 0 tests a prefix: the text must not begin with the child header, since each field
  // puts a line feed before what came earlier.
  EXPECT_EQ(text.rfind(u"Record Type:child:", 0), std::u16string::npos);
}

}  // namespace
}  // namespace quillmere::log
