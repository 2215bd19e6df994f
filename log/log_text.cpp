#include "log/log_text.h"

#include <clocale>
#include <cmath>
#include <mutex>

#include "platform/data_table.h"
#include "platform/exception.h"
#include "platform/float_text.h"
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
  // localeconv fills one static structure; calls from several threads must not overlap.
  static std::mutex lock;
  std::string point;
  {
    std::lock_guard guard(lock);
    const std::lconv* conv = std::localeconv();
    if (conv && conv->decimal_point) point = conv->decimal_point;
  }
  const std::u16string utf16 = utf::Utf8ToUtf16(point);
  return utf16.size() == 1 ? utf16[0] : u'.';
}

std::u16string FloatText(double value) {
  return FloatText(value, LocaleDecimalSeparator());
}

std::u16string FloatText(double value, char16_t separator) {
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

// Nested records are walked with an explicit stack of frames; a finished frame's text is
// folded into its parent as one "Record Type:" line.
void BuildRecordText(const TRecordTypeInfo& info, const void* record, std::u16string& text) {
  struct Frame {
    const TRecordTypeInfo* info;
    const void* data;
    std::size_t next;
    std::u16string name;  // the field that holds this record in its parent
    std::u16string text;
  };
  text.clear();
  if (!record) throw EInvalidPointer();
  std::vector<Frame> stack;
  stack.push_back({&info, record, 0, {}, {}});
  // On an error the outermost text is what has been built so far.
  struct Publish {
    std::vector<Frame>& stack;
    std::u16string& out;
    ~Publish() {
      if (!stack.empty()) out = std::move(stack.front().text);
    }
  } publish{stack, text};

  while (true) {
    Frame& frame = stack.back();
    const auto& fields = frame.info->Fields();
    if (frame.next == fields.size()) {
      if (stack.size() == 1) return;
      Frame done = std::move(stack.back());
      stack.pop_back();
      Frame& parent = stack.back();
      parent.text = u"\n" + parent.text + u"Record Type:" + done.name + u":" + done.text + u"\n";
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
      stack.push_back({value.Record, value.RecordData, 0, field.Name, {}});
      continue;
    }
    std::u16string line = field.Name + u":";
    if (value.Kind == tkArray) {
      line += u"(" + FieldValueText(value) + u")";
    } else {
      line += FieldValueText(value);
    }
    frame.text = u"\n" + frame.text + line + u"\n";
  }
}

std::u16string RecordText(const TRecordTypeInfo& info, const void* record) {
  std::u16string text;
  BuildRecordText(info, record, text);
  return text;
}

}  // namespace quillmere::log
