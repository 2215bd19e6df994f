#include "log/log_text.h"

#include <cmath>
#include <cstdint>

#include "platform/data_table.h"
#include "platform/exception.h"
#include "platform/float_text.h"
#include "platform/locale_settings.h"
#include "platform/string_list.h"
#include "platform/utf.h"

namespace quillmere::log {

namespace {

std::u16string Decimal(std::int64_t value) {
  return utf::AsciiToUtf16(std::to_string(value));
}

// The header line: each field name followed by `separator`.
std::u16string HeaderText(const TDataSet& table, std::u16string_view separator) {
  std::u16string text;
  for (std::int32_t i = 0; i < table.FieldCount(); ++i)
    text.append(table.FieldName(i)).append(separator);
  text += u'\n';
  return text;
}

// Table text with tab separators.
std::u16string DataSetText(TDataSet& table) {
  if (!table.Active()) return u"TDadaSet is closed";
  std::u16string text = HeaderText(table, u"\t");
  const std::int32_t fields = table.FieldCount();
  for (table.First(); !table.Eof(); table.Next()) {
    for (std::int32_t i = 0; i < fields; ++i) text.append(table.FieldText(i)).append(u"\t");
    text += u'\n';
  }
  return text;
}

// Table text with three-space separators; a nested table shows the fields of its current
// row (none when it is closed or has no current row).
std::u16string MemTableText(TMemTable& table) {
  if (!table.Active()) return u"TMemTable is closed";
  std::u16string text = HeaderText(table, u"   ");
  const std::int32_t fields = table.FieldCount();
  for (table.First(); !table.Eof(); table.Next()) {
    for (std::int32_t i = 0; i < fields; ++i) {
      text.append(u"   ").append(table.FieldText(i));
      const TMemTable* nested = table.NestedTable(i);
      if (!nested) continue;
      text += u"==>\u3010";
      if (nested->Active() && !nested->Eof()) {
        for (std::int32_t j = 0; j < nested->FieldCount(); ++j) {
          text.append(u"   ")
              .append(nested->FieldName(j))
              .append(u"->")
              .append(nested->FieldText(j));
        }
      }
      text += u"\u3011";
    }
    text += u'\n';
  }
  return text;
}

}  // namespace

char16_t LocaleDecimalSeparator() {
  return quillmere::LocaleDecimalSeparator();
}

std::u16string FloatText(double value) {
  return FloatText(value, LocaleDecimalSeparator());
}

std::u16string FloatText(double value, char16_t separator) {
  // The general text spells these "NAN" and "INF"; the log writes them as JSON text does.
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
  return GeneralFloatText(value, separator);
}

const char16_t* BoolText(bool value) noexcept {
  return value ? u"True" : u"False";
}

std::optional<std::u16string> VariantText(const TVariant& value) {
  if (value.IsArray()) {
    const TVariantArray& array = value.Array();
    std::u16string text;
    std::int64_t index = array.LowBound;
    for (const TVariant& element : array.Elements) {
      text.append(u"[")
          .append(Decimal(index++))
          .append(u"]=>")
          .append(element.ToString())
          .append(u"\t");
    }
    return text;
  }
  if (value.IsString()) return value.ToString();
  return std::nullopt;
}

std::u16string StringArrayText(const std::vector<std::u16string>& values) {
  if (values.empty()) return u"(TArray is empty)";
  std::u16string text;
  for (const auto& value : values) text.append(u",").append(value);
  return text;
}

std::u16string ObjectText(TObject* object) {
  if (const auto* list = dynamic_cast<const TStringList*>(object)) return list->Text();
  if (auto* memory = dynamic_cast<TMemTable*>(object)) return MemTableText(*memory);
  if (auto* table = dynamic_cast<TDataSet*>(object)) return DataSetText(*table);
  return u"Object is UnKnown";
}

std::u16string FieldValueText(const TFieldValue& value) {
  switch (value.Kind) {
    case tkInteger:
    case tkInt64:
      return Decimal(value.Int);
    case tkFloat:
      return FloatText(value.Float);
    case tkBoolean:
      return BoolText(value.Bool);
    case tkString:
      return value.Text;
    case tkChar:
      return std::u16string(1, static_cast<char16_t>(value.Int));
    case tkEnumeration: {
      const std::u16string* name = value.Enum ? value.Enum->MemberName(value.Int) : nullptr;
      return name ? *name : Decimal(value.Int);
    }
    case tkSet: {
      std::u16string text = u"[";
      bool first = true;
      for (int bit = 0; bit < 64; ++bit) {
        if ((static_cast<std::uint64_t>(value.Int) >> bit & 1u) == 0) continue;
        if (!first) text += u',';
        first = false;
        const std::u16string* name = value.Enum ? value.Enum->MemberName(bit) : nullptr;
        text += name ? *name : Decimal(bit);
      }
      return text + u"]";
    }
    case tkRecord:
      return value.Record ? value.Record->Name() : std::u16string();
    case tkArray: {
      std::u16string text;
      for (std::size_t i = 0; i < value.Elements.size(); ++i) {
        if (i > 0) text += u',';
        text += FieldValueText(value.Elements[i]);
      }
      return text;
    }
  }
  return {};
}

// "Each field puts a line feed before all built so far and appends its line" means a record's
// text is as many line feeds as it has fields, then the fields' lines. So the text is built
// as a list of pieces in which each record leaves a placeholder for its line feeds, filled
// in when the text is put together: linear in the output, whatever the nesting. Nested
// records are walked with an explicit stack.
void BuildRecordText(const TRecordTypeInfo& info, const void* record, std::u16string& text) {
  struct TPiece {
    std::u16string text;
    std::size_t record = SIZE_MAX;  // otherwise: the line feeds of this record
  };
  struct TFrame {
    const TRecordTypeInfo* info;
    const void* data;
    std::size_t next;
    std::size_t id;
  };
  std::vector<TPiece> pieces;
  std::vector<std::size_t> line_feeds;  // per record, the fields it has written
  std::vector<TFrame> stack;
  const auto open_record = [&](const TRecordTypeInfo* described, const void* data) {
    stack.push_back({described, data, 0, line_feeds.size()});
    pieces.push_back({{}, line_feeds.size()});
    line_feeds.push_back(0);
  };
  // Puts the pieces together, on success and, as the text so far, on an error.
  struct TAssemble {
    const std::vector<TPiece>& pieces;
    const std::vector<std::size_t>& line_feeds;
    std::u16string& out;
    ~TAssemble() {
      out.clear();
      for (const TPiece& piece : pieces) {
        if (piece.record == SIZE_MAX) {
          out += piece.text;
        } else {
          out.append(line_feeds[piece.record], u'\n');
        }
      }
    }
  } assemble{pieces, line_feeds, text};

  if (!record) throw EInvalidPointer();
  open_record(&info, record);
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    const auto& fields = frame.info->Fields();
    if (frame.next == fields.size()) {
      stack.pop_back();
      if (!stack.empty()) pieces.push_back({u"\n"});  // ends the parent's "Record Type:" line
      continue;
    }
    const TRecordTypeInfo::TField& field = fields[frame.next++];
    TFieldValue value;
    try {
      value = field.Read(frame.data);
    } catch (const std::exception&) {
      continue;  // a field that cannot be read is left out
    }
    if (value.Kind == tkRecord) {
      if (!value.Record || !value.RecordData) throw EInvalidPointer();
      ++line_feeds[frame.id];
      pieces.push_back({u"Record Type:" + field.Name + u":"});
      open_record(value.Record, value.RecordData);
      continue;
    }
    std::u16string line = field.Name + u":";
    if (value.Kind == tkArray) {
      line += u'(';
      line += FieldValueText(value);
      line += u')';
    } else {
      line += FieldValueText(value);
    }
    line += u'\n';
    ++line_feeds[frame.id];
    pieces.push_back({std::move(line)});
  }
}

std::u16string RecordText(const TRecordTypeInfo& info, const void* record) {
  std::u16string text;
  BuildRecordText(info, record, text);
  return text;
}

}  // namespace quillmere::log
