#include "app/core/json_lines.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "app/core/background_work.h"
#include "app/core/qt_text.h"
#include "app/core/viewer_document.h"
#include "convert/json_exceptions.h"
#include "model/json.h"
#include "model/json_reader.h"
#include "platform/utf.h"

namespace quillmere::app {

namespace {

using json::EJsonParserException;
using json::TJsonArray;
using json::TJsonObject;

// The parser's white space: every unit up to U+0020.
bool IsBlankUnit(char16_t unit) {
  return unit <= u' ';
}

std::size_t FirstNonBlank(std::u16string_view text) {
  const auto found = std::find_if_not(text.begin(), text.end(), IsBlankUnit);
  return static_cast<std::size_t>(found - text.begin());
}

// The end of the line that starts at `from`: its LF, or the end of the text.
std::size_t LineEnd(std::u16string_view text, std::size_t from) {
  // QStringView's search scans many units at a time.
  const qsizetype lf = QStringView(text.data(), static_cast<qsizetype>(text.size()))
                           .indexOf(u'\n', static_cast<qsizetype>(from));
  return lf < 0 ? text.size() : static_cast<std::size_t>(lf);
}

bool IsWordUnit(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
         (unit >= u'0' && unit <= u'9') || unit == u'_';
}

// Whether `line` (from its first non-blank unit) begins a JSON value.
bool BeginsValue(std::u16string_view line) {
  if (line.empty()) return false;
  const char16_t first = line.front();
  if (first == u'{' || first == u'[' || first == u'"' || first == u'-' ||
      (first >= u'0' && first <= u'9')) {
    return true;
  }
  for (const std::u16string_view word : {u"true", u"false", u"null"}) {
    if (line.starts_with(word) && (line.size() == word.size() || !IsWordUnit(line[word.size()]))) {
      return true;
    }
  }
  return false;
}

bool BeginsContainer(std::u16string_view line) {
  return !line.empty() && (line.front() == u'{' || line.front() == u'[');
}

std::u16string NumberText(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string LinePrefix(std::int32_t number) {
  return u"line " + NumberText(number) + u": ";
}

// The message of `error` without the " (line, column)" the parser put after it.
std::u16string_view BareMessage(const EJsonParserException& error) {
  std::u16string_view message = error.Message();
  if (error.LineNum() > 0) {
    const std::u16string location =
        u" (" + NumberText(error.LineNum()) + u", " + NumberText(error.Column()) + u")";
    if (message.ends_with(location)) message.remove_suffix(location.size());
  }
  return message;
}

// The offset in a scalar's line (from its first non-blank unit) of the first comma after a
// string or word at its start: where a second value begins.
std::size_t CommaAfterFirstValue(std::u16string_view line) {
  std::size_t i = 0;
  if (!line.empty() && line.front() == u'"') {
    for (i = 1; i < line.size() && line[i] != u'"'; ++i) {
      if (line[i] == u'\\') ++i;
    }
  }
  const std::size_t comma = line.find(u',', std::min(i, line.size()));
  return comma == std::u16string_view::npos ? 0 : comma;
}

[[noreturn]] void FailAfterValue(std::size_t offset) {
  throw EJsonParserException(u"Unexpected text after the value", 1,
                             static_cast<std::int32_t>(offset + 1),
                             static_cast<std::ptrdiff_t>(offset));
}

// Appends the value of `line` (from its first non-blank unit, not blank) to `out`. Errors
// are located in the line alone (line 1). A container is read by `shared` when given: the
// lines of one text share its member names (the text must outlive it).
void AppendLineValue(std::u16string_view line, TJsonArray& out,
                     json::TStringJsonReader* shared = nullptr) {
  if (BeginsContainer(line)) {
    std::optional<json::TStringJsonReader> own;
    json::TStringJsonReader* reader = shared;
    if (reader != nullptr) {
      reader->Restart(line.data(), static_cast<std::ptrdiff_t>(line.size()));
    } else {
      reader = &own.emplace(line.data(), static_cast<std::ptrdiff_t>(line.size()), nullptr);
    }
    std::unique_ptr<json::TJsonBaseObject> value;
    if (line.front() == u'[') {
      value = std::make_unique<TJsonArray>();
    } else {
      value = std::make_unique<TJsonObject>();
    }
    reader->Parse(*value);
    if (reader->UnreadOffset() >= 0) {
      FailAfterValue(static_cast<std::size_t>(reader->UnreadOffset()));
    }
    if (line.front() == u'[') {
      out.Add(std::unique_ptr<TJsonArray>(static_cast<TJsonArray*>(value.release())));
    } else {
      out.AddObject(std::unique_ptr<TJsonObject>(static_cast<TJsonObject*>(value.release())));
    }
    return;
  }
  // The parser reads containers only: a scalar is read as the element of an array around
  // it, and positions in that text are one unit ahead of the line's.
  const std::u16string wrapped = u"[" + std::u16string(line) + u"]";
  TJsonArray holder;
  json::TStringJsonReader reader(wrapped.data(), static_cast<std::ptrdiff_t>(wrapped.size()),
                                 nullptr);
  try {
    reader.Parse(holder);
  } catch (const EJsonParserException& error) {
    throw EJsonParserException(BareMessage(error), 1, std::max(error.Column() - 1, 1),
                               std::max<std::ptrdiff_t>(error.Position() - 1, 0));
  }
  if (reader.UnreadOffset() >= 0) {
    FailAfterValue(
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(reader.UnreadOffset() - 1, 0)));
  }
  if (holder.Count() != 1) FailAfterValue(CommaAfterFirstValue(line));
  out.AppendCell()->MoveFrom(*holder.GetItem(0));
}

// A line's error located in the whole text: line `number`, starting at `line_offset`, with
// `indent` units before its first non-blank one.
EJsonParserException InText(const EJsonParserException& error, std::u16string_view prefix,
                            std::int32_t number, std::size_t indent, std::size_t line_offset) {
  return EJsonParserException(std::u16string(prefix) + std::u16string(BareMessage(error)), number,
                              error.Column() + static_cast<std::int32_t>(indent),
                              static_cast<std::ptrdiff_t>(line_offset + indent) + error.Position());
}

}  // namespace

bool TJsonLines::IsError(int row) const {
  return std::binary_search(FErrors.begin(), FErrors.end(), row);
}

void TJsonLines::Append(std::int32_t line, bool error) {
  if (error) FErrors.push_back(static_cast<int>(FLines.size()));
  FLines.push_back(line);
}

std::u16string LineLabelSuffix(std::int32_t line) {
  return u" (line " + NumberText(line) + u")";
}

bool IsJsonLinesFileName(QStringView file_name) {
  return file_name.endsWith(u".jsonl", Qt::CaseInsensitive) ||
         file_name.endsWith(u".ndjson", Qt::CaseInsensitive);
}

bool LooksLikeJsonLines(std::u16string_view text) {
  const std::size_t start = FirstNonBlank(text);
  if (start == text.size() || !BeginsContainer(text.substr(start))) return false;
  const std::size_t end = LineEnd(text, start);
  if (end == text.size()) return false;
  const std::u16string_view rest = text.substr(end);
  const std::size_t next = FirstNonBlank(rest);
  if (next == rest.size() || !BeginsValue(rest.substr(next))) return false;
  // Only now is the first line read, to see that it holds one whole value.
  TJsonArray probe;
  try {
    AppendLineValue(text.substr(start, end - start), probe);
  } catch (const EJsonParserException&) {
    return false;
  }
  return true;
}

namespace {

constexpr std::size_t kStepUnits = std::size_t{1} << 19;  // a MiB of UTF-16 text

// Calls `visit` for each non-blank line of text[from, to) (`from` a line's start, `to` a
// line's start or the text's end) with its number, counting `number` lines before `from`,
// and `passed(at)` after each line that passes another MiB of text. Returns early once
// `stop` is requested.
template <class Visit, class Passed>
void ForEachLineIn(std::u16string_view text, std::size_t from, std::size_t to, std::int32_t number,
                   const Visit& visit, const Passed& passed, const std::stop_token& stop = {}) {
  std::size_t next_step = from + kStepUnits;
  for (std::size_t start = from; start < to;) {
    if (stop.stop_requested()) return;
    const std::size_t end = LineEnd(text, start);
    ++number;
    std::u16string_view line = text.substr(start, end - start);
    if (line.ends_with(u'\r')) line.remove_suffix(1);
    if (FirstNonBlank(line) != line.size()) visit(number, line);
    start = end + 1;
    if (start >= next_step) {
      passed(std::min(start, to));
      next_step = start + kStepUnits;
    }
  }
}

// Reads the lines of text[from, to) as ForEachLineIn finds them into `document`, with one
// reader for all of them: its names are set up once and shared by the documents.
template <class Passed>
void ReadLines(std::u16string_view text, std::size_t from, std::size_t to, std::int32_t number,
               TLineErrors errors, TJsonLinesDocument& document, const Passed& passed,
               const std::stop_token& stop = {}) {
  TJsonArray& array = *document.Array;
  json::TStringJsonReader reader(text.data(), 0, nullptr);
  const auto visit = [&](std::int32_t line_number, std::u16string_view line) {
    const std::size_t indent = FirstNonBlank(line);
    try {
      AppendLineValue(line.substr(indent), array, &reader);
      document.Lines->Append(line_number, false);
    } catch (const EJsonParserException& error) {
      const std::size_t line_offset = static_cast<std::size_t>(line.data() - text.data());
      if (errors == TLineErrors::Raise) {
        throw InText(error, LinePrefix(line_number), line_number, indent, line_offset);
      }
      array.Add(json::TJsonString(u"error: " +
                                  InText(error, u"", line_number, indent, line_offset).Message()));
      document.Lines->Append(line_number, true);
    }
  };
  ForEachLineIn(text, from, to, number, visit, passed, stop);
}

// A stopping point of `control`, if any, with `at` units of `text` read.
void StepTo(TWorkControl* control, std::u16string_view text, std::size_t at) {
  if (control == nullptr) return;
  control->Step(static_cast<int>(static_cast<double>(at) * 100.0 /
                                 static_cast<double>(std::max<std::size_t>(text.size(), 1))));
}

// Where the second thread starts on a text of at least this many units: the start of the
// first line after the middle.
constexpr std::size_t kTwoThreadLines = std::size_t{1} << 20;

std::size_t SecondHalf(std::u16string_view text) {
  if (text.size() < kTwoThreadLines) return text.size();
  const std::size_t end = LineEnd(text, text.size() / 2);
  return std::min(end + 1, text.size());
}

}  // namespace

void ForEachJsonLine(
    std::u16string_view text, TWorkControl* control,
    const std::function<void(std::int32_t number, std::u16string_view line)>& visit) {
  // Line numbers and the array's positions count in 32 bits, as the parser does.
  CheckParseableLength(static_cast<qsizetype>(text.size()));
  StepTo(control, text, 0);
  ForEachLineIn(text, 0, text.size(), 0, visit, [&](std::size_t at) { StepTo(control, text, at); });
}

void TJsonLines::Append(const TJsonLines& more) {
  const auto shift = static_cast<int>(FLines.size());
  for (const int row : more.FErrors) FErrors.push_back(shift + row);
  FLines.insert(FLines.end(), more.FLines.begin(), more.FLines.end());
}

TJsonLinesDocument ParseJsonLines(std::u16string_view text, TLineErrors errors,
                                  TWorkControl* control) {
  CheckParseableLength(static_cast<qsizetype>(text.size()));
  const auto new_document = [] {
    return TJsonLinesDocument{std::make_unique<TJsonArray>(), std::make_shared<TJsonLines>()};
  };
  StepTo(control, text, 0);
  TJsonLinesDocument document = new_document();
  // A large text is read by two threads: this one from the start, a second one from the
  // first line after the middle. The first line that fails is the error either way: this
  // thread's raises at once (and stops the other), the other's once this one is through.
  const std::size_t half = SecondHalf(text);
  TJsonLinesDocument second = new_document();
  std::exception_ptr second_error;
  std::atomic<std::size_t> second_read{0};
  std::jthread helper;
  if (half < text.size()) {
    helper = std::jthread([&](const std::stop_token& stop) {
      try {
        const auto before = static_cast<std::int32_t>(
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(half), u'\n'));
        ReadLines(
            text, half, text.size(), before, errors, second,
            [&](std::size_t at) { second_read.store(at - half, std::memory_order_relaxed); }, stop);
      } catch (...) {
        second_error = std::current_exception();
      }
    });
  }
  // Stopping points as one reader over the whole text would have them: a MiB at a time.
  std::size_t next_step = kStepUnits;
  ReadLines(text, 0, half, 0, errors, document, [&](std::size_t at) {
    const std::size_t read = at + second_read.load(std::memory_order_relaxed);
    if (read >= next_step) {
      StepTo(control, text, read);
      next_step = read + kStepUnits;
    }
  });
  if (helper.joinable()) {
    helper.join();
    if (second_error) std::rethrow_exception(second_error);
    TJsonArray& array = *document.Array;
    TJsonArray& rest = *second.Array;
    for (std::int32_t i = 0; i < rest.Count(); ++i) array.AppendCell()->MoveFrom(*rest.GetItem(i));
    document.Lines->Append(*second.Lines);
  }
  return document;
}

std::vector<std::uint8_t> JsonLinesToBson(std::u16string_view text,
                                          convert::TConverterOptions options) {
  std::vector<std::uint8_t> bytes;
  ForEachJsonLine(text, nullptr, [&](std::int32_t number, std::u16string_view line) {
    std::vector<std::uint8_t> document;
    try {
      document = convert::TConverters::Json2Bson(line, options);
    } catch (const convert::EJsonReaderException& error) {
      throw convert::EJsonReaderException(LinePrefix(number) + error.Message(), error.Path,
                                          error.LineNumber, error.LinePosition);
    } catch (const convert::EJsonWriterException& error) {
      throw convert::EJsonWriterException(LinePrefix(number) + error.Message());
    }
    bytes.insert(bytes.end(), document.begin(), document.end());
  });
  return bytes;
}

}  // namespace quillmere::app
