// An ordered list of UTF-16 lines.
//
// TStringList is a plain value container (not thread-safe; one thread at a time). Text
// joins the lines with a line feed after each; SetText splits at carriage return, line
// feed and carriage return + line feed, a final line break adding no empty line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace quillmere {

class TStringList : public TObject {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::u16string> lines) : FLines(lines) {}

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FLines.size()); }
  // The line at `index`; raises EListError "List index out of bounds (%d)" outside 0..Count-1.
  const std::u16string& Strings(std::int32_t index) const;
  void Add(std::u16string line) { FLines.push_back(std::move(line)); }
  void Clear() noexcept { FLines.clear(); }

  // Every line followed by a line feed.
  std::u16string Text() const;
  // Replaces the lines by those of `text`.
  void SetText(std::u16string_view text);

  const std::vector<std::u16string>& Lines() const noexcept { return FLines; }

 private:
  std::vector<std::u16string> FLines;
};

}  // namespace quillmere
