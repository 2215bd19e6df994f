// Data tables: named fields, a sequence of rows, a current row and an open flag.
//
// TDataSet is the interface the logger reads; TMemTable is the in-memory table, whose cells
// hold a text or own a nested TMemTable. Navigation follows the usual data-set model: First
// moves to the first row, Next to the following one, and Eof becomes true once Next has gone
// past the last row (or at once for an empty table); the cursor then stays after the last
// row. Tables are used by one thread at a time.
//
// Errors: navigating or reading a closed table raises EDatabaseError "Cannot perform this
// operation on a closed dataset"; a field index out of range, or reading with no current
// row, raises EListError "List index out of bounds (%d)".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/exception.h"
#include "platform/object.h"

namespace quillmere {

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

class TDataSet : public TObject {
 public:
  virtual bool Active() const = 0;
  virtual std::int32_t FieldCount() const = 0;
  virtual std::u16string FieldName(std::int32_t index) const = 0;
  // The text of field `index` in the current row.
  virtual std::u16string FieldText(std::int32_t index) const = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
};

class TMemTable;

// One cell of a TMemTable: a text, or a nested table (its text is then "(DataSet)").
struct TMemCell {
  TMemCell() = default;
  TMemCell(std::u16string text) : Text(std::move(text)) {}  // NOLINT: implicit on purpose
  TMemCell(const char16_t* text) : Text(text) {}            // NOLINT
  explicit TMemCell(std::unique_ptr<TMemTable> nested);

  std::u16string Text;
  std::unique_ptr<TMemTable> Nested;
};

class TMemTable final : public TDataSet {
 public:
  explicit TMemTable(std::vector<std::u16string> field_names);
  ~TMemTable() override;

  void Open() noexcept;
  void Close() noexcept;
  // Appends a row with one cell per field (raises EListError for another number of cells).
  // Works on an open or closed table; the cursor stays where it is.
  void AppendRow(std::vector<TMemCell> cells);
  // The same with the cells given one by one: AppendRow(u"1", TMemCell(std::move(nested))).
  template <class... Cells>
  void AppendRow(Cells&&... cells) {
    std::vector<TMemCell> row;
    row.reserve(sizeof...(Cells));
    (row.emplace_back(std::forward<Cells>(cells)), ...);
    AppendRow(std::move(row));
  }
  std::int32_t RecordCount() const noexcept { return static_cast<std::int32_t>(FRows.size()); }

  bool Active() const override { return FActive; }
  std::int32_t FieldCount() const override { return static_cast<std::int32_t>(FNames.size()); }
  std::u16string FieldName(std::int32_t index) const override;
  std::u16string FieldText(std::int32_t index) const override;
  void First() override;
  void Next() override;
  bool Eof() const override;

  // The table nested in field `index` of the current row, or null when it holds a text.
  TMemTable* NestedTable(std::int32_t index) const;

 private:
  const TMemCell& CurrentCell(std::int32_t index) const;
  void CheckActive() const;

  std::vector<std::u16string> FNames;
  std::vector<std::vector<TMemCell>> FRows;
  std::size_t FCurrent = 0;
  bool FActive = false;
};

}  // namespace quillmere
