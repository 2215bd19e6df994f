#include "app/core/viewer_document.h"

#include <string_view>

#include "app/core/qt_text.h"
#include "model/json.h"

namespace quillmere::app {

using json::TJsonArray;
using json::TJsonBaseObject;
using json::TJsonObject;

TViewerDocument::TViewerDocument() = default;
TViewerDocument::~TViewerDocument() = default;

void TViewerDocument::Parse(const QString& text) {
  FWrappedArray = false;
  FTreeRoot = nullptr;
  std::unique_ptr<TJsonBaseObject> parsed = TJsonBaseObject::Parse(U16View(text));
  if (!parsed) return;
  if (parsed->ContainerKind() == json::jdtObject) {
    FJsonRoot.reset(static_cast<TJsonObject*>(parsed.release()));
    FTreeRoot = FJsonRoot.get();
    return;
  }
  auto wrapper = std::make_unique<TJsonObject>();
  auto* array = static_cast<TJsonArray*>(parsed.get());
  wrapper->SetArray(u"myJsonArray",
                    std::unique_ptr<TJsonArray>(static_cast<TJsonArray*>(parsed.release())));
  FJsonRoot = std::move(wrapper);
  FWrappedArray = true;
  FTreeRoot = array;
}

}  // namespace quillmere::app
