#include "app/core/format_actions.h"

#include <algorithm>
#include <string>

#include "app/core/background_work.h"
#include "app/core/qt_text.h"

#include "convert/converters.h"
#include "convert/text_io.h"
#include "format/text_formatter.h"

namespace quillmere::app {

using convert::TConverterOption;
using convert::TConverterOptions;

namespace {

// The text to reformat, read in blocks of at most 1 Mi characters with a stopping point
// before each, which reports the share read so far.
class TSteppedTextReader final : public convert::TTextReader {
 public:
  TSteppedTextReader(std::u16string_view text, TWorkControl& control)
      : FText(text), FControl(control) {}

  std::size_t Read(char16_t* buffer, std::size_t count) override {
    if (FPosition - FLastStep >= kStepUnits || FPosition == 0) {
      FLastStep = FPosition;
      FControl.Step(FText.empty() ? 0 : static_cast<int>(FPosition * 100 / FText.size()));
    }
    const std::size_t taken = std::min(count, FText.size() - FPosition);
    std::copy_n(FText.data() + FPosition, taken, buffer);
    FPosition += taken;
    return taken;
  }
  void Close() override { FPosition = FText.size(); }

 private:
  static constexpr std::size_t kStepUnits = std::size_t{1} << 20;
  std::u16string_view FText;
  TWorkControl& FControl;
  std::size_t FPosition = 0;
  std::size_t FLastStep = 0;
};

// A sink appending to a QString, so that the result needs no copy to become the pane's.
class TQStringWriter final : public convert::TTextWriter {
 public:
  explicit TQStringWriter(QString& text) : FText(text) {}
  void Write(std::u16string_view text) override {
    FText.append(QStringView(text.data(), static_cast<qsizetype>(text.size())));
  }

 private:
  QString& FText;
};

// The converter's text of `text`, or none when it rejects the text. ECancelled is not
// a rejection: it goes to the caller.
std::optional<QString> Reformat(const QString& text, TConverterOptions options,
                                TWorkControl* control) {
  try {
    if (control == nullptr) {
      return ToQString(convert::TConverters::JsonReformat(U16View(text), options));
    }
    QString result;
    TSteppedTextReader reader(U16View(text), *control);
    TQStringWriter sink(result);
    convert::TConverters::JsonReformat(reader, static_cast<std::size_t>(text.size()), options,
                                       sink);
    control->CheckCancelled();
    return result;
  } catch (const ECancelled&) {
    throw;
  } catch (...) {
    // Rejected text is laid out by the text formatter instead.
    return std::nullopt;
  }
}

void CheckCancelled(TWorkControl* control) {
  if (control != nullptr) control->CheckCancelled();
}

}  // namespace

std::optional<QString> FormatAction(const QString& text, TWorkControl* control) {
  if (std::optional<QString> formatted =
          Reformat(text, {TConverterOption::Indented, TConverterOption::ExactValues}, control)) {
    return formatted;
  }
  CheckCancelled(control);
  std::optional<QString> formatted;
  try {
    formatted = ToQString(format::FormatJson(u"    ", U16View(text)));
  } catch (...) {
    // Out of memory: the pane keeps its text.
  }
  CheckCancelled(control);
  return formatted;
}

QString MinifyAction(const QString& text, TWorkControl* control) {
  if (std::optional<QString> minified = Reformat(text, {TConverterOption::ExactValues}, control)) {
    return *std::move(minified);
  }
  CheckCancelled(control);
  QString minified = ToQString(format::MinifyJson(U16View(text)));
  CheckCancelled(control);
  return minified;
}

}  // namespace quillmere::app
