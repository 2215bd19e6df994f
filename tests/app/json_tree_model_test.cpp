#include "app/core/json_tree_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <memory>

#include "app/core/tree_dump.h"
#include "app/core/value_summary.h"
#include "app/core/viewer_document.h"
#include "model/json.h"
#include "model/json_array.h"
#include "model/json_object.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "support/corpus.h"
#include "support/initial_text.h"

namespace quillmere::app {
namespace {

using json::TJsonArray;
using json::TJsonObject;
using json::TJsonString;
using quillmere::testing::kInitialTree;

// Documents are built by appending cells, so duplicate names stay duplicates as a
// parser would leave them.
TJsonObject* AddObject(TJsonObject& parent, const char16_t* name) {
  auto* child = new TJsonObject();  // owned by the cell from the next line on
  parent.AppendCell(TJsonString(name))->InitObject(child);
  return child;
}
TJsonArray* AddArray(TJsonObject& parent, const char16_t* name) {
  auto* child = new TJsonArray();
  parent.AppendCell(TJsonString(name))->InitArray(child);
  return child;
}
void AddString(TJsonObject& parent, const char16_t* name, const char16_t* value) {
  parent.AppendCell(TJsonString(name))->InitString(TJsonString(value));
}
void AddNull(TJsonObject& parent, const char16_t* name) {
  parent.AppendCell(TJsonString(name))->InitObject(nullptr);
}

class JsonTreeModelTest : public ::testing::Test {
 protected:
  void Show(json::TJsonBaseObject* root) {
    model.SetDocument(root);
    tester = std::make_unique<QAbstractItemModelTester>(
        &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  TJsonTreeModel model;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

// The input pane's initial text.
TEST_F(JsonTreeModelTest, ShowsTheInitialDocument) {
  TJsonObject root;
  AddString(root, u"foo", u"bar");
  AddString(*AddObject(root, u"bar"), u"key", u"value");
  TJsonArray* array = AddArray(root, u"array");
  array->Add(std::int32_t{10});
  array->Add(std::int32_t{20});
  TJsonObject* element = array->AddObject();
  AddString(*element, u"key1", u"value1");
  TJsonArray* sub = AddArray(*element, u"subarray");
  sub->Add(std::int32_t{100});
  sub->Add(std::int32_t{200});
  AddString(*element, u"key2", u"value2");
  Show(&root);

  EXPECT_EQ(DumpTree(model).toStdString(), kInitialTree);

  // A walk that forgets what it wrote gives the same text and leaves no item made below
  // the root item; asked for again, the items come back.
  TJsonTreeModel walked;
  walked.SetDocument(&root);
  QString text;
  DumpTree(walked, [&text](const QString& line) { text += line; }, TDumpItems::Forget);
  EXPECT_EQ(text.toStdString(), kInitialTree);
  EXPECT_TRUE(walked.MadeChildren(walked.index(0, 0)).empty());
  EXPECT_EQ(DumpTree(walked).toStdString(), kInitialTree);
}

// [1, {"a": null}, [2]] as the wrapped top-level array.
TEST_F(JsonTreeModelTest, ShowsATopLevelArrayUnderTheRoot) {
  TJsonArray array;
  array.Add(std::int32_t{1});
  AddNull(*array.AddObject(), u"a");
  array.AddArray()->Add(std::int32_t{2});
  Show(&array);
  EXPECT_EQ(DumpTree(model).toStdString(),
            "$\t$\n"
            "  Array[0]\t$[0]\n"
            "  Array[1] : {}\t$[1]\n"
            "    a\t$[1].a\n"
            "  Array[2] : []\t$[2]\n"
            "    Array[0]\t$[2][0]\n");
}

TEST_F(JsonTreeModelTest, LabelsNullsAndEmptyContainers) {
  TJsonObject root;
  AddNull(root, u"n");
  AddObject(root, u"e");
  AddArray(root, u"a");
  TJsonArray* list = AddArray(root, u"list");
  list->Add(nullptr);
  list->AddObject();
  list->AddArray();
  Show(&root);
  EXPECT_EQ(DumpTree(model).toStdString(),
            "$\t$\n"
            "  n\t$.n\n"
            "  e : {}\t$.e\n"
            "  a : []\t$.a\n"
            "  list : []\t$.list\n"
            "    Array[0] : {}\t$.list[0]\n"
            "    Array[1] : {}\t$.list[1]\n"
            "    Array[2] : []\t$.list[2]\n");
}

// Each item stands for its own value: the second of two members with one name, names
// holding "." or "[", and arrays nested directly in arrays.
TEST_F(JsonTreeModelTest, ItemsReferToTheirOwnValues) {
  TJsonObject root;
  AddString(root, u"dup", u"first");
  AddString(*AddObject(root, u"dup"), u"inner", u"second");
  AddString(root, u"a.b[0]", u"odd");
  TJsonArray* m = AddArray(root, u"m");
  TJsonArray* row = m->AddArray();
  row->Add(std::int32_t{1});
  row->Add(std::int32_t{2});
  Show(&root);
  EXPECT_EQ(DumpTree(model).toStdString(),
            "$\t$\n"
            "  dup\t$.dup\n"
            "  dup : {}\t$.dup\n"
            "    inner\t$.dup.inner\n"
            "  a.b[0]\t$[\"a.b[0]\"]\n"
            "  m : []\t$.m\n"
            "    Array[0] : []\t$.m[0]\n"
            "      Array[0]\t$.m[0][0]\n"
            "      Array[1]\t$.m[0][1]\n");

  const QModelIndex top = model.index(0, 0);
  const QModelIndex second_dup = model.index(1, 0, top);
  EXPECT_EQ(model.Cell(second_dup)->FTyp, json::jdtObject);
  const QModelIndex inner = model.index(0, 0, second_dup);
  EXPECT_EQ(model.Cell(inner)->ReadString(), u"second");
  const QModelIndex m01 = model.index(1, 0, model.index(0, 0, model.index(3, 0, top)));
  EXPECT_EQ(model.Cell(m01)->ReadInt(), 2);
  EXPECT_EQ(model.Cell(top), nullptr);
}

// Column 1 holds each value in short; only column 0 has children.
TEST_F(JsonTreeModelTest, ValueColumn) {
  std::unique_ptr<json::TJsonBaseObject> doc = json::TJsonBaseObject::Parse(
      u"{\"foo\": \"bar\", \"o\": {\"k\": 1}, \"a\": [1, 2, null], \"n\": null}");
  Show(doc.get());
  EXPECT_EQ(model.columnCount(), 2);
  const QModelIndex top = model.index(0, 0);
  const auto value = [&](const QModelIndex& item) {
    return model.data(item.siblingAtColumn(TJsonTreeModel::kValueColumn)).toString().toStdString();
  };
  EXPECT_EQ(value(top), "{4}");
  EXPECT_EQ(value(model.index(0, 0, top)), "\"bar\"");
  EXPECT_EQ(value(model.index(1, 0, top)), "{1}");
  const QModelIndex array = model.index(2, 0, top);
  EXPECT_EQ(value(array), "[3]");
  EXPECT_EQ(value(model.index(2, 0, array)), "null");
  EXPECT_EQ(value(model.index(3, 0, top)), "null");
  // The label column keeps its text, and a value-column index names the same item.
  EXPECT_EQ(model.data(array).toString(), u"a : []");
  const QModelIndex array_value = model.index(2, 1, top);
  EXPECT_EQ(model.Path(array_value), u"$.a");
  EXPECT_EQ(model.rowCount(array_value), 0);
  EXPECT_EQ(model.index(0, 0, array_value), QModelIndex());
  EXPECT_EQ(model.index(0, 2, top), QModelIndex());

  // Each item tells its kind in both columns; the root item that of its container.
  const auto kind = [&](const QModelIndex& item) {
    return static_cast<TValueKind>(model.data(item, TJsonTreeModel::kKindRole).toInt());
  };
  EXPECT_EQ(kind(top), TValueKind::Object);
  EXPECT_EQ(kind(model.index(0, 0, top)), TValueKind::String);
  EXPECT_EQ(kind(model.index(0, 1, top)), TValueKind::String);
  EXPECT_EQ(kind(array), TValueKind::Array);
  EXPECT_EQ(kind(model.index(0, 0, array)), TValueKind::Number);
  EXPECT_EQ(kind(model.index(3, 0, top)), TValueKind::Null);
  EXPECT_TRUE(model.data(model.index(0, 1, top), Qt::ToolTipRole).toString().isEmpty());

  // The empty root shows its own count.
  TJsonObject empty;
  model.SetDocument(&empty);
  EXPECT_EQ(value(model.index(0, 0)), "{0}");
}

TEST_F(JsonTreeModelTest, PathStepsAndIndexAt) {
  std::unique_ptr<json::TJsonBaseObject> doc =
      json::TJsonBaseObject::Parse(u"{\"x\": 0, \"a.b\": [5, {\"k\": [6, 7]}]}");
  Show(doc.get());
  const QModelIndex item = model.IndexAt({1, 1, 0, 1});
  ASSERT_TRUE(item.isValid());
  EXPECT_EQ(model.Path(item), u"$[\"a.b\"][1].k[1]");
  const std::vector<TJsonTreeModel::TPathStep> steps = model.PathSteps(item);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_TRUE(steps[0].Member);
  EXPECT_EQ(steps[0].Name, u"a.b");
  EXPECT_EQ(steps[0].Index, 1);
  EXPECT_FALSE(steps[1].Member);
  EXPECT_EQ(steps[1].Index, 1);
  EXPECT_TRUE(steps[2].Member);
  EXPECT_EQ(steps[2].Name, u"k");
  EXPECT_EQ(steps[3].Index, 1);
  EXPECT_TRUE(model.PathSteps(model.index(0, 0)).empty());
  EXPECT_EQ(model.IndexAt({}), model.index(0, 0));
  EXPECT_FALSE(model.IndexAt({2}).isValid());
  EXPECT_FALSE(model.IndexAt({0, 0}).isValid());  // "x" has no children
}

TEST_F(JsonTreeModelTest, MadeChildrenMakesNone) {
  TJsonObject root;
  TJsonArray* big = AddArray(root, u"big");
  for (int i = 0; i < 1000; ++i) big->Add(std::int32_t{i});
  model.SetDocument(&root);  // no model tester: it would make every item
  const QModelIndex big_item = model.index(0, 0, model.index(0, 0));
  EXPECT_TRUE(model.MadeChildren(big_item).empty());
  model.index(7, 0, big_item);
  model.index(3, 0, big_item);
  const std::vector<QModelIndex> made = model.MadeChildren(big_item);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].row(), 3);
  EXPECT_EQ(made[1].row(), 7);
  EXPECT_TRUE(model.MadeChildren(made[0]).empty());
}

// The command line writes the tree straight from the document; it must be the model's,
// line for line, for every document the viewer can show.
TEST(TreeDump, StraightFromTheDocumentEqualsTheModelsTree) {
  std::vector<std::string> texts = {
      "",
      "{}",
      "[]",
      R"({"a.b":{"":[[],{},null,[1,[2,{"x\ty":null}]]]},"a.b":1,"\u0007":"\n"})",
      R"([[[[{"deep":[{"deeper":{}}]}]]],"Arrière-scène",{"k":[null,{}]}])",
  };
  for (const auto& file : testing::CorpusFiles("conformance/test_parsing")) {
    texts.push_back(testing::ReadFileBytes(file));
  }
  int compared = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    TViewerDocument document;
    try {
      document.Parse(QString::fromStdU16String(utf::Utf8ToUtf16(text)));
    } catch (const Exception&) {
      continue;  // rejected: no tree to show
    }
    TJsonTreeModel model;
    model.SetDocument(document.TreeRoot());
    std::u16string straight;
    DumpTree(document.TreeRoot(), [&straight](std::u16string_view line) { straight += line; });
    ASSERT_EQ(QString::fromStdU16String(straight), DumpTree(model));
    ++compared;
  }
  EXPECT_GT(compared, 150);
}

TEST_F(JsonTreeModelTest, EmptyDocumentAndClear) {
  Show(nullptr);
  EXPECT_EQ(DumpTree(model).toStdString(), "$\t$\n");
  TJsonObject empty;
  model.SetDocument(&empty);
  EXPECT_EQ(DumpTree(model).toStdString(), "$\t$\n");
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(DumpTree(model).isEmpty());
}

TEST_F(JsonTreeModelTest, BuildsNothingBeyondWhatIsAskedFor) {
  TJsonObject root;
  TJsonArray* big = AddArray(root, u"big");
  for (int i = 0; i < 100000; ++i) big->Add(std::int32_t{i});
  Show(&root);
  const QModelIndex big_item = model.index(0, 0, model.index(0, 0));
  EXPECT_EQ(model.rowCount(big_item), 100000);
  EXPECT_EQ(model.Path(model.index(99999, 0, big_item)), u"$.big[99999]");
}

// Every line of a dump holds the full path, so the dump of a deep document is large; the
// items themselves are built and released without recursion.
TEST_F(JsonTreeModelTest, DeepDocumentsNeedNoRecursion) {
  TJsonArray root;
  TJsonArray* level = &root;
  for (int i = 0; i < 2000; ++i) level = level->AddArray();
  model.SetDocument(&root);
  EXPECT_EQ(DumpTree(model).count(u'\n'), 2001);

  TJsonArray deep;
  level = &deep;
  for (int i = 0; i < 1000000; ++i) level = level->AddArray();
  auto deep_model = std::make_unique<TJsonTreeModel>();
  deep_model->SetDocument(&deep);
  QModelIndex item = deep_model->index(0, 0);
  for (int i = 0; i < 1000000; ++i) item = deep_model->index(0, 0, item);
  EXPECT_EQ(deep_model->Label(item), u"Array[0] : []");
  EXPECT_FALSE(deep_model->hasChildren(item));
  deep_model.reset();
}

}  // namespace
}  // namespace quillmere::app
