#include "convert/json_reader.h"

#include <string>

namespace quillmere::convert {

TJsonReader::TJsonReader() = default;
TJsonReader::~TJsonReader() = default;

int TJsonReader::Depth() const noexcept {
  const auto depth = static_cast<int>(FStackSize);
  return IsStartToken(FTokenType) ? depth - 1 : depth;
}

std::u16string TJsonReader::Path() const {
  std::u16string path;
  for (std::size_t i = 0; i < FStackSize; ++i) {
    const TPosition& entry = FStack[i];
    if (entry.Type == TJsonContainerType::Object) {
      if (!entry.HasPropertyName) continue;
      if (!path.empty()) path += u'.';
      path += entry.PropertyName;
    } else if (entry.Position >= 0) {
      path += u'[';
      const std::string index = std::to_string(entry.Position);
      path.append(index.begin(), index.end());
      path += u']';
    }
  }
  return path;
}

void TJsonReader::CountElement() noexcept {
  if (FStackSize != 0 && Top().Type != TJsonContainerType::Object) ++Top().Position;
}

void TJsonReader::SetStartToken(TJsonToken token, TJsonContainerType type) {
  CountElement();
  if (FStackSize == FStack.size()) FStack.emplace_back();
  TPosition& entry = FStack[FStackSize++];
  entry.Type = type;
  entry.Position = -1;
  entry.HasPropertyName = false;
  FTokenType = token;
  FValueKind = TJsonValueKind::None;
}

void TJsonReader::SetValueToken(TJsonToken token, TJsonValueKind kind) {
  CountElement();
  FTokenType = token;
  FValueKind = kind;
}

void TJsonReader::SetPropertyName(std::u16string_view name) {
  TPosition& entry = Top();
  entry.PropertyName.assign(name);
  entry.HasPropertyName = true;
  FTokenType = TJsonToken::PropertyName;
  FValueKind = TJsonValueKind::String;
  FStringValue = entry.PropertyName;
}

void TJsonReader::SetEndToken(TJsonToken token) {
  --FStackSize;
  FTokenType = token;
  FValueKind = TJsonValueKind::None;
}

void TJsonReader::SetOtherToken(TJsonToken token, TJsonValueKind kind) {
  FTokenType = token;
  FValueKind = kind;
}

}  // namespace quillmere::convert
