// The number tokens of a JSON text, for checks that a conversion keeps them as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere::testing {

// Every number of `json` as its text: a run of digits, signs, points and exponent letters
// that starts with "-" or a digit outside a string. Words (true, NaN) are not numbers.
template <class Char>
std::vector<std::basic_string<Char>> NumberTokens(std::basic_string_view<Char> json) {
  const auto in_number = [](Char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  };
  std::vector<std::basic_string<Char>> numbers;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const Char c = json[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = i;
      while (i < json.size() && in_number(json[i])) ++i;
      numbers.emplace_back(json.substr(start, i - start));
      --i;
    }
  }
  return numbers;
}

}  // namespace quillmere::testing
