/*
 * Tests mapping a diff to rows of the compare window. TCompared parses both texts, diffs them,
 * maps the result to the items and stops of each side, and attaches a tree model per side. Each
 * listed item is then printed as its tree path and state. Further tests cover the per-item states
 * of TDiffTreeModel and CompareWithFile: its copy of the window's document, its errors and its
 * cancellation. The count text is tested last.
 */
#include "app/core/compare_rows.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/core/background_work.h"
#include "app/core/diff_tree_model.h"
#include "app/core/json_tree_model.h"
#include "app/core/qt_text.h"
#include "cancel_at_step.h"
#include "diff/json_diff.h"
#include "model/json_base.h"
#include "platform/exception.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;

std::unique_ptr<TJsonBaseObject> ParseDocument(const char* text) {
  return TJsonBaseObject::ParseUtf8(std::string_view(text));
}

const char* StateName(TDiffState state) {
  switch (state) {
    case TDiffState::Same:
      return "same";
    case TDiffState::Holds:
      return "holds";
    case TDiffState::Added:
      return "added";
    case TDiffState::Removed:
      return "removed";
    case TDiffState::Changed:
      return "changed";
    case TDiffState::Moved:
      return "moved";
  }
  // Returned only for a value outside the enumerators listed above.
  return "?";
}

// Both documents shown in tree models, as the compare window shows them.
struct TCompared {
  // The member initialisers parse both documents before the body diffs them. The body needs both
  // documents and the diff result before it can map rows and hand the documents to the models.
  TCompared(const char* left_text, const char* right_text)
      : Left(ParseDocument(left_text)), Right(ParseDocument(right_text)) {
    Result = diff::Diff(*Left, *Right);
    Rows = MapDiffRows(*Left, *Right, Result);
    LeftModel.SetDocument(Left.get());
    RightModel.SetDocument(Right.get());
  }

  // The tree path of `item` of `side`.
  static QString PathOf(const TJsonTreeModel& model, const TDiffSide& side, int item) {
    const QModelIndex index = model.IndexAt(side.Rows(item));
    return index.isValid() ? model.Path(index) : QStringLiteral("<none>");
  }
  // Each listed item as "path state", parents before children.
  static QStringList Listed(const TJsonTreeModel& model, const TDiffSide& side) {
    QStringList lines;
    for (std::size_t i = 0; i < side.Items().size(); ++i) {
      lines << PathOf(model, side, static_cast<int>(i)) + QLatin1Char(' ') +
                   QLatin1String(StateName(side.Items()[i].State));
    }
    return lines;
  }
  QStringList LeftItems() const { return Listed(LeftModel, Rows.Left); }
  QStringList RightItems() const { return Listed(RightModel, Rows.Right); }
  // Each stop as "left path | right path".
  QStringList Stops() const {
    QStringList stops;
    for (const TDiffStop& stop : Rows.Stops) {
      stops << PathOf(LeftModel, Rows.Left, stop.Left) + QStringLiteral(" | ") +
                   PathOf(RightModel, Rows.Right, stop.Right);
    }
    return stops;
  }

  // The documents are declared before the models, so they are destroyed after the models that
  // point at them.
  std::unique_ptr<TJsonBaseObject> Left;
  std::unique_ptr<TJsonBaseObject> Right;
  diff::TDiffResult Result;
  TDiffRows Rows;
  TJsonTreeModel LeftModel;
  TJsonTreeModel RightModel;
};

struct TRowsCase {
  const char* Name;
  const char* Left;
  const char* Right;
  QStringList LeftItems;
  QStringList RightItems;
  QStringList Stops;
};

