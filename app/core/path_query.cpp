#include "app/core/path_query.h"

#include <QChar>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/core/line_escape.h"
#include "app/core/qt_text.h"

#include "model/json_array.h"
#include "model/json_object.h"
#include "platform/hex_digit.h"
#include "platform/utf.h"

namespace quillmere::app {

namespace {

// --- Writing shown paths ---

constexpr bool IsAsciiLetter(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr bool IsAsciiDigit(char16_t c) noexcept {
  return c >= u'0' && c <= u'9';
}

// A unit of the Basic Multilingual Plane beyond ASCII that stands for a character of its
// own (a surrogate does not).
bool IsOtherBmpUnit(char16_t c) noexcept {
  return c >= 0x80 && !QChar::isSurrogate(c);
}

void AppendUnits(QString& out, const char16_t* units, std::size_t count) {
  out.append(QStringView(units, static_cast<qsizetype>(count)));
}

void AppendUnits(std::u16string& out, const char16_t* units, std::size_t count) {
  out.append(units, count);
}

template <class Text>
void AppendQuoted(Text& out, std::u16string_view name) {
  AppendUnits(out, u"[\"", 2);
  AppendLineEscaped(out, name, TLineEscape::QuotedName);
  AppendUnits(out, u"\"]", 2);
}

template <class Text>
void AppendMember(Text& out, std::u16string_view name) {
  if (!IsDottedName(name)) {
    AppendQuoted(out, name);
    return;
  }
  AppendUnits(out, u".", 1);
  AppendUnits(out, name.data(), name.size());
}

// --- Reading typed paths with quoted steps ---

[[noreturn]] void RaiseInvalidPath(std::u16string_view quoted) {
  throw json::EJsonPathException(u"Invalid JSON path \"" + std::u16string(quoted) + u"\"");
}

[[noreturn]] void RaiseNullOnPath(std::u16string_view quoted) {
  throw json::EJsonPathException(u"JSON path contains null value (\"" + std::u16string(quoted) +
                                 u"\")");
}

[[noreturn]] void RaiseIndexOutOfBounds(std::int32_t count, std::u16string_view quoted) {
  throw json::EJsonPathException(u"JSON path index out of bounds (" +
                                 utf::AsciiToUtf16(std::to_string(count)) + u") \"" +
                                 std::u16string(quoted) + u"\"");
}

// The path through the unit at `pos`, or the whole path when `pos` is at its end.
std::u16string_view Through(std::u16string_view path, std::size_t pos) noexcept {
  return path.substr(0, pos + 1);
}

// One step of a typed path: a member by name or an element by index, and where it stands
// in the path.
struct TTypedStep {
  bool Member = false;
  std::u16string Name;
  std::int64_t Index = 0;
  std::size_t Begin = 0;  // the position of its first unit
  std::size_t End = 0;    // just past its last unit
};

// Reads a quoted name from just after its opening `quote` and leaves `pos` past the
// closing one.
std::u16string ReadQuotedName(std::u16string_view path, std::size_t& pos, char16_t quote) {
  std::u16string name;
  for (;;) {
    if (pos == path.size()) RaiseInvalidPath(path);
    const char16_t c = path[pos++];
    if (c == quote) return name;
    if (c != u'\\') {
      name += c;
      continue;
    }
    if (pos == path.size()) RaiseInvalidPath(path);
    const char16_t escaped = path[pos];
    switch (escaped) {
      case u'"':
      case u'\'':
      case u'\\':
      case u'/':
        name += escaped;
        break;
      case u'b':
        name += u'\b';
        break;
      case u'f':
        name += u'\f';
        break;
      case u'n':
        name += u'\n';
        break;
      case u'r':
        name += u'\r';
        break;
      case u't':
        name += u'\t';
        break;
      case u'u': {
        unsigned unit = 0;
        for (int k = 0; k < 4; ++k) {
          ++pos;
          const int digit = pos < path.size() ? HexDigitValue(path[pos]) : -1;
          if (digit < 0) RaiseInvalidPath(Through(path, pos));
          unit = unit * 16 + static_cast<unsigned>(digit);
        }
        name += static_cast<char16_t>(unit);
        break;
      }
      default:
        RaiseInvalidPath(Through(path, pos));
    }
    ++pos;
  }
}

// Reads the digits of an index and its "]" from `pos` and leaves `pos` past the "]".
// Values beyond the 32-bit range saturate, so they always fail the bounds check.
std::int64_t ReadIndex(std::u16string_view path, std::size_t& pos) {
  constexpr std::int64_t kSaturated = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t index = 0;
  while (pos < path.size() && IsAsciiDigit(path[pos])) {
    if (index < kSaturated) index = index * 10 + (path[pos] - u'0');
    ++pos;
  }
  if (pos == path.size() || path[pos] != u']') RaiseInvalidPath(Through(path, pos));
  ++pos;
  return index < kSaturated ? index : kSaturated;
}

// Appends the steps of `path` to `steps`; raises the invalid-path error for text that
// is not a path.
void ReadSteps(std::u16string_view path, std::vector<TTypedStep>& steps) {
  const std::size_t n = path.size();
  std::size_t pos = 0;
  if (n > 0 && path[0] == u'$' && (n == 1 || path[1] == u'.' || path[1] == u'[')) pos = 1;
  bool bare_name = pos == 0;  // the first step may be a name without its "."
  while (pos < n) {
    TTypedStep step;
    step.Begin = pos;
    if (path[pos] == u'[') {
      ++pos;
      if (pos < n && (path[pos] == u'"' || path[pos] == u'\'')) {
        const char16_t quote = path[pos++];
        step.Member = true;
        step.Name = ReadQuotedName(path, pos, quote);
        if (pos == n || path[pos] != u']') RaiseInvalidPath(Through(path, pos));
        ++pos;
      } else {
        step.Index = ReadIndex(path, pos);
      }
    } else {
      if (!bare_name) {
        if (path[pos] != u'.') RaiseInvalidPath(Through(path, pos));
        ++pos;
      }
      const std::size_t start = pos;
      while (pos < n && path[pos] != u'.' && path[pos] != u'[') ++pos;
      if (pos == start) RaiseInvalidPath(Through(path, pos));
      step.Member = true;
      step.Name.assign(path.substr(start, pos - start));
    }
    bare_name = false;
    step.End = pos;
    steps.push_back(std::move(step));
  }
}

bool HasQuotedStep(std::u16string_view path) noexcept {
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i] == u'[' && (path[i + 1] == u'"' || path[i + 1] == u'\'')) return true;
  }
  return false;
}

