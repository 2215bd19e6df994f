/*
 * Implements the run-time side of property reflection: TObject::ClassName and the TPropertyInfo
 * accessors. Each typed Get/Set pair passes a form number, the index of its alternative in
 * TPropertyValue, through Get or Set. These check the form against the property's kind before
 * calling the getter or setter stored by TClassRegistration. The set helpers convert between bit
 * masks and comma-separated element names. The detail functions give the header's templates their
 * UTF conversions.
 */
#include "platform/reflection.h"

#include <cstddef>
#include <typeinfo>

#include "platform/unicode_case.h"
#include "platform/utf.h"

namespace quillmere {

namespace {

// The readable form of an Itanium-mangled class name: "4TFoo" -> "TFoo",
// "N2ns4TFooE" -> "ns::TFoo". Anything else (templates, local classes, other ABIs) is
// returned as the compiler gave it.
std::string ReadableTypeName(const char* mangled) {
  // For example, "N2ns4TFooE" skips the N, reads 2 "ns" and 4 "TFoo", and then requires the
  // closing E, giving "ns::TFoo".
  const std::string_view name(mangled);
  std::size_t pos = 0;
  const bool nested = !name.empty() && name[0] == 'N';
  if (nested) pos = 1;
  std::string out;
  while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9') {
    std::size_t length = 0;
    while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9') {
      length = length * 10 + static_cast<std::size_t>(name[pos++] - '0');
      // Gives up as soon as a length exceeds the whole name, which also stops the digit
      // accumulation from overflowing.
      if (length > name.size()) return std::string(name);
    }
    // A length that runs past the end of the text means this is not the simple form, so the raw
    // name is returned.
    if (length > name.size() - pos) return std::string(name);
    if (!out.empty()) out += "::";
    const std::string_view part = name.substr(pos, length);
    // _GLOBAL__N_1 is how the anonymous namespace appears in the name.
    out += part == "_GLOBAL__N_1" ? std::string_view("(anonymous namespace)") : part;
    pos += length;
  }
  // Anything left over, such as template arguments or a missing E, returns the whole input
  // unchanged.
  const bool complete = nested ? pos + 1 == name.size() && name[pos] == 'E' : pos == name.size();
  return complete && !out.empty() ? out : std::string(name);
}

[[noreturn]] void RaiseWrongKind(const std::u16string& name) {
  throw EPropertyError(u"Property \"" + name + u"\" is not of that kind");
}

// The transport form (index into TPropertyValue) of each kind; -1: no accessors.
int FormOf(TPropertyKind kind) noexcept {
  // The results are the indices of int64, double, u16string and TVariant within TPropertyValue.
  switch (kind) {
    case pkInteger:
    case pkChar:
    case pkWideChar:
    case pkBoolean:
    case pkEnumeration:
    case pkInt64:
    case pkSet:
      return 0;
    case pkFloat:
    case pkDateTime:
      return 1;
    case pkString:
      return 2;
    case pkVariant:
      return 3;
    // pkOther gets -1, which matches no form, so its null getter and setter are never called.
    case pkOther:
      break;
  }
  return -1;
}

bool IsBlank(char16_t unit) noexcept {
  // Blanks are all code units up to and including the space, control characters included.
  return unit <= u' ';
}

std::u16string_view TrimBlanks(std::u16string_view text) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::u16string TObject::ClassName() const {
  // A registered class name wins. Otherwise typeid of *this names the dynamic class, made readable
  // where it is a plain one.
  if (const TClassInfo* info = ClassInfo()) return info->ClassName();
  return utf::Utf8ToUtf16(ReadableTypeName(typeid(*this).name()));
}

// ---------------------------------------------------------------------------------------
// TPropertyInfo
// ---------------------------------------------------------------------------------------

TPropertyValue TPropertyInfo::Get(const TObject& object, std::size_t form) const {
  // The check comes first, so a kind mismatch raises EPropertyError instead of std::get failing on
  // the wrong alternative.
  if (FormOf(FKind) != static_cast<int>(form)) RaiseWrongKind(FName);
  return FGetter(object);
}

void TPropertyInfo::Set(TObject& object, TPropertyValue value, std::size_t form) const {
  if (FormOf(FKind) != static_cast<int>(form)) RaiseWrongKind(FName);
  FSetter(object, std::move(value));
}

std::int64_t TPropertyInfo::GetOrdinal(const TObject& object) const {
  return std::get<std::int64_t>(Get(object, 0));
}

void TPropertyInfo::SetOrdinal(TObject& object, std::int64_t value) const {
  Set(object, value, 0);
}

double TPropertyInfo::GetFloat(const TObject& object) const {
  return std::get<double>(Get(object, 1));
}

void TPropertyInfo::SetFloat(TObject& object, double value) const {
  Set(object, value, 1);
}

std::u16string TPropertyInfo::GetString(const TObject& object) const {
  return std::get<std::u16string>(Get(object, 2));
}

void TPropertyInfo::SetString(TObject& object, std::u16string value) const {
  Set(object, std::move(value), 2);
}

TVariant TPropertyInfo::GetVariant(const TObject& object) const {
  return std::get<TVariant>(Get(object, 3));
}

void TPropertyInfo::SetVariant(TObject& object, TVariant value) const {
  Set(object, std::move(value), 3);
}

std::u16string TPropertyInfo::GetSetText(const TObject& object) const {
  if (FKind != pkSet) RaiseWrongKind(FName);
  // Bits at or above the number of element names are skipped.
  const auto bits = static_cast<std::uint64_t>(GetOrdinal(object));
  std::u16string text;
  for (std::size_t i = 0; i < FElements.size(); ++i) {
    if ((bits >> i & 1) == 0) continue;
    if (!text.empty()) text += u',';
    text += FElements[i];
  }
  return text;
}

void TPropertyInfo::SetSetText(TObject& object, std::u16string_view text) const {
  if (FKind != pkSet) RaiseWrongKind(FName);
  text = TrimBlanks(text);
  // Brackets are removed only as a pair at both ends, followed by the blanks just inside them.
  // "[]" thus leaves empty text and the empty set.
  if (text.size() >= 2 && text.front() == u'[' && text.back() == u']') {
    text = TrimBlanks(text.substr(1, text.size() - 2));
  }
  std::uint64_t bits = 0;
  // Every element is resolved before anything is written, so an invalid one leaves the property
  // unchanged. A repeated name sets the same bit again.
  while (!text.empty()) {
    const std::size_t comma = text.find(u',');
    const std::u16string_view element = TrimBlanks(text.substr(0, comma));
    std::size_t i = 0;
    while (i < FElements.size() && !unicode::SameTextIgnoreCase(FElements[i], element)) ++i;
    if (element.empty() || i == FElements.size()) {
      throw EPropertyError(u"Invalid set element \"" + std::u16string(element) + u"\"");
    }
    bits |= std::uint64_t{1} << i;
    if (comma == std::u16string_view::npos) break;
    text.remove_prefix(comma + 1);
    // A trailing comma leaves an empty element, which is an error too.
    if (TrimBlanks(text).empty()) throw EPropertyError(u"Invalid set element \"\"");
  }
  SetOrdinal(object, static_cast<std::int64_t>(bits));
}

namespace detail {

// These out-of-line wrappers let the header's templates convert std::string members through
// declarations alone.
std::u16string Utf8ToUtf16(const std::string& text) {
  return utf::Utf8ToUtf16(text);
}

std::string Utf16ToUtf8(const std::u16string& text) {
  return utf::Utf16ToUtf8(text);
}

}  // namespace detail

}  // namespace quillmere
