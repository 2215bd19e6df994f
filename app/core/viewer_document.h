// The viewer's current document and the Parse action on it.
//
// JsonRoot is the document of the last Parse that gave an object or an array, or none;
// a top-level array is kept under the member "myJsonArray" of a wrapper object, with
// WrappedArray true. Only Parse replaces the document; Clear, Import, Format and Minify
// leave it alone, so a path typed after them still reads the last parsed document.
#pragma once

#include <QString>
#include <memory>

namespace quillmere::json {
class TJsonBaseObject;
class TJsonObject;
}  // namespace quillmere::json

namespace quillmere::app {

class TWorkControl;
class TJsonLines;

// How Parse reads a text: as one document, unless it looks like JSON Lines
// (LooksLikeJsonLines); always as JSON Lines (a file named so); or always as one document
// (the command line, where JSON Lines are asked for by name).
enum class TParseAs { Detected, JsonLines, Document };

// What one Parse of a text gives, before it becomes the current document. Owns the
// document; TreeRoot points into it (the document itself or its wrapped array).
struct TParsedText {
  std::unique_ptr<json::TJsonObject> JsonRoot;  // none for blank text
  bool WrappedArray = false;
  json::TJsonBaseObject* TreeRoot = nullptr;
  qsizetype SourceChars = 0;  // the length of the parsed text
  // Where the text after the document begins (its first token), -1 when only white space
  // follows: the parser reads one value and ignores the rest.
  qsizetype UnreadFrom = -1;
  QString SourceText;  // the parsed text (shared, not copied)
  // For a text read as JSON Lines (json_lines.h): where the elements of the wrapped
  // array came from; null for a document.
  std::shared_ptr<const TJsonLines> Lines;
};

// A document the model's parser gave (null for blank text) as Parse makes it current: an
// object as it is, an array wrapped. The fields about the source text are left unset.
TParsedText ParsedDocument(std::unique_ptr<json::TJsonBaseObject> parsed);

// Raises EOutOfMemory for a text longer than the parser can take (2^31 - 1 characters,
// a file of 2 GB and more); shorter texts pass.
void CheckParseableLength(qsizetype length);

class TViewerDocument {
 public:
  TViewerDocument();
  ~TViewerDocument();
  TViewerDocument(const TViewerDocument&) = delete;
  TViewerDocument& operator=(const TViewerDocument&) = delete;

  // Parses `text` (the input pane's whole text). WrappedArray is cleared first. Blank text
  // keeps the current document. An object becomes the document; an array becomes the
  // member "myJsonArray" of a new wrapper object, with WrappedArray true. Malformed text
  // raises the parser's error and keeps the current document (WrappedArray stays false).
  // JSON Lines (`as`) become the array of their lines' values, wrapped the same way; a
  // line that fails to parse is an error element of it and fails nothing.
  void Parse(const QString& text, TParseAs as = TParseAs::Detected);

  // The steps of Parse, for a parse that runs off the user-interface thread.
  // ParseText parses `text` into a result of its own and touches no viewer state, so it
  // may run on any thread; with a `control` it reports progress and raises ECancelled
  // once the control is cancelled (the partial document is released). It raises the
  // parser's error for malformed text and CheckParseableLength's for a text too long.
  // JSON Lines are read line by line (ParseJsonLines), with the same progress and Cancel.
  static TParsedText ParseText(const QString& text, TWorkControl* control = nullptr,
                               TParseAs as = TParseAs::Detected);
  // What a Parse does before its text is read, and all that a failed Parse does:
  // WrappedArray false and no tree root; the current document stays.
  void StartParse() noexcept;
  // Makes a result current as a successful Parse does (blank text keeps the document) and
  // hands back the document it replaced, for the caller to release (possibly elsewhere).
  std::unique_ptr<json::TJsonObject> Adopt(TParsedText parsed);

  // The length of the text the current document was parsed from (0 before the first).
  qsizetype SourceChars() const noexcept { return FSourceChars; }
  // The text of the current document: what the parser read of the text it was parsed
  // from, without the text after the document; empty before the first document. The
  // numbers of the document model are near their text, not always the nearest doubles
  // (the parser's rules), so conversions that must keep values read this text. Shared
  // with the pane while the pane holds that text.
  QStringView SourceText() const noexcept { return QStringView(FSourceText).first(FSourceEnd); }

  // What the last Parse that succeeded found: blank text (no document), and where text
  // after the document begins (-1: nowhere). Both are cleared by StartParse.
  bool ParsedBlank() const noexcept { return FParsedBlank; }
  qsizetype UnreadFrom() const noexcept { return FUnreadFrom; }
  // Where the elements came from when the current document was read as JSON Lines; null
  // for a document. Cleared by StartParse, like the tree root.
  const std::shared_ptr<const TJsonLines>& Lines() const noexcept { return FLines; }

  // The current document, or null before the first successful Parse. Valid until the next
  // Parse that succeeds.
  const json::TJsonObject* JsonRoot() const noexcept { return FJsonRoot.get(); }
  bool WrappedArray() const noexcept { return FWrappedArray; }
  // What the tree shows under "$": the document, or the wrapped array; null when a Parse
  // gave nothing (blank text) or failed, and before the first Parse.
  json::TJsonBaseObject* TreeRoot() const noexcept { return FTreeRoot; }

 private:
  std::unique_ptr<json::TJsonObject> FJsonRoot;
  bool FWrappedArray = false;
  json::TJsonBaseObject* FTreeRoot = nullptr;
  qsizetype FSourceChars = 0;
  QString FSourceText;
  qsizetype FSourceEnd = 0;
  bool FParsedBlank = false;
  qsizetype FUnreadFrom = -1;
  std::shared_ptr<const TJsonLines> FLines;
};

// What the window tells the user after a Parse of `text` that succeeded, or an empty text:
// "Nothing to parse: the input is empty." for blank text, and for text after the document
// "Only the first value was read: the text after it, from line %1, column %2, is
// ignored." (line and column from 1, the column in UTF-16 units of `text`, a pane's text
// with LF line ends). A text read as JSON Lines gives "Read as JSON Lines: %1 lines, one
// item each." and, when lines failed, " %2 of them could not be parsed."
QString ParseNotice(const QString& text, const TViewerDocument& document);

}  // namespace quillmere::app
