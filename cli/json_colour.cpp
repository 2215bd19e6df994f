/*
 * Colours JSON as a state machine fed one byte at a time. Colour hands each byte to the current
 * state, and Between chooses a token's colour from its first byte. A word of letters is held in
 * FWord until EndWord can tell whether it is a literal. FCurrent is the colour last written, so
 * SetColour writes a sequence only when the colour changes. FObjects and FExpectName track
 * nesting, so that a string after "{" or "," inside an object is coloured as a name. Finish has to
 * run once at the end to write a word still held.
 */
#include "cli/json_colour.h"

namespace quillmere::cli {

namespace {

// FWord may grow to one byte past this. For "falsey", the sixth byte is kept; a seventh letter
// then writes the word uncoloured.
constexpr std::size_t kLongestLiteral = 5;  // "false"

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsPunctuation(char c) {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',';
}
bool EndsWord(char c) {
  return IsSpace(c) || IsPunctuation(c) || c == '"';
}
bool StartsNumber(char c) {
  return (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

// Going from one colour to another resets first, so the bold of punctuation does not carry into
// the next colour.
void TJsonColouriser::SetColour(std::string_view colour, std::string& out) {
  if (colour == FCurrent) return;
  if (!FCurrent.empty()) out.append(kReset);
  if (!colour.empty()) out.append(colour);
  FCurrent = colour;
}

void TJsonColouriser::EndWord(std::string& out) {
  // Only a whole held word equal to a literal is coloured; any other word goes out with no colour.
  const bool literal = FWord == "true" || FWord == "false" || FWord == "null";
  SetColour(literal ? kLiteral : std::string_view(), out);
  out.append(FWord);
  FWord.clear();
}

void TJsonColouriser::Between(char c, std::string& out) {
  if (IsSpace(c)) {
    // Spaces keep the colour in effect: a run of punctuation and spaces is one sequence.
    out.push_back(c);
    return;
  }
  if (IsPunctuation(c)) {
    SetColour(kPunctuation, out);
    out.push_back(c);
    if (c == '{' || c == '[') {
      FObjects.push_back(c == '{');
    } else if ((c == '}' || c == ']') && !FObjects.empty()) {
      FObjects.pop_back();
    }
    // A closer or ":" clears the expectation; "," expects a name only when the innermost open
    // container is an object.
    FExpectName = (c == '{' || c == ',') && !FObjects.empty() && FObjects.back();
    return;
  }
  if (c == '"') {
    FStringIsName = FExpectName;
    FExpectName = false;
    SetColour(FStringIsName ? kName : kString, out);
    out.push_back(c);
    FState = TState::InString;
    return;
  }
  // Anything else, such as a letter of text that is not JSON, starts a held word.
  FExpectName = false;
  if (StartsNumber(c)) {
    SetColour(kNumber, out);
    out.push_back(c);
    FState = TState::InNumber;
    return;
  }
  FWord.push_back(c);
  FState = TState::InWord;
}

void TJsonColouriser::Colour(std::string_view text, std::string& out) {
  // Half again the text's size leaves room for the colour sequences.
  out.reserve(out.size() + text.size() + text.size() / 2);
  // A string or number cut by the previous piece goes on in its colour.
  if (FState == TState::InString || FState == TState::InEscape) {
    SetColour(FStringIsName ? kName : kString, out);
  } else if (FState == TState::InNumber) {
    SetColour(kNumber, out);
  }
  for (const char c : text) {
    switch (FState) {
      case TState::Between:
        Between(c, out);
        break;
      case TState::InString:
        out.push_back(c);
        if (c == '\\') {
          FState = TState::InEscape;
        } else if (c == '"') {
          FState = TState::Between;
        } else if (c == '\n') {
          // Not JSON: a string does not go past the end of its line.
          FState = TState::Between;
        }
        break;
      case TState::InEscape:
        out.push_back(c);
        FState = TState::InString;
        break;
      case TState::InNumber:
      // A plain word is written uncoloured and ends at the same bytes as a number.
      case TState::InPlainWord:
        if (EndsWord(c)) {
          FState = TState::Between;
          Between(c, out);
        } else {
          out.push_back(c);
        }
        break;
      case TState::InWord:
        if (EndsWord(c)) {
          EndWord(out);
          FState = TState::Between;
          Between(c, out);
        } else if (FWord.size() <= kLongestLiteral) {
          FWord.push_back(c);
        } else {
          // Too long for a literal: the word goes out as it is.
          EndWord(out);
          out.push_back(c);
          FState = TState::InPlainWord;
        }
        break;
    }
  }
  SetColour({}, out);
}

void TJsonColouriser::Finish(std::string& out) {
  // A word cut off by the end of the output is written now, coloured if it is a literal.
  if (FState == TState::InWord) EndWord(out);
  FState = TState::Between;
  SetColour({}, out);
}

}  // namespace quillmere::cli
