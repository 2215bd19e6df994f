/*
 * Turns a text into a parsed result and makes that result the viewer's current document. ParseText
 * touches no viewer state: it reads the text as JSON Lines or as one value and wraps any top-level
 * array in an object. StartParse and Adopt then change the viewer, and Parse runs all three in
 * that order on one thread. ParseNotice explains a successful parse from the fields Adopt stored.
 */
#include "app/core/viewer_document.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "app/core/background_work.h"
#include "app/core/json_lines.h"
#include "app/core/qt_text.h"
#include "model/json.h"
#include "model/json_parallel.h"
#include "platform/out_of_memory.h"

namespace quillmere::app {

using json::TJsonArray;
using json::TJsonBaseObject;
using json::TJsonObject;

TViewerDocument::TViewerDocument() = default;
TViewerDocument::~TViewerDocument() = default;

void TViewerDocument::Parse(const QString& text, TParseAs as) {
  // State is cleared before the text is read, so a raised parser error leaves the tree root null
  // and WrappedArray false.
  StartParse();
  // The replaced document is released here, on the caller's thread.
  Adopt(ParseText(text, nullptr, as));
}

void CheckParseableLength(qsizetype length) {
  // The parser counts in 32-bit lengths; a longer text would be cut short or misread.
  if (length > std::numeric_limits<std::int32_t>::max()) throw EOutOfMemory();
}

namespace {

// The array, wrapped as a top-level array is, with the lines beside it.
TParsedText WrapArray(std::unique_ptr<TJsonArray> array, TParsedText result) {
  auto wrapper = std::make_unique<TJsonObject>();
  // The tree root is taken from the array before its ownership passes to the wrapper.
  result.TreeRoot = array.get();
  wrapper->SetArray(u"myJsonArray", std::move(array));
  result.JsonRoot = std::move(wrapper);
  result.WrappedArray = true;
  return result;
}

}  // namespace

TParsedText TViewerDocument::ParseText(const QString& text, TWorkControl* control, TParseAs as) {
  CheckParseableLength(text.size());
  if (as == TParseAs::JsonLines ||
      (as == TParseAs::Detected && LooksLikeJsonLines(U16View(text)))) {
    TParsedText result;
    result.SourceChars = text.size();
    result.SourceText = text;
    TJsonLinesDocument lines = ParseJsonLines(U16View(text), TLineErrors::Keep, control);
    // A blank result has no JsonRoot, so Adopt treats it as blank text and keeps the current
    // document.
    if (lines.Lines->Count() == 0) return result;  // blank text
    result.Lines = std::move(lines.Lines);
    return WrapArray(std::move(lines.Array), std::move(result));
  }
  json::TJsonReaderProgressRec record;
  json::TJsonReaderProgressRec* progress =
      control != nullptr ? control->ParserProgress(record) : nullptr;
  // A large document is read by two threads (and its blocks come from chunks written
  // ahead on the second one once it is done).
  std::ptrdiff_t unread = -1;
  std::unique_ptr<TJsonBaseObject> parsed =
      json::ParseInParallel(U16View(text), progress, json::kParallelParseMinLength, &unread);
  TParsedText result = ParsedDocument(std::move(parsed));
  result.SourceChars = text.size();
  result.UnreadFrom = static_cast<qsizetype>(unread);
  result.SourceText = text;
  return result;
}

TParsedText ParsedDocument(std::unique_ptr<json::TJsonBaseObject> parsed) {
  TParsedText result;
  if (!parsed) return result;
  // An object stays the root; any other result is treated as an array and wrapped.
  if (parsed->ContainerKind() == json::jdtObject) {
    result.JsonRoot.reset(static_cast<TJsonObject*>(parsed.release()));
    result.TreeRoot = result.JsonRoot.get();
    return result;
  }
  return WrapArray(std::unique_ptr<TJsonArray>(static_cast<TJsonArray*>(parsed.release())),
                   std::move(result));
}

void TViewerDocument::StartParse() noexcept {
  FWrappedArray = false;
  FTreeRoot = nullptr;
  FParsedBlank = false;
  FUnreadFrom = -1;
  FLines.reset();
}

std::unique_ptr<TJsonObject> TViewerDocument::Adopt(TParsedText parsed) {
  FWrappedArray = parsed.WrappedArray;
  FTreeRoot = parsed.TreeRoot;
  FParsedBlank = !parsed.JsonRoot;
  FUnreadFrom = parsed.UnreadFrom;
  FLines = std::move(parsed.Lines);
  // For blank text the tree root is null and no Lines are kept, but the document and its source
  // fields remain.
  if (!parsed.JsonRoot) return nullptr;
  FSourceChars = parsed.SourceChars;
  // The source is cut where the trailing text begins, so SourceText excludes it: "{}  [1]" with
  // UnreadFrom 4 keeps "{}  ".
  FSourceEnd = parsed.UnreadFrom >= 0 ? parsed.UnreadFrom : parsed.SourceText.size();
  FSourceText = std::move(parsed.SourceText);
  // After the swap, `parsed` holds the replaced document, and the caller decides where it is
  // released.
  std::swap(FJsonRoot, parsed.JsonRoot);
  return std::move(parsed.JsonRoot);
}

QString ParseNotice(const QString& text, const TViewerDocument& document) {
  if (document.ParsedBlank()) return QStringLiteral("Nothing to parse: the input is empty.");
  if (const TJsonLines* lines = document.Lines().get()) {
    QString notice = QStringLiteral("Read as JSON Lines: %1 lines, one item each.")
                         .arg(static_cast<qulonglong>(lines->Count()));
    if (lines->ErrorCount() > 0) {
      notice += QStringLiteral(" %1 of them could not be parsed.")
                    .arg(static_cast<qulonglong>(lines->ErrorCount()));
    }
    return notice;
  }
  const qsizetype unread = document.UnreadFrom();
  // An offset past this text's end gives no notice.
  if (unread < 0 || unread > text.size()) return {};
  const QStringView before = QStringView(text).first(unread);
  const qsizetype line_start = before.lastIndexOf(u'\n') + 1;
  return QStringLiteral(
             "Only the first value was read: the text after it, from line %1, column %2, is "
             "ignored.")
      .arg(before.count(u'\n') + 1)
      .arg(unread - line_start + 1);
}

}  // namespace quillmere::app