// Evaluates `steps` (read from `path`) from `root` as the model's read-only lookup does.
json::TJsonPathValue WalkSteps(const json::TJsonObject* root, std::u16string_view path,
                               const std::vector<TTypedStep>& steps) {
  enum class TAt { kRoot, kCell, kAbsent };
  TAt at = TAt::kRoot;
  const json::TJsonDataValue* cell = nullptr;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const TTypedStep& step = steps[k];
    if (step.Member) {
      if (at == TAt::kAbsent) continue;  // below a missing member every member is missing
      // Raises the cast error for a cell that holds neither an object nor a null.
      const json::TJsonObject* object = at == TAt::kRoot ? root : cell->ReadObject();
      if (object == nullptr) {
        if (k + 1 == steps.size()) return {};
        RaiseNullOnPath(path.substr(0, step.Begin));
      }
      const std::int32_t index = object->IndexOf(step.Name);
      if (index < 0) {
        at = TAt::kAbsent;
        continue;
      }
      cell = object->GetItem(index);
      at = TAt::kCell;
      continue;
    }
    if (at == TAt::kRoot) {
      throw json::EJsonCastException(u"Cannot cast " +
                                     std::u16string(json::KindNames[json::jdtObject]) + u" into " +
                                     std::u16string(json::KindNames[json::jdtArray]));
    }
    // A missing member, a member without value and an array cell without array count as
    // an empty array; ReadArray raises the cast error for any other kind.
    const json::TJsonArray* array = at == TAt::kCell ? cell->ReadArray() : nullptr;
    const std::int32_t count = array == nullptr ? 0 : array->Count();
    if (step.Index >= count) RaiseIndexOutOfBounds(count, path.substr(0, step.End));
    cell = &array->Cell(static_cast<std::int32_t>(step.Index));
    at = TAt::kCell;
  }
  switch (at) {
    case TAt::kRoot:
      return json::TJsonPathValue::Root(root);
    case TAt::kCell:
      return json::TJsonPathValue::Reference(cell);
    case TAt::kAbsent:
      break;
  }
  return {};
}

}  // namespace

