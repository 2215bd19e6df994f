#include "app/core/viewer_document.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "app/core/background_work.h"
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

void TViewerDocument::Parse(const QString& text) {
  StartParse();
  // The replaced document is released here, on the caller's thread.
  Adopt(ParseText(text));
}

void CheckParseableLength(qsizetype length) {
  // The parser counts in 32-bit lengths; a longer text would be cut short or misread.
  if (length > std::numeric_limits<std::int32_t>::max()) throw EOutOfMemory();
}

TParsedText TViewerDocument::ParseText(const QString& text, TWorkControl* control) {
  CheckParseableLength(text.size());
  json::TJsonReaderProgressRec record;
  json::TJsonReaderProgressRec* progress =
      control != nullptr ? control->ParserProgress(record) : nullptr;
  // A large document is read by two threads (and its blocks come from chunks written
  // ahead on the second one once it is done).
  std::unique_ptr<TJsonBaseObject> parsed = json::ParseInParallel(U16View(text), progress);
  TParsedText result;
  result.SourceChars = text.size();
  if (!parsed) return result;
  if (parsed->ContainerKind() == json::jdtObject) {
    result.JsonRoot.reset(static_cast<TJsonObject*>(parsed.release()));
    result.TreeRoot = result.JsonRoot.get();
    return result;
  }
  auto wrapper = std::make_unique<TJsonObject>();
  auto* array = static_cast<TJsonArray*>(parsed.get());
  wrapper->SetArray(u"myJsonArray",
                    std::unique_ptr<TJsonArray>(static_cast<TJsonArray*>(parsed.release())));
  result.JsonRoot = std::move(wrapper);
  result.WrappedArray = true;
  result.TreeRoot = array;
  return result;
}

void TViewerDocument::StartParse() noexcept {
  FWrappedArray = false;
  FTreeRoot = nullptr;
}

std::unique_ptr<TJsonObject> TViewerDocument::Adopt(TParsedText parsed) {
  FWrappedArray = parsed.WrappedArray;
  FTreeRoot = parsed.TreeRoot;
  if (!parsed.JsonRoot) return nullptr;
  FSourceChars = parsed.SourceChars;
  std::swap(FJsonRoot, parsed.JsonRoot);
  return std::move(parsed.JsonRoot);
}

}  // namespace quillmere::app