// Every listed item lies where its change is, on each side; containers on the way hold
// changes; a one-sided change stops at the container it went into or out of.
TEST(CompareRows, ListsTheItemsOfEachChangeAndTheContainersHoldingThem) {
  // In "members", the removed "$.old" stops at the right-hand root, and the added "$.new" stops at
  // the left-hand root.
  const TRowsCase cases[] = {
      {"members",
       R"({"name":"x","old":1,"keep":{"deep":[1,2]}})",
       R"({"name":"y","keep":{"deep":[1,2]},"new":true})",
       {"$ holds", "$.name changed", "$.old removed"},
       {"$ holds", "$.name changed", "$.new added"},
       {"$.old | $", "$ | $.new", "$.name | $.name"}},
      {"nested in an array",
       R"({"list":[{"id":1,"v":"a"},{"id":2,"v":"b"}],"n":0})",
       R"({"list":[{"id":1,"v":"a"},{"id":2,"v":"c"}],"n":0})",
       {"$ holds", "$.list holds", "$.list[1] holds", "$.list[1].v changed"},
       {"$ holds", "$.list holds", "$.list[1] holds", "$.list[1].v changed"},
       {"$.list[1].v | $.list[1].v"}},
      {"inserted element",
       "[1,2,3]",
       "[1,9,2,3]",
       {"$ holds"},
       {"$ holds", "$[1] added"},
       {"$ | $[1]"}},
      {"added deep down",
       R"({"o":{"p":{"r":0}}})",
       R"({"o":{"p":{"r":0,"q":1}}})",
       {"$ holds", "$.o holds", "$.o.p holds"},
       {"$ holds", "$.o holds", "$.o.p holds", "$.o.p.q added"},
       {"$.o.p | $.o.p.q"}},
      {"names with pointer escapes",
       R"({"a/b":{"~":[0]}})",
       R"({"a/b":{"~":[0,1]}})",
       {"$ holds", "$[\"a/b\"] holds", "$[\"a/b\"][\"~\"] holds"},
       {"$ holds", "$[\"a/b\"] holds", "$[\"a/b\"][\"~\"] holds", "$[\"a/b\"][\"~\"][1] added"},
       {"$[\"a/b\"][\"~\"] | $[\"a/b\"][\"~\"][1]"}},
      {"whole document", R"({"a":1})", "[1]", {"$ changed"}, {"$ changed"}, {"$ | $"}},
      {"equal", R"({"a":[1,{"b":null}]})", R"({"a":[1,{"b":null}]})", {}, {}, {}},
  };
  for (const TRowsCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const TCompared compared(test.Left, test.Right);
    EXPECT_EQ(compared.LeftItems(), test.LeftItems);
    EXPECT_EQ(compared.RightItems(), test.RightItems);
    EXPECT_EQ(compared.Stops(), test.Stops);
  }
}

// A value moved within an array is marked where it was on the left and where it went on
// the right, and the stop joins the two places.
TEST(CompareRows, MarksAMovedValueOnBothSides) {
  const TCompared compared(R"({"a":[{"k":1},{"k":2},{"k":3},{"k":4}]})",
                           R"({"a":[{"k":4},{"k":1},{"k":2},{"k":3}]})");
  // Rotating four elements is reported as a single move of the last element to the front, not as
  // four changes.
  ASSERT_EQ(compared.Result.Changes.size(), 1u);
  ASSERT_EQ(compared.Result.Changes[0].Kind, diff::ckMoved);
  EXPECT_EQ(compared.LeftItems(), (QStringList{"$ holds", "$.a holds", "$.a[3] moved"}));
  EXPECT_EQ(compared.RightItems(), (QStringList{"$ holds", "$.a holds", "$.a[0] moved"}));
  EXPECT_EQ(compared.Stops(), QStringList{"$.a[3] | $.a[0]"});
}

