#include "convert/json_reader.h"

#include <string>

namespace quillmere::convert {

TJsonReader::TJsonReader() = default;
TJsonReader::~TJsonReader() = default;

std::u16string TJsonReader::Path() const {
  std::u16string path;
  for (std::size_t i = 0; i < FStackSize; ++i) {
    const TPosition& entry = FStack[i];
    if (entry.Type == TJsonContainerType::Object) {
      if (!entry.HasPropertyName) continue;
      if (!path.empty()) path += u'.';
      path += entry.PropertyName();
    } else if (entry.Position >= 0) {
      path += u'[';
      const std::string index = std::to_string(entry.Position);
      path.append(index.begin(), index.end());
      path += u']';
    }
  }
  return path;
}

}  // namespace quillmere::convert
