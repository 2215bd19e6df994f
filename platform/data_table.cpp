/*
 * Implements the in-memory table: rows of cells kept in field order, a row index as cursor, and an
 * open flag that every navigation and cell read checks first. Each cell holds a text or owns a
 * nested table, and destruction flattens the nesting through a work list.
 */
#include "platform/data_table.h"

#include <string>

#include "platform/utf.h"

namespace quillmere {

namespace {

[[noreturn]] void RaiseIndex(std::int64_t index) {
  throw EListError(u"List index out of bounds (" + utf::AsciiToUtf16(std::to_string(index)) + u")");
}

}  // namespace

TMemCell::TMemCell(std::unique_ptr<TMemTable> nested)
    : Text(u"(DataSet)"), Nested(std::move(nested)) {}

TMemTable::TMemTable(std::vector<std::u16string> field_names) : FNames(std::move(field_names)) {}

// Nested tables are owned by cells; a deep chain of them is taken apart level by level
// here so that destruction never recurses on the nesting depth.
TMemTable::~TMemTable() {
  std::vector<std::unique_ptr<TMemTable>> pending;
  const auto collect = [&pending](TMemTable& table) {
    for (auto& row : table.FRows) {
      for (auto& cell : row) {
        if (cell.Nested) pending.push_back(std::move(cell.Nested));
      }
    }
  };
  collect(*this);
  // Each table popped here is destroyed at the end of its iteration, after collect has moved its
  // nested tables out, so its own destructor finds none and the stack stays one level deep
  // whatever the chain length.
  while (!pending.empty()) {
    std::unique_ptr<TMemTable> table = std::move(pending.back());
    pending.pop_back();
    collect(*table);
  }
}

void TMemTable::Open() noexcept {
  FActive = true;
  FCurrent = 0;
}

void TMemTable::Close() noexcept {
  FActive = false;
}

void TMemTable::AppendRow(std::vector<TMemCell> cells) {
  // A row needs exactly one cell per field: 3 cells for 2 fields raises with index 3.
  if (cells.size() != FNames.size()) RaiseIndex(static_cast<std::int64_t>(cells.size()));
  FRows.push_back(std::move(cells));
}

void TMemTable::CheckActive() const {
  if (!FActive) throw EDatabaseError(u"Cannot perform this operation on a closed dataset");
}

std::u16string TMemTable::FieldName(std::int32_t index) const {
  if (index < 0 || index >= FieldCount()) RaiseIndex(index);
  return FNames[static_cast<std::size_t>(index)];
}

const TMemCell& TMemTable::CurrentCell(std::int32_t index) const {
  CheckActive();
  // Past the last row, or in an empty table, there is no current cell, so this raises with the
  // cursor position.
  if (FCurrent >= FRows.size()) RaiseIndex(static_cast<std::int64_t>(FCurrent));
  if (index < 0 || index >= FieldCount()) RaiseIndex(index);
  return FRows[FCurrent][static_cast<std::size_t>(index)];
}

std::u16string TMemTable::FieldText(std::int32_t index) const {
  return CurrentCell(index).Text;
}

TMemTable* TMemTable::NestedTable(std::int32_t index) const {
  return CurrentCell(index).Nested.get();
}

void TMemTable::First() {
  CheckActive();
  FCurrent = 0;
}

void TMemTable::Next() {
  CheckActive();
  // The cursor stops one past the last row, so further Next calls keep Eof true.
  if (FCurrent < FRows.size()) ++FCurrent;
}

bool TMemTable::Eof() const {
  CheckActive();
  return FCurrent >= FRows.size();
}

}  // namespace quillmere