// Items below an added, removed or changed value take its state; items below a container
// that only holds changes are unchanged.
TEST(CompareRows, TreeModelGivesEachItemItsState) {
  TCompared compared(R"({"keep":{"s":[1]},"gone":{"x":[1]},"c":1})",
                     R"({"keep":{"s":[1]},"c":2,"new":{"y":[2]}})");
  TDiffTreeModel left(&compared.LeftModel, &compared.Rows.Left);
  TDiffTreeModel right(&compared.RightModel, &compared.Rows.Right);
  // In Fatal mode the tester aborts the test on the first inconsistency it finds in the proxy
  // model.
  QAbstractItemModelTester left_tester(&left,
                                       QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Starts at the root index (row 0) and descends by each row in `rows`, then reads the state role
  // at `column`.
  const auto state_at = [](const TDiffTreeModel& model, std::vector<int> rows, int column = 0) {
    QModelIndex index = model.index(0, 0);
    for (const int row : rows) index = model.index(row, 0, index);
    return static_cast<TDiffState>(
        model.data(index.siblingAtColumn(column), TDiffTreeModel::kDiffStateRole).toInt());
  };
  const struct {
    const TDiffTreeModel& Model;
    std::vector<int> Rows;
    TDiffState State;
  } items[] = {
      {left, {}, TDiffState::Holds},         {left, {0}, TDiffState::Same},
      {left, {0, 0}, TDiffState::Same},      {left, {0, 0, 0}, TDiffState::Same},
      {left, {1}, TDiffState::Removed},      {left, {1, 0, 0}, TDiffState::Removed},
      {left, {2}, TDiffState::Changed},      {right, {1}, TDiffState::Changed},
      {right, {2}, TDiffState::Added},       {right, {2, 0}, TDiffState::Added},
      {right, {2, 0, 0}, TDiffState::Added}, {right, {0, 0}, TDiffState::Same},
  };
  for (const auto& item : items) {
    // Asked twice: the second answer comes from what the first remembered.
    for (int column : {1, 0, 1}) EXPECT_EQ(state_at(item.Model, item.Rows, column), item.State);
  }
  // IndexOfItem finds each listed item in the proxy.
  for (std::size_t i = 0; i < compared.Rows.Right.Items().size(); ++i) {
    const QModelIndex index = right.IndexOfItem(static_cast<int>(i));
    EXPECT_EQ(right.State(index), compared.Rows.Right.Items()[i].State);
  }
}

class CompareWithFileTest : public ::testing::Test {
 protected:
  QString WriteFile(const QByteArray& bytes) {
    // Every call writes the same file name, replacing what an earlier call wrote; the QFile closes
    // when it goes out of scope at return.
    const QString name = dir.filePath(QStringLiteral("other.json"));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return name;
  }
  QTemporaryDir dir;
};

// The comparison keeps a copy of the window's document: releasing the original leaves it
// whole (the sanitizer build sees any cell read from the released one).
TEST_F(CompareWithFileTest, OutlivesTheWindowsDocument) {
  auto current = ParseDocument(R"({"a":[1,2,{"b":"x"}],"c":true})");
  const QString file = WriteFile(R"({"a":[1,{"b":"y"}],"c":true,"d":null})");
  TComparison comparison = CompareWithFile(*current, file);
  // The comparison's left side is a distinct object that holds the same JSON as the window's
  // document.
  EXPECT_NE(comparison.Left.get(), current.get());
  EXPECT_TRUE(diff::JsonEqual(*comparison.Left, *current));
  const std::string patch = diff::PatchText(comparison.Result);
  // The comparison is moved and the original document released, so all later checks read only what
  // the comparison owns.
  const TComparison moved = std::move(comparison);
  current.reset();
  EXPECT_EQ(diff::PatchText(moved.Result), patch);
  EXPECT_EQ(diff::PatchText(diff::Diff(*moved.Left, *moved.Right.TreeRoot)), patch);
  for (const TDiffSide::TItem& item : moved.Rows.Left.Items()) {
    // Each left item that has a cell still sees a typed value after the original is gone.
    if (item.Cell != nullptr) {
      EXPECT_NE(item.Cell->FTyp, json::jdtNone);
    }
  }
  // One stop per change.
  EXPECT_EQ(moved.Rows.Stops.size(), moved.Result.Changes.size());
}

TEST_F(CompareWithFileTest, ReportsWhatItCannotCompare) {
  const auto current = ParseDocument(R"({"a":1})");
  const struct {
    QByteArray Bytes;
    const char* Message;
  } cases[] = {
      {" \n", "Nothing to compare: the file is empty."},
      {"{\"a\":", nullptr},  // the parser's message
  };
  for (const auto& test : cases) {
    const QString file = WriteFile(test.Bytes);
    try {
      CompareWithFile(*current, file);
      ADD_FAILURE() << "no error for " << test.Bytes.constData();
    } catch (const Exception& error) {
      if (test.Message != nullptr) {
        EXPECT_STREQ(error.what(), test.Message);
      }
    }
  }
  // A file that does not exist raises EInOutError rather than a parse error.
  EXPECT_THROW(CompareWithFile(*current, dir.filePath(QStringLiteral("missing.json"))),
               EInOutError);
}

// Cancelled at each of its stopping points in turn (reading, parsing, comparing, mapping
// the rows), it raises ECancelled and releases what it built.
TEST_F(CompareWithFileTest, StopsAtEveryStoppingPoint) {
  std::string left = "[";
  std::string right = "[";
  // The two 150000-element arrays differ only at index 70000, so exactly one change is expected.
  // The size gives the read, parse, compare and mapping steps stopping points to cancel at.
  for (int i = 0; i < 150'000; ++i) {
    const char* sep = i == 0 ? "" : ",";
    left += sep + std::to_string(i);
    right += sep + std::to_string(i == 70'000 ? -1 : i);
  }
  left += "]";
  right += "]";
  const auto current = ParseDocument(left.c_str());
  const QString file = WriteFile(QByteArray::fromStdString(right));
  int cancelled = 0;
  const TComparison comparison = RunCancellingAtEveryStop(
      [&](TWorkControl& control) { return CompareWithFile(*current, file, &control); }, cancelled);
  // At least one cancelled run for each of the four steps named above.
  EXPECT_GE(cancelled, 4);
  ASSERT_EQ(comparison.Result.Changes.size(), 1u);
  EXPECT_EQ(comparison.Result.Changes[0].Path, u"/70000");
}

TEST(CompareRows, CountText) {
  // Zero gives a sentence; any other count is given with "change" or "changes".
  EXPECT_EQ(ChangeCountText(0), QStringLiteral("The documents are equal"));
  EXPECT_EQ(ChangeCountText(1), QStringLiteral("1 change"));
  EXPECT_EQ(ChangeCountText(12345), QStringLiteral("12345 changes"));
}

}  // namespace
}  // namespace quillmere::app
