/*
 * Tests GetPath, LookupPath and SetPath on small documents built in code, comparing results and
 * documents as compact text. The dump helpers show a jdtNone cell as "-" and an array cell without
 * array as "[none]", so a test can tell an empty container from a missing one. A table of paths
 * runs each row on a fresh sample document: GetPath's result and the document it leaves, then
 * LookupPath's result, which must leave the sample unchanged. Further tests cover reference
 * handles, literal and duplicate names, nulls on the way, several indexes in a row, a null root,
 * and SetPath with held values and handles that refer into the document being changed.
 */
#include "model/json_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "model/json_array.h"
#include "model/json_errors.h"
#include "model/json_helper.h"
#include "model/json_object.h"
#include "platform/utf.h"

namespace quillmere::json {
namespace {

using utf::Utf16ToUtf8;

// Declared ahead because DumpCell and the two container dumps call one another for nested values.
std::string DumpObject(const TJsonObject& object);
std::string DumpArray(const TJsonArray& array);

// Compact JSON-like text of a small test document; a jdtNone cell shows as "-".
std::string DumpCell(const TJsonDataValue& cell) {
  // Only the cell's type tag picks the form; every kind not listed, such as numbers and booleans,
  // is shown through ReadString's text.
  switch (cell.FTyp) {
    case jdtNone:
      return "-";
    case jdtString:
      return "\"" + Utf16ToUtf8(cell.StringView()) + "\"";
    case jdtArray:
      // "[none]" marks an array cell that holds no array, as NullsDocument's "z" does, and is kept
      // apart from "[]".
      return cell.ArrayValue() == nullptr ? "[none]" : DumpArray(*cell.ArrayValue());
    case jdtObject:
      // A JSON null is an object cell without object, which is why it prints as "null".
      return cell.ObjectValue() == nullptr ? "null" : DumpObject(*cell.ObjectValue());
    default:
      return cell.ReadString().ToUtf8();
  }
}

std::string DumpArray(const TJsonArray& array) {
  std::string text = "[";
  for (std::int32_t i = 0; i < array.Count(); ++i) {
    if (i > 0) text += ",";
    text += DumpCell(array.Cell(i));
  }
  return text + "]";
}

std::string DumpObject(const TJsonObject& object) {
  std::string text = "{";
  for (std::int32_t i = 0; i < object.Count(); ++i) {
    if (i > 0) text += ",";
    // Names are written unescaped, which is enough for the plain names of these documents;
    // GetItem(i) is dereferenced for every index below Count.
    text += "\"" + Utf16ToUtf8(object.NameView(i)) + "\":" + DumpCell(*object.GetItem(i));
  }
  return text + "}";
}

// {"a":{"b":[10,20,{"c":true}]},"n":null}
std::unique_ptr<TJsonObject> SampleDocument() {
  auto doc = std::make_unique<TJsonObject>();
  // GetObject and GetArray create the member when it is missing; kSample shows both created here.
  TJsonObject* a = doc->GetObject(u"a");
  TJsonArray* b = a->GetArray(u"b");
  b->Add(10);
  b->Add(20);
  b->AddObject()->SetBool(u"c", true);
  // Storing nullptr makes "n" a JSON null, the object cell without object.
  doc->SetValue(u"n", nullptr);
  return doc;
}
// Must equal DumpObject of SampleDocument; rows use it as the document left unchanged.
constexpr const char* kSample = R"({"a":{"b":[10,20,{"c":true}]},"n":null})";

// "path: <message>" for EJsonPathException, "cast: <message>" for EJsonCastException.
template <class F>
std::string ErrorOf(F&& call) {
  // Exceptions escaping call become text so table rows can compare errors as strings; "no error"
  // is what callers test for.
  try {
    call();
  } catch (const EJsonPathException& e) {
    return std::string("path: ") + e.what();
  } catch (const EJsonCastException& e) {
    return std::string("cast: ") + e.what();
  } catch (const Exception& e) {
    // Any other Exception is named by its dynamic type, so an unexpected kind shows in the
    // compared text instead of ending the test.
    return std::string(typeid(e).name()) + ": " + e.what();
  }
  return "no error";
}

// What GetPath returned: "root", "ref <value>", "none", or "pending <document after
// binding the name>" (which shows where the member would be created).
std::string Describe(TJsonDataValueHelper handle, const TJsonObject& doc) {
  // References are checked first, since a reference to a null or empty cell would also pass the
  // later checks.
  if (handle.IsReference()) return "ref " + DumpCell(*handle.Cell());
  // A pending name reads as no value and null; binding it adds the member, so the dump shows "-"
  // where the member would be created. This changes doc.
  if (handle.IsPendingName()) {
    EXPECT_EQ(handle.ValueType(), jdtNone);
    EXPECT_TRUE(handle.IsNull());
    handle.BindPendingName();
    return "pending " + DumpObject(doc);
  }
  // The empty path yields the document itself as an object handle.
  if (handle.ValueType() == jdtObject && handle.ToObject() == &doc) return "root";
  EXPECT_EQ(handle.ValueType(), jdtNone);
  return "none";
}

// LookupPath's value has no pending state: a missing member can only be "none".
std::string Describe(const TJsonPathValue& value, const TJsonObject& doc) {
  if (value.Cell() != nullptr) return "ref " + DumpCell(*value.Cell());
  if (value.ValueType() == jdtObject && value.AsObject() == &doc) return "root";
  EXPECT_EQ(value.ValueType(), jdtNone);
  EXPECT_TRUE(value.IsNull());
  return "none";
}

struct PathRow {
  const char16_t* path;
  const char* result;    // GetPath's result or error
  const char* document;  // the document after GetPath (before binding a pending name)
  // A null lookup means LookupPath must give the same text as GetPath, with a pending result read
  // as "none".
  const char* lookup;    // LookupPath's result where it differs from GetPath's, else null
};

// Every row runs on a fresh sample document.
const PathRow kPathRows[] = {
    // Values found.
    {u"a.b[2].c", "ref true", kSample, nullptr},
    {u"a.b[1]", "ref 20", kSample, nullptr},
    {u"a.b", R"(ref [10,20,{"c":true}])", kSample, nullptr},
    {u"a.b[2]", R"(ref {"c":true})", kSample, nullptr},
    {u"", "root", kSample, nullptr},
    {u"a.b[]", "ref 10", kSample, nullptr},
    {u"n", "ref null", kSample, nullptr},
    // Missing members: a pending last name; intermediate objects are created.
    {u"a.x", R"(pending {"a":{"b":[10,20,{"c":true}],"x":-},"n":null})", kSample, "none"},
    {u"a.x.y", R"(pending {"a":{"b":[10,20,{"c":true}],"x":{"y":-}},"n":null})",
     R"({"a":{"b":[10,20,{"c":true}],"x":{}},"n":null})", "none"},
    {u"a.b[2].z.w", R"(pending {"a":{"b":[10,20,{"c":true,"z":{"w":-}}]},"n":null})",
     R"({"a":{"b":[10,20,{"c":true,"z":{}}]},"n":null})", "none"},
    {u"m[0]", R"(path: JSON path index out of bounds (0) "m[0]")",
     R"({"a":{"b":[10,20,{"c":true}]},"n":null,"m":[]})", nullptr},
    {u"x.y[1]", R"(path: JSON path index out of bounds (0) "x.y[1]")",
     R"({"a":{"b":[10,20,{"c":true}]},"n":null,"x":{"y":[]}})", nullptr},
    {u"x.y..z", R"(path: Invalid JSON path "x.y..")",
     R"({"a":{"b":[10,20,{"c":true}]},"n":null,"x":{"y":{}}})", nullptr},
    // Index out of bounds: the number is the element count.
    {u"a.b[3]", R"(path: JSON path index out of bounds (3) "a.b[3]")", kSample, nullptr},
    {u"a.b[99999999999]", R"(path: JSON path index out of bounds (3) "a.b[99999999999]")", kSample,
     nullptr},
    {u"a.b[4294967296]", R"(path: JSON path index out of bounds (3) "a.b[4294967296]")", kSample,
     nullptr},
    {u"a.b[3].c", R"(path: JSON path index out of bounds (3) "a.b[3]")", kSample, nullptr},
    // Wrong kinds on the way.
    {u"a.b[1].c", "cast: Cannot cast Integer into Object", kSample, nullptr},
    {u"a.b[2].c.d", "cast: Cannot cast Bool into Object", kSample, nullptr},
    {u"a.b.c", "cast: Cannot cast Array into Object", kSample, nullptr},
    {u"a[0]", "cast: Cannot cast Object into Array", kSample, nullptr},
    {u"n[0]", "cast: Cannot cast Object into Array", kSample, nullptr},
    // JSON null on the way: no error at the last step, else the null-value error.
    {u"n.x", "none", kSample, nullptr},
    {u"n.x.y", R"(path: JSON path contains null value ("n"))", kSample, nullptr},
    {u"n.x[0]", R"(path: JSON path contains null value ("n"))", kSample, nullptr},
    // Malformed paths.
    {u"a..b", R"(path: Invalid JSON path "a..")", kSample, nullptr},
    {u"a.", R"(path: Invalid JSON path "a.")", kSample, nullptr},
    {u".a", R"(path: Invalid JSON path ".")", kSample, nullptr},
    {u"[0]", R"(path: Invalid JSON path "[")", kSample, nullptr},
    {u"a.b[-1]", R"(path: Invalid JSON path "a.b[-")", kSample, nullptr},
    {u"a.b[x]", R"(path: Invalid JSON path "a.b[x")", kSample, nullptr},
    {u"a.b[1", R"(path: Invalid JSON path "a.b[1")", kSample, nullptr},
    {u"a.b[", R"(path: Invalid JSON path "a.b[")", kSample, nullptr},
    {u"a.b[0]x", R"(path: Invalid JSON path "a.b[0]x")", kSample, nullptr},
    // Several indexes in a row: GetPath rejects them, the lookup indexes on.
    {u"a.b[0][1]", R"(path: Invalid JSON path "a.b[0][")", kSample,
     "cast: Cannot cast Integer into Array"},
    {u"a.b[2][0]", R"(path: Invalid JSON path "a.b[2][")", kSample,
     "cast: Cannot cast Object into Array"},
};

// One fixture for both table tests; each instance receives one PathRow.
class PathTableTest : public ::testing::TestWithParam<PathRow> {};

TEST_P(PathTableTest, GetPathGivesTheRowsResultAndLeavesTheRowsDocument) {
  const PathRow& row = GetParam();
  auto doc = SampleDocument();
  std::string result;
  // Describe runs inside ErrorOf too, so an error raised while binding a pending name is reported
  // like one from GetPath.
  const std::string error = ErrorOf([&] { result = Describe(doc->GetPath(row.path), *doc); });
  if (error != "no error") result = error;
  EXPECT_EQ(result, row.result);
  // After a pending result Describe has already bound the name and changed doc, so row.document is
  // not compared; the pending text shows the bound document instead.
  if (result.rfind("pending", 0) != 0) {
    EXPECT_EQ(DumpObject(*doc), row.document);
  }
}

TEST_P(PathTableTest, LookupPathGivesWhatGetPathGivesAndChangesNothing) {
  const PathRow& row = GetParam();
  auto doc = SampleDocument();
  std::string result;
  const std::string error =
      ErrorOf([&] { result = Describe(LookupPath(doc.get(), row.path), *doc); });
  if (error != "no error") result = error;
  std::string expected = row.lookup != nullptr ? row.lookup : row.result;
  // LookupPath never creates members, so where GetPath leaves a pending name the lookup must find
  // nothing.
  if (expected.rfind("pending", 0) == 0) expected = "none";
  EXPECT_EQ(result, expected);
  // Holds even for rows where GetPath creates intermediate objects or empty arrays, which shows
  // the lookup walks without storing.
  EXPECT_EQ(DumpObject(*doc), kSample);
}

// Runs both TEST_P bodies once for every row of kPathRows.
INSTANTIATE_TEST_SUITE_P(SampleDocument, PathTableTest, ::testing::ValuesIn(kPathRows));

TEST(GetPathTest, ReferenceHandlesPointAtTheDocumentsCells) {
  auto doc = SampleDocument();
  TJsonDataValueHelper handle = doc->GetPath(u"a.b[1]");
  TJsonArray* b = doc->GetPath(u"a.b").ToArray();
  // The handle holds the address of the element's own cell, not a copy of its value.
  EXPECT_EQ(handle.Cell(), b->GetItem(1));
  EXPECT_EQ(LookupPath(doc.get(), u"a.b[1]").Cell(), b->GetItem(1));
  EXPECT_EQ(LookupPath(doc.get(), u"a.b").AsArray(), b);
  EXPECT_EQ(LookupPath(doc.get(), u"a.b[2]").AsObject(), b->GetObject(2));
}

// Paths split at every dot, so "x.y" walks member "x" then "y"; GetPath creates "x" as an object
// and leaves "y" pending, never touching the member literally named "x.y".
TEST(GetPathTest, AMemberWhoseNameHoldsADotCannotBeReached) {
  TJsonObject doc;
  doc.SetInt(u"x.y", 1);
  EXPECT_EQ(LookupPath(&doc, u"x.y").ValueType(), jdtNone);
  EXPECT_TRUE(doc.GetPath(u"x.y").IsPendingName());
  EXPECT_EQ(DumpObject(doc), R"({"x.y":1,"x":{}})");
}

// Spaces, "$", "]" and quotes are part of a name, and case counts: "a" does not find "A".
TEST(GetPathTest, NamesAreTakenLiterallyAndComparedExactly) {
  TJsonObject doc;
  doc.SetInt(u" $a]\"", 1);
  doc.SetInt(u"A", 2);
  EXPECT_EQ(doc.GetPath(u" $a]\"").ToInt(), 1);
  EXPECT_EQ(doc.GetPath(u"A").ToInt(), 2);
  EXPECT_TRUE(doc.GetPath(u"a").IsPendingName());
}

// AppendCell adds a second "a" without checking for duplicates; both lookups stop at the first
// match.
TEST(GetPathTest, DuplicateNamesResolveToTheFirstMember) {
  TJsonObject doc;
  doc.AppendCell(u"a")->InitInt(1);
  doc.AppendCell(u"a")->InitInt(2);
  EXPECT_EQ(doc.GetPath(u"a").ToInt(), 1);
  EXPECT_EQ(LookupPath(&doc, u"a").ToString(), u"1");
}

// {"a":[null,{"k":1},-,[none]],"e":-,"z":[none]}: a null and a jdtNone element, array cells
// without array, and a member without value.
std::unique_ptr<TJsonObject> NullsDocument() {
  auto doc = std::make_unique<TJsonObject>();
  TJsonArray* a = doc->GetArray(u"a");
  a->Add(nullptr);
  a->AddObject()->SetInt(u"k", 1);
  // An appended element without value stays jdtNone, shown as "-".
  a->AppendCell();
  // An empty unique_ptr stores an array cell without array, shown as "[none]".
  a->Add(std::unique_ptr<TJsonArray>());
  // A member without value, which indexing turns into an empty array (row "e[0]").
  doc->AppendCell(u"e");
  doc->AppendCell(u"z")->InitArray(nullptr);
  return doc;
}

TEST(GetPathTest, NullsOnTheWay) {
  const struct {
    const char16_t* path;
    const char* get;
    const char* lookup;
    const char* document;  // after GetPath
  } rows[] = {
      {u"a[0].x", "none", "none", nullptr},
      {u"a[0].x.y", R"(path: JSON path contains null value ("a"))", nullptr, nullptr},
      {u"a[2].x", "none", "none", nullptr},
      {u"a[2].x.y", R"(path: JSON path contains null value ("a"))", nullptr, nullptr},
      {u"a[1].k", "ref 1", "ref 1", nullptr},
      // A member without value is taken as no object, or receives an array when indexed.
      {u"e.x", "none", "none", nullptr},
      {u"e.x.y", R"(path: JSON path contains null value ("e"))", nullptr, nullptr},
      {u"e[0]", R"(path: JSON path index out of bounds (0) "e[0]")", nullptr,
       R"({"a":[null,{"k":1},-,[none]],"e":[],"z":[none]})"},
      {u"z[0]", R"(path: JSON path index out of bounds (0) "z[0]")", nullptr,
       R"({"a":[null,{"k":1},-,[none]],"e":-,"z":[]})"},
      {u"z.x", "cast: Cannot cast Array into Object", nullptr, nullptr},
      // Lookup only: indexes in a row through null and jdtNone elements.
      {u"a[3][0]", R"(path: Invalid JSON path "a[3][")",
       R"(path: JSON path index out of bounds (0) "a[3][0]")", nullptr},
      {u"a[2][0]", R"(path: Invalid JSON path "a[2][")",
       R"(path: JSON path index out of bounds (0) "a[2][0]")", nullptr},
      {u"a[0][0]", R"(path: Invalid JSON path "a[0][")", "cast: Cannot cast Object into Array",
       nullptr},
  };
  // Every row starts from this document; ASSERT guards that NullsDocument still builds it.
  constexpr const char* kNulls = R"({"a":[null,{"k":1},-,[none]],"e":-,"z":[none]})";
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf16ToUtf8(row.path));
    auto doc = NullsDocument();
    ASSERT_EQ(DumpObject(*doc), kNulls);
    std::string result;
    // The lookup runs first and must leave kNulls, since GetPath may change the document
    // afterwards (rows "e[0]" and "z[0]").
    std::string error = ErrorOf([&] { result = Describe(LookupPath(doc.get(), row.path), *doc); });
    EXPECT_EQ(error != "no error" ? error : result, row.lookup != nullptr ? row.lookup : row.get);
    EXPECT_EQ(DumpObject(*doc), kNulls);
    error = ErrorOf([&] { result = Describe(doc->GetPath(row.path), *doc); });
    EXPECT_EQ(error != "no error" ? error : result, row.get);
    // A row's document column is set only where GetPath stores an empty array in a cell that had
    // none.
    EXPECT_EQ(DumpObject(*doc), row.document != nullptr ? row.document : kNulls);
  }
}

TEST(GetPathTest, SeveralIndexesInARowReachNestedArraysInTheLookup) {
  TJsonObject doc;
  TJsonArray* m = doc.GetArray(u"m");
  TJsonArray* inner = m->AddArray();
  inner->Add(1);
  inner->AddArray()->AddObject()->SetInt(u"k", 7);
  EXPECT_EQ(LookupPath(&doc, u"m[0][0]").ToString(), u"1");
  EXPECT_EQ(LookupPath(&doc, u"m[0][1][0].k").ToString(), u"7");
  // The out-of-bounds count is that of the inner array m[0], which holds two elements.
  EXPECT_EQ(ErrorOf([&] { LookupPath(&doc, u"m[0][2]"); }),
            R"(path: JSON path index out of bounds (2) "m[0][2]")");
  EXPECT_EQ(ErrorOf([&] { LookupPath(&doc, u"m[0][0]x"); }),
            R"(path: Invalid JSON path "m[0][0]x")");
}

TEST(LookupPathTest, ANullRootIsEvaluatedAsAJsonNull) {
  // The empty path on a null root gives a JSON null: an object kind with no object.
  EXPECT_EQ(LookupPath(nullptr, u"").ValueType(), jdtObject);
  EXPECT_TRUE(LookupPath(nullptr, u"").IsNull());
  EXPECT_EQ(LookupPath(nullptr, u"").AsObject(), nullptr);
  EXPECT_EQ(LookupPath(nullptr, u"foo").ValueType(), jdtNone);
  // "$" is taken as an ordinary member name, so it finds nothing under a null root.
  EXPECT_EQ(LookupPath(nullptr, u"$").ValueType(), jdtNone);
  EXPECT_EQ(ErrorOf([] { LookupPath(nullptr, u"foo.bar"); }),
            R"(path: JSON path contains null value (""))");
  EXPECT_EQ(ErrorOf([] { LookupPath(nullptr, u"foo[0]"); }),
            R"(path: JSON path contains null value (""))");
  EXPECT_EQ(ErrorOf([] { LookupPath(nullptr, u".foo"); }), R"(path: Invalid JSON path ".")");
  EXPECT_EQ(ErrorOf([] { LookupPath(nullptr, u"[0]"); }), R"(path: Invalid JSON path "[")");
}

TEST(LookupPathTest, TheTextFormFollowsTheHandlesStringConversion) {
  auto doc = SampleDocument();
  EXPECT_EQ(LookupPath(doc.get(), u"a.b[2].c").ToString(), u"true");
  // A missing member and the root both give empty text, while an array cannot be turned into a
  // string and raises a cast error.
  EXPECT_EQ(LookupPath(doc.get(), u"a.nosuch").ToString(), u"");
  EXPECT_EQ(LookupPath(doc.get(), u"").ToString(), u"");
  EXPECT_EQ(ErrorOf([&] { LookupPath(doc.get(), u"a.b").ToString(); }),
            "cast: Cannot cast Array into String");
  EXPECT_TRUE(LookupPath(doc.get(), u"n").IsNull());
  EXPECT_EQ(LookupPath(doc.get(), u"n").AsObject(), nullptr);
}

// --- SetPath ---

TEST(SetPathTest, StoresAtTheEndOfThePathCreatingWhatIsMissing) {
  auto doc = SampleDocument();
  doc->SetPath(u"a.z", TJsonDataValueHelper(5));
  EXPECT_EQ(DumpObject(*doc), R"({"a":{"b":[10,20,{"c":true}],"z":5},"n":null})");

  auto object = std::make_unique<TJsonObject>();
  TJsonObject* moved = object.get();
  // The helper takes the released object; the identity check below shows the same object stored,
  // not a copy.
  doc->SetPath(u"a.b[0]", TJsonDataValueHelper(object.release()));
  EXPECT_EQ(doc->GetPath(u"a.b").ToArray()->GetObject(0), moved);
  EXPECT_EQ(DumpObject(*doc), R"({"a":{"b":[{},20,{"c":true}],"z":5},"n":null})");

  TJsonObject empty;
  // Missing steps before the last name are created as objects.
  empty.SetPath(u"a.b.c", TJsonDataValueHelper(u"v"));
  EXPECT_EQ(DumpObject(empty), R"({"a":{"b":{"c":"v"}}})");
}

TEST(SetPathTest, ErrorsStoreNothingAndKeepWhatTheWalkCreated) {
  TJsonObject empty;
  // The walk creates "a" and the array "b" before the index fails on the empty array, and those
  // stay in the document.
  EXPECT_EQ(ErrorOf([&] { empty.SetPath(u"a.b[0].c", TJsonDataValueHelper(1)); }),
            R"(path: JSON path index out of bounds (0) "a.b[0]")");
  EXPECT_EQ(DumpObject(empty), R"({"a":{"b":[]}})");

  auto doc = SampleDocument();
  const struct {
    const char16_t* path;
    const char* error;
  } rows[] = {
      {u"", R"(path: Invalid JSON path "")"},
      {u"n.x", R"(path: JSON path contains null value ("n"))"},
      {u"n.x.y", R"(path: JSON path contains null value ("n"))"},
      {u"a.b[0][1]", R"(path: Invalid JSON path "a.b[0][")"},
      {u"a.b[2].c.d", "cast: Cannot cast Bool into Object"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf16ToUtf8(row.path));
    // A held container given up to a failing store is released (the leak check sees it).
    auto object = std::make_unique<TJsonObject>();
    object->SetInt(u"k", 1);
    EXPECT_EQ(ErrorOf([&] { doc->SetPath(row.path, TJsonDataValueHelper(object.release())); }),
              row.error);
    // The same rows with a reference into doc itself; doc is shared by all rows, so each failing
    // store must leave kSample for the next.
    EXPECT_EQ(ErrorOf([&] { doc->SetPath(row.path, doc->GetPath(u"a")); }), row.error);
    EXPECT_EQ(DumpObject(*doc), kSample);
  }
}

TEST(SetPathTest, AHandleToTheTargetItselfChangesNothing) {
  auto doc = SampleDocument();
  TJsonArray* b = doc->GetPath(u"a.b").ToArray();
  // Storing a handle to the target into the target keeps the same array object.
  doc->SetPath(u"a.b", doc->GetPath(u"a.b"));
  EXPECT_EQ(doc->GetPath(u"a.b").ToArray(), b);
  EXPECT_EQ(DumpObject(*doc), kSample);
}

// An object whose storage is full, so that the next member moves every cell.
std::unique_ptr<TJsonObject> FullObject() {
  auto doc = std::make_unique<TJsonObject>();
  doc->SetString(u"s", u"text");
  doc->GetArray(u"arr")->Add(1);
  doc->SetInt(u"i", 3);
  doc->SetInt(u"j", 4);
  // Count equal to Capacity means the next member moves every cell, so any cell address a handle
  // holds goes stale.
  EXPECT_EQ(doc->Count(), doc->Capacity());
  return doc;
}

TEST(SetPathTest, AReferredValueIsTakenBeforeTheWalkMovesItsCell) {
  auto doc = FullObject();
  // Adding "copy" moves the cells, so SetPath must read the value "arr" refers to before the walk
  // adds the member.
  doc->SetPath(u"copy", doc->GetPath(u"arr"));
  doc->SetPath(u"x.y", doc->GetPath(u"s"));
  EXPECT_EQ(DumpObject(*doc), R"({"s":"text","arr":[1],"i":3,"j":4,"copy":[1],"x":{"y":"text"}})");
  // The copy is deep.
  doc->GetPath(u"copy").ToArray()->Add(2);
  EXPECT_EQ(DumpObject(*doc),
            R"({"s":"text","arr":[1],"i":3,"j":4,"copy":[1,2],"x":{"y":"text"}})");
  // A value inside the target's old content.
  doc->SetPath(u"x", doc->GetPath(u"x.y"));
  EXPECT_EQ(Utf16ToUtf8(doc->GetPath(u"x").ToString().View()), "text");
}

TEST(SetPathTest, APendingValueIsBoundAfterTheWalk) {
  // Binding the value's pending name appends to the object that holds the target.
  auto doc = FullObject();
  // GetValue gives a pending handle for the missing "q"; storing it binds "q" as an appended
  // member without value and sets "i" to no value.
  doc->SetPath(u"i", doc->GetValue(u"q"));
  EXPECT_EQ(DumpObject(*doc), R"({"s":"text","arr":[1],"i":-,"j":4,"q":-})");
  // The value's pending member is the one the walk has just created.
  TJsonObject empty;
  TJsonDataValueHelper pending = empty.GetPath(u"x");
  // The walk creates "x" as an object, the pending handle then binds to that member, and "y"
  // receives a copy of its still empty object.
  empty.SetPath(u"x.y", pending);
  EXPECT_EQ(DumpObject(empty), R"({"x":{"y":{}}})");
  // The target is the value's pending member.
  TJsonObject other;
  // Target and pending member are the same "p", which ends up holding no value.
  other.SetPath(u"p", other.GetValue(u"p"));
  EXPECT_EQ(DumpObject(other), R"({"p":-})");
}

}  // namespace
}  // namespace quillmere::json
