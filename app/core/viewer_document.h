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
  void Parse(const QString& text);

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
};

}  // namespace quillmere::app