bool IsDottedName(std::u16string_view name) noexcept {
  if (name.empty()) return false;
  const char16_t first = name.front();
  if (!IsAsciiLetter(first) && first != u'_' && !(IsOtherBmpUnit(first) && QChar::isLetter(first)))
    return false;
  for (const char16_t c : name.substr(1)) {
    if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_') continue;
    if (IsOtherBmpUnit(c) && (QChar::isLetterOrNumber(c) || QChar::isMark(c))) continue;
    return false;
  }
  return true;
}

void AppendMemberStep(QString& path, std::u16string_view name) {
  AppendMember(path, name);
}

void AppendMemberStep(std::u16string& path, std::u16string_view name) {
  AppendMember(path, name);
}

void AppendQuotedMemberStep(QString& path, std::u16string_view name) {
  AppendQuoted(path, name);
}

QString ConvertPathToQuery(const QString& shown_path, bool wrapped_array) {
  QString query = shown_path;
  query.remove(QStringLiteral("$."));
  if (wrapped_array) {
    query.remove(u'$');
    query.prepend(QStringLiteral("myJsonArray"));
  }
  return query;
}

json::TJsonPathValue EvaluateQuery(const json::TJsonObject* root, const QString& query) {
  return json::LookupPath(root, U16View(query));
}

json::TJsonPathValue EvaluatePath(const json::TJsonObject* root, bool wrapped_array,
                                  const QString& shown_path) {
  const std::u16string_view path = U16View(shown_path);
  if (!HasQuotedStep(path)) {
    return EvaluateQuery(root, ConvertPathToQuery(shown_path, wrapped_array));
  }
  std::vector<TTypedStep> steps;
  if (wrapped_array) {
    // The tree's "$" of a top-level array is the wrapper's member.
    TTypedStep wrapper;
    wrapper.Member = true;
    wrapper.Name = u"myJsonArray";
    steps.push_back(std::move(wrapper));
  }
  ReadSteps(path, steps);
  return WalkSteps(root, path, steps);
}

QString RenderValue(const json::TJsonPathValue& value) {
  switch (value.ValueType()) {
    case json::jdtArray:
      if (const json::TJsonArray* array = value.AsArray()) return ToQString(array->ToJSON(false));
      return QStringLiteral("[]\n");
    case json::jdtObject:
      if (value.IsNull()) return QStringLiteral("null");
      return ToQString(value.AsObject()->ToJSON(false));
    default:
      return ToQString(value.ToString());
  }
}

QString TrimTypedPath(const QString& typed) {
  qsizetype begin = 0;
  qsizetype end = typed.size();
  while (begin < end && typed[begin].unicode() <= 32) ++begin;
  while (end > begin && typed[end - 1].unicode() <= 32) --end;
  return typed.mid(begin, end - begin);
}

bool AcceptsPathSyntax(const QString& shown_path, bool wrapped_array) {
  const std::u16string_view path = U16View(shown_path);
  if (HasQuotedStep(path)) {
    std::vector<TTypedStep> steps;
    try {
      ReadSteps(path, steps);
    } catch (const json::EJsonPathException&) {
      return false;
    }
    return true;
  }
  const QString query = ConvertPathToQuery(shown_path, wrapped_array);
  const std::u16string_view text = U16View(query);
  const std::size_t n = text.size();
  std::size_t pos = 0;
  if (n == 0) return true;  // the root
  for (;;) {
    const std::size_t name_start = pos;
    while (pos < n && text[pos] != u'.' && text[pos] != u'[') ++pos;
    if (pos == name_start) return false;
    while (pos < n && text[pos] == u'[') {
      ++pos;
      while (pos < n && IsAsciiDigit(text[pos])) ++pos;
      if (pos == n || text[pos] != u']') return false;
      ++pos;
    }
    if (pos == n) return true;
    if (text[pos] != u'.') return false;
    ++pos;
  }
}

QString QueryText(const json::TJsonObject* root, bool wrapped_array, const QString& shown_path) {
  return RenderValue(EvaluatePath(root, wrapped_array, shown_path));
}

}  // namespace quillmere::app
