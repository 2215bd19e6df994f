#include "app/core/tree_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/core/json_tree_model.h"
#include "model/json.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;

const char16_t* const kDocument =
    u"{\"foo\": \"bar\", \"bar\": {\"key\": \"value\"},"
    u" \"array\": [10, 20, {\"key1\": \"value1\", \"subarray\": [100, 200], \"key2\": \"Value2\"}],"
    u" \"n\": null, \"flag\": true, \"a.b\": 1.5, \"empty\": {}}";

// The paths of the items a search finds, in the order found, read back through the tree
// model so that the rows are checked against the items they name.
std::vector<std::string> FoundPaths(const TJsonBaseObject* root, const TSearchOptions& options) {
  TJsonTreeModel model;
  model.SetDocument(const_cast<TJsonBaseObject*>(root));
  std::vector<std::string> paths;
  const TSearchMatcher matcher(options);
  const std::atomic<bool> cancel{false};
  EXPECT_TRUE(SearchTree(root, options, matcher, cancel, [&](std::span<const int> rows) {
    const QModelIndex item = model.IndexAt({rows.begin(), rows.end()});
    EXPECT_TRUE(item.isValid());
    paths.push_back(model.Path(item).toStdString());
  }));
  return paths;
}

TSearchOptions Options(const char* text, bool keys, bool values, bool paths, bool regex = false,
                       bool case_sensitive = false) {
  TSearchOptions options;
  options.Text = QString::fromUtf8(text);
  options.Keys = keys;
  options.Values = values;
  options.Paths = paths;
  options.RegularExpression = regex;
  options.CaseSensitive = case_sensitive;
  return options;
}

using Paths = std::vector<std::string>;

