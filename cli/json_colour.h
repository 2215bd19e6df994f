// ANSI colours for JSON text on a terminal, put in as the text goes out.
//
// TJsonColouriser reads the output a piece at a time (pieces may cut anywhere, also inside
// a string, an escape or a UTF-8 sequence) and gives it back with colour sequences around
// its tokens: names of members, strings, numbers, the literals true, false and null, and
// the punctuation { } [ ] : ,. Anything else (the text formatter's output of text that is
// not JSON) goes through as it is. Each piece ends with the colours reset, so a result cut
// short by an error leaves the terminal as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::cli {

class TJsonColouriser {
 public:
  // The sequences that start each colour, and the one that ends them.
  static constexpr std::string_view kName = "\x1b[1;34m";         // bold blue
  static constexpr std::string_view kString = "\x1b[32m";         // green
  static constexpr std::string_view kNumber = "\x1b[33m";         // yellow
  static constexpr std::string_view kLiteral = "\x1b[35m";        // magenta
  static constexpr std::string_view kPunctuation = "\x1b[1;39m";  // bold
  static constexpr std::string_view kReset = "\x1b[0m";

  // Appends `text`, coloured, to `out`.
  void Colour(std::string_view text, std::string& out);
  // Appends what is still waiting (the start of a word that may be a literal), at the end
  // of the output.
  void Finish(std::string& out);

 private:
  enum class TState : std::uint8_t { Between, InString, InEscape, InWord, InPlainWord, InNumber };

  void SetColour(std::string_view colour, std::string& out);
  // A word that might still turn out to be true, false or null ends.
  void EndWord(std::string& out);
  void Between(char c, std::string& out);

  TState FState = TState::Between;
  bool FStringIsName = false;
  // After "{" or "," in an object: the next string is a member's name.
  bool FExpectName = false;
  // The open containers, true for an object. Text that is not JSON may close more than it
  // opened; the extra closers are ignored.
  std::vector<bool> FObjects;
  // The start of a word of letters, held until it is known whether it is a literal; at
  // most one byte longer than the longest literal.
  std::string FWord;
  std::string_view FCurrent;  // the colour in effect, empty for none
};

}  // namespace quillmere::cli
