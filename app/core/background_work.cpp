#include "app/core/background_work.h"

#include <cstring>

#include "app/core/path_query.h"
#include "model/json.h"
#include "platform/encoding.h"
#include "platform/stream.h"

namespace quillmere::app {

namespace {

void ParserStep(void* data, std::int32_t percentage, std::ptrdiff_t /*position*/,
                std::ptrdiff_t /*size*/) {
  static_cast<TWorkControl*>(data)->Step(percentage);
}

// Raised inside RenderValueWithin when the text grows past its limit.
struct TTooLong {};

// A write-only stream that appends UTF-16 little-endian bytes to a QString and is a
// stopping point on every write. The serializer writes the byte-order mark first, in a
// write of its own, and then whole units in blocks of 1048576: the mark is dropped.
class TCancellableTextStream final : public TStream {
 public:
  TCancellableTextStream(QString& text, TWorkControl* control, qsizetype limit)
      : FText(text), FControl(control), FLimit(limit) {}

  std::size_t Read(void* /*buffer*/, std::size_t /*count*/) override { return 0; }
  void Write(const void* buffer, std::size_t count) override {
    if (FControl != nullptr) FControl->CheckCancelled();
    if (!FMarkSkipped) {
      FMarkSkipped = true;
      if (count == 2) return;
    }
    const auto units = static_cast<qsizetype>(count / 2);
    if (FLimit >= 0 && FText.size() + units > FLimit) throw TTooLong();
    const qsizetype old_size = FText.size();
    FText.resize(old_size + units);
    std::memcpy(FText.data() + old_size, buffer, static_cast<std::size_t>(units) * 2);
  }
  std::int64_t Position() const override { return 2 * static_cast<std::int64_t>(FText.size()); }
  void SetPosition(std::int64_t /*position*/) override {}
  std::int64_t Size() const override { return Position(); }
  void SetSize(std::int64_t /*size*/) override {}

 private:
  QString& FText;
  TWorkControl* FControl;
  qsizetype FLimit;
  bool FMarkSkipped = false;
};

// The text of `container`, compact or indented, into a stream over `text`; see
// TCancellableTextStream.
void WriteText(const json::TJsonBaseObject& container, bool compact, QString& text,
               TWorkControl* control, qsizetype limit) {
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the pane text is taken as UTF-16 LE bytes");
  TCancellableTextStream stream(text, control, limit);
  container.SaveToStream(stream, compact, TEncoding::Unicode(), false);
}

}  // namespace

ECancelled::ECancelled() : Exception(u"Operation cancelled") {}

json::TJsonReaderProgressRec* TWorkControl::ParserProgress(json::TJsonReaderProgressRec& record,
                                                           std::ptrdiff_t threshold) {
  return record.Init(ParserStep, this, threshold);
}

QString IndentedTextCancellable(const json::TJsonBaseObject& container, TWorkControl& control) {
  return ContainerTextCancellable(container, false, control);
}

QString ContainerTextCancellable(const json::TJsonBaseObject& container, bool compact,
                                 TWorkControl& control) {
  QString text;
  WriteText(container, compact, text, &control, -1);
  return text;
}

std::optional<QString> ContainerTextWithin(const json::TJsonBaseObject& container, bool compact,
                                           qsizetype limit) {
  QString text;
  try {
    WriteText(container, compact, text, nullptr, limit);
  } catch (const TTooLong&) {
    return std::nullopt;
  }
  return text;
}

QString IndentedTextCancellable(const std::function<void(json::TJsonOutputWriter& writer)>& write,
                                TWorkControl* control) {
  QString text;
  TCancellableTextStream stream(text, control, -1);
  // The stream drops a leading byte-order mark, as the serializer writes one.
  const char16_t mark = 0xFEFF;
  stream.Write(&mark, sizeof mark);
  json::TJsonOutputWriter writer;
  writer.Start(false, &stream, TEncoding::Unicode(), nullptr);
  // On an error the writer's buffers go with it, and the partial text with `text`.
  write(writer);
  writer.Finish();
  return text;
}

const json::TJsonBaseObject* RenderedContainer(const json::TJsonPathValue& value) {
  switch (value.ValueType()) {
    case json::jdtArray:
      return value.AsArray();
    case json::jdtObject:
      return value.IsNull() ? nullptr : value.AsObject();
    default:
      return nullptr;
  }
}

std::optional<QString> RenderValueWithin(const json::TJsonPathValue& value, qsizetype limit) {
  const json::TJsonBaseObject* container = RenderedContainer(value);
  if (container == nullptr) return RenderValue(value);
  return ContainerTextWithin(*container, false, limit);
}

}  // namespace quillmere::app