TEST(SearchTree, FindsKeysValuesAndPathsInTreeOrder) {
  const std::unique_ptr<TJsonBaseObject> doc = TJsonBaseObject::Parse(kDocument);
  struct Row {
    TSearchOptions options;
    Paths found;
  };
  const Row rows[] = {
      // Keys only: member names, never element labels or values.
      {Options("key", true, false, false), {"$.bar.key", "$.array[2].key1", "$.array[2].key2"}},
      {Options("bar", true, false, false), {"$.bar", "$.array[2].subarray"}},
      // Values only: a string's characters, numbers and literals as the output pane shows.
      {Options("bar", false, true, false), {"$.foo"}},
      {Options("value", false, true, false), {"$.bar.key", "$.array[2].key1", "$.array[2].key2"}},
      {Options("20", false, true, false), {"$.array[1]", "$.array[2].subarray[1]"}},
      {Options("null", false, true, false), {"$.n"}},
      {Options("true", false, true, false), {"$.flag"}},
      {Options("1.5", false, true, false), {"$[\"a.b\"]"}},
      // Both: an item counts once even when name and value match.
      {Options("bar", true, true, false), {"$.foo", "$.bar", "$.array[2].subarray"}},
      // Case: insensitive by default.
      {Options("VALUE2", false, true, false), {"$.array[2].key2"}},
      {Options("Value", false, true, false, false, true), {"$.array[2].key2"}},
      // Paths as shown, indexes included; each item before its children.
      {Options("[2]", false, false, true),
       {"$.array[2]", "$.array[2].key1", "$.array[2].subarray", "$.array[2].subarray[0]",
        "$.array[2].subarray[1]", "$.array[2].key2"}},
      // A name the dotted form cannot carry is a quoted step of the shown path.
      {Options("$[\"a.b\"]", false, false, true), {"$[\"a.b\"]"}},
      {Options("$.a.b", false, false, true), {}},
      {Options("subarray[1]", false, false, true), {"$.array[2].subarray[1]"}},
      // Regular expressions, anchored against the whole text of a name, value or path.
      {Options("^key\\d$", true, false, false, true), {"$.array[2].key1", "$.array[2].key2"}},
      {Options("^\\$\\.array\\[\\d\\]$", false, false, true, true),
       {"$.array[0]", "$.array[1]", "$.array[2]"}},
      {Options("^v", false, true, false, true, true), {"$.bar.key", "$.array[2].key1"}},
      {Options("^v", false, true, false, true, false),
       {"$.bar.key", "$.array[2].key1", "$.array[2].key2"}},
      // Nothing to look in, and nothing found.
      {Options("key", false, false, false), {}},
      {Options("nowhere", true, true, true), {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FoundPaths(doc.get(), row.options), row.found) << row.options.Text.toStdString();
  }
}

TEST(SearchTree, PathsOfATopLevelArrayStartWithItsIndex) {
  const std::unique_ptr<TJsonBaseObject> doc = TJsonBaseObject::Parse(u"[1, {\"a\": null}, [2]]");
  EXPECT_EQ(FoundPaths(doc.get(), Options("$[2]", false, false, true)), (Paths{"$[2]", "$[2][0]"}));
  EXPECT_EQ(FoundPaths(doc.get(), Options("a", true, false, false)), (Paths{"$[1].a"}));
}

TEST(SearchMatcher, RejectsEmptyTextAndBadExpressions) {
  const TSearchMatcher empty(Options("", true, true, true));
  EXPECT_FALSE(empty.IsValid());
  EXPECT_TRUE(empty.ErrorString().isEmpty());
  EXPECT_FALSE(empty.Matches(u"anything"));

  const TSearchMatcher bad(Options("a(b", true, true, true, true));
  EXPECT_FALSE(bad.IsValid());
  EXPECT_FALSE(bad.ErrorString().isEmpty());

  // Plain text is never read as a pattern.
  const TSearchMatcher plain(Options("a(b", true, true, true));
  EXPECT_TRUE(plain.Matches(u"xa(by"));
  EXPECT_FALSE(plain.Matches(u"ab"));
}

TEST(SearchTree, StopsWhenCancelled) {
  const std::unique_ptr<TJsonBaseObject> doc = TJsonBaseObject::Parse(kDocument);
  const TSearchOptions options = Options("key", true, false, false);
  const TSearchMatcher matcher(options);

  std::atomic<bool> cancel{true};
  int found = 0;
  EXPECT_FALSE(SearchTree(doc.get(), options, matcher, cancel, [&](auto) { ++found; }));
  EXPECT_EQ(found, 0);

  // Set from inside the first match: nothing more is reported.
  cancel = false;
  EXPECT_FALSE(SearchTree(doc.get(), options, matcher, cancel, [&](auto) {
    ++found;
    cancel = true;
  }));
  EXPECT_EQ(found, 1);
}

TEST(SearchTree, DeepDocumentsNeedNoRecursion) {
  const int depth = 300000;
  std::u16string text;
  for (int i = 0; i < depth; ++i) text += u"{\"d\":";
  text += u"\"needle\"";
  text += std::u16string(depth, u'}');
  const std::unique_ptr<TJsonBaseObject> doc = TJsonBaseObject::Parse(text);
  const TSearchOptions options = Options("needle", false, true, false);
  const TSearchMatcher matcher(options);
  const std::atomic<bool> cancel{false};
  std::vector<int> rows;
  EXPECT_TRUE(SearchTree(doc.get(), options, matcher, cancel, [&](std::span<const int> found) {
    rows.assign(found.begin(), found.end());
  }));
  EXPECT_EQ(rows, std::vector<int>(depth, 0));
}

TEST(MatchList, KeepsEachMatchsRows) {
  TMatchList list;
  list.Add(std::vector<int>{1, 2});
  list.Add(std::vector<int>{});
  TMatchList more;
  more.Add(std::vector<int>{3});
  list.Append(more);
  ASSERT_EQ(list.Size(), 3u);
  EXPECT_EQ(list.RowVector(0), (std::vector<int>{1, 2}));
  EXPECT_TRUE(list.RowVector(1).empty());
  EXPECT_EQ(list.RowVector(2), (std::vector<int>{3}));
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

}  // namespace
}  // namespace quillmere::app
