/*
 * Tests an in-memory table: moving over its rows and stopping at the end, the errors raised on a
 * closed table or on a bad field index or row width, cells that own nested tables, and tearing
 * down a very deep chain of nested tables.
 */
#include "platform/data_table.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(MemTable, NavigatesRowsAndStopsAfterTheLast) {
  TMemTable table({u"a", u"b"});
  table.AppendRow(u"1", u"2");
  table.AppendRow(u"3", u"4");
  // Navigation needs an open table, so First before Open raises EDatabaseError.
  EXPECT_THROW(table.First(), EDatabaseError);
  table.Open();
  EXPECT_EQ(table.FieldName(1), u"b");
  EXPECT_EQ(table.FieldText(0), u"1");
  table.Next();
  EXPECT_EQ(table.FieldText(1), u"4");
  table.Next();
  EXPECT_TRUE(table.Eof());
  // Next at the end does not raise; the table stays at Eof.
  table.Next();
  EXPECT_TRUE(table.Eof());
  EXPECT_THROW((void)table.FieldText(0), EListError);  // no current row
  table.First();
  EXPECT_EQ(table.FieldText(0), u"1");
  EXPECT_THROW((void)table.FieldText(2), EListError);
  // A row must give one value per field, so one value for two fields raises EListError.
  EXPECT_THROW(table.AppendRow(u"only one"), EListError);
  table.Close();
  try {
    (void)table.FieldText(0);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Cannot perform this operation on a closed dataset");
  }
}

TEST(MemTable, EmptyTableIsAtEofAndNestedTablesAreOwned) {
  TMemTable empty({u"a"});
  empty.Open();
  EXPECT_TRUE(empty.Eof());
  auto nested = std::make_unique<TMemTable>(std::vector<std::u16string>{u"k"});
  TMemTable* view = nested.get();
  TMemTable table({u"n"});
  // The cell takes over the unique_ptr, so the outer table owns the nested one and view is only an
  // alias, compared below.
  table.AppendRow(TMemCell(std::move(nested)));
  table.Open();
  EXPECT_EQ(table.NestedTable(0), view);
  // A cell holding a nested table reads as this fixed text, not as its contents.
  EXPECT_EQ(table.FieldText(0), u"(DataSet)");
}

TEST(MemTable, DeepChainOfNestedTablesIsDestroyedWithoutRecursion) {
  auto table = std::make_unique<TMemTable>(std::vector<std::u16string>{u"n"});
  // Each round makes the previous table the only cell of a new one, giving 200000 levels; the test
  // passes only if the reset below returns.
  for (int i = 0; i < 200000; ++i) {
    auto outer = std::make_unique<TMemTable>(std::vector<std::u16string>{u"n"});
    outer->AppendRow(TMemCell(std::move(table)));
    table = std::move(outer);
  }
  table.reset();
  SUCCEED();
}

}  // namespace
}  // namespace quillmere
