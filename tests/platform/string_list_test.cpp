/*
 * Checks TStringList splitting and joining. SetText breaks at LF, CR and CRLF, and a trailing
 * break adds no empty line. Text ends every line with LF, and Strings rejects an index outside the
 * list with EListError, naming the index.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include "platform/exception.h"

namespace quillmere {
namespace {

struct SplitRow {
  std::u16string text;
  std::vector<std::u16string> lines;
};

TEST(StringList, SetTextSplitsAtEveryLineBreak) {
  const SplitRow rows[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\n", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\rb\n\nc", {u"a", u"b", u"", u"c"}},
      {u"\n", {u""}},
      {u"a\n\r", {u"a", u""}},  // LF then CR: two breaks
  };
  for (const auto& row : rows) {
    TStringList list;
    list.SetText(row.text);
    EXPECT_EQ(list.Lines(), row.lines);
  }
}

TEST(StringList, TextEndsEveryLineAndIndexIsChecked) {
  TStringList list{u"a", u"b"};
  EXPECT_EQ(list.Text(), u"a\nb\n");
  EXPECT_EQ(list.Strings(1), u"b");
  try {
    (void)list.Strings(2);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (2)");
  }
  // Negative indexes are rejected too.
  EXPECT_THROW((void)list.Strings(-1), EListError);
}

}  // namespace
}  // namespace quillmere
