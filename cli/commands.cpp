#include "cli/commands.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "app/core/json_lines.h"
#include "app/core/json_tree_model.h"
#include "app/core/line_escape.h"
#include "app/core/path_query.h"
#include "app/core/qt_text.h"
#include "app/core/tree_dump.h"
#include "app/core/viewer_document.h"
#include "cli/cli_io.h"
#include "convert/converters.h"
#include "convert/text_io.h"
#include "diff/json_diff.h"
#include "diff/json_patch.h"
#include "format/text_formatter.h"
#include "model/json.h"
#include "model/json_writer.h"
#include "platform/out_of_memory.h"
#include "platform/utf.h"
#include "query/code_points.h"
#include "query/jsonpath.h"

namespace quillmere::cli {

namespace {

using app::U16View;

// A command-line argument (UTF-8, as the terminal passes it) as UTF-16 text.
std::u16string ArgumentText(const std::string& argument) {
  return utf::Utf8ToUtf16(argument);
}

// A document as parse and patch write it: indented with tabs, or compact.
void WriteDocument(const json::TJsonBaseObject& document, bool compact, TStandardOutput& out) {
  if (compact) {
    json::WriteCompactUtf8(
        document, [&out](std::string_view piece) { out.Write(piece.data(), piece.size()); });
  } else {
    document.SaveToStream(out, false);
  }
  out.FinishTextForTerminal();
}

// The values of the input's JSON Lines, read whole: the first line that fails is the error.
app::TJsonLinesDocument ReadJsonLines(const std::string& file) {
  return app::ParseJsonLines(U16View(ReadInputText(file)), app::TLineErrors::Raise);
}

// parse: the document model read from the bytes (or, with --utf16, from the decoded
// text) and written back. The input is released before the output is written. Both texts
// go out in blocks; the compact one comes from the model's UTF-8 writer, straight from the
// cells, the bytes ToUtf8JSON(true) gives.
void RunParse(const TCommandLine& line, TStandardOutput& out) {
  if (line.JsonLines) {
    // One compact value per line, as JSON Lines are written.
    const app::TJsonLinesDocument document = ReadJsonLines(line.File);
    const json::TJsonArray& values = *document.Array;
    json::TCompactUtf8Writer writer(
        [&out](std::string_view piece) { out.Write(piece.data(), piece.size()); });
    for (std::int32_t i = 0; i < values.Count(); ++i) {
      writer.Write(*values.GetItem(i));
      writer.WriteBytes("\n");
    }
    writer.Flush();
    out.FinishTextForTerminal();
    return;
  }
  std::unique_ptr<json::TJsonBaseObject> document;
  if (line.Utf16) {
    const QString text = ReadInputText(line.File);
    document = json::TJsonBaseObject::Parse(U16View(text));
  } else {
    document = ParseInputDocument(line.File);
  }
  if (!document) return;  // blank input
  WriteDocument(*document, line.Compact, out);
}

// tree: the items the viewer's tree shows for the document. The tree's root is the
// document's root container, as the viewer shows it (a top-level array is the tree's root,
// not its wrapper). A document is read from the bytes, as parse reads it, never decoded to
// UTF-16 text whole; the input is released before the items are written.
void RunTree(const TCommandLine& line, TStandardOutput& out) {
  std::unique_ptr<json::TJsonBaseObject> document;
  app::TJsonLinesDocument lines;
  std::size_t limit = 0;
  if (line.JsonLines) {
    const QString text = ReadInputText(line.File);
    limit = TextOutputLimit(static_cast<std::size_t>(text.size()));
    lines = app::ParseJsonLines(U16View(text), app::TLineErrors::Raise);
  } else {
    TMemoryStream input;
    ReadInput(line.File, input);
    // Bytes, not characters: a bound at least as large as the text's.
    limit = TextOutputLimit(static_cast<std::size_t>(input.Size()));
    document = ParseInputBytes(input);
  }
  const json::TJsonBaseObject* root = line.JsonLines ? lines.Array.get() : document.get();
  // Every line holds its item's whole path: deep nesting makes the text grow with the
  // square of the depth, and is refused past the bound every layout has.
  std::size_t written = 0;
  app::DumpTree(
      root,
      [&out, &written, limit](std::u16string_view item) {
        written += item.size();
        if (written > limit) throw EOutOfMemory();
        out.WriteText(item);
      },
      lines.Lines.get());
  out.FinishTextForTerminal();
}

// query: the document read from the bytes as parse reads it, made current as the viewer's
// Parse makes it. A Parse of blank text leaves no current document, and the path is then
// evaluated by the rule for that case.
void RunQuery(const TCommandLine& line, TStandardOutput& out) {
  app::TViewerDocument document;
  document.Adopt(app::ParsedDocument(ParseInputDocument(line.File)));
  const QString typed = QString::fromStdU16String(ArgumentText(line.Path));
  out.WriteText(
      app::QueryText(document.JsonRoot(), document.WrappedArray(), app::TrimTypedPath(typed)));
  out.FinishTextForTerminal();
}

// Runs `convert` on the input text and writes its UTF-16 result. The input text is
// released before the result is written.
template <class Convert>
void WriteConverted(const TCommandLine& line, TStandardOutput& out, Convert&& convert) {
  std::u16string result;
  {
    const QString text = ReadInputText(line.File);
    result = std::forward<Convert>(convert)(U16View(text));
  }
  out.WriteText(result);
  out.FinishTextForTerminal();
}

// Room for a result held until it is complete: twice the input and 64 MiB, as much as the
// indented text of most documents, so that only larger results (deep layouts, generated
// code) are produced twice. With the input and the readers' and writers' stacks (up to
// about five times the input for the deepest nesting) it stays within eight times the
// input and 64 MiB.
std::size_t HoldBudget(std::size_t input_size) {
  return (std::size_t{64} << 20) + 2 * input_size;
}

// After `produce` ran once into `out` held (TStandardOutput::Hold): writes the result
// held, or, when it passed the budget and was dropped, produces it again and writes it as
// it comes. A conversion gives the same text each time, so an error could only have come
// in the first run, before anything was written.
template <class Produce>
void WriteHeld(TStandardOutput& out, const Produce& produce) {
  const bool again = out.Dropped();
  out.Release();
  if (again) produce();
  out.FinishTextForTerminal();
}

template <class Produce>
void WriteWhenComplete(TStandardOutput& out, std::size_t budget, const Produce& produce) {
  out.Hold(budget);
  produce();
  WriteHeld(out, produce);
}

// The result of `convert`, which reads the input's text from a source and hands its result
// to a sink: straight into `out`, as UTF-8.
template <class Convert>
void ConvertInto(TStandardOutput& out, TStreamedInput& input, const Convert& convert) {
  const std::unique_ptr<convert::TTextReader> source = input.Text();
  TOutputText sink(out);
  convert(*source, input.Length(), sink);
  sink.Finish();
}

// A conversion through one of the converters' sink forms, written when it is complete:
// the input is read in blocks, and neither it nor the result is ever held as UTF-16 text.
template <class Convert>
void WriteConvertedText(const TCommandLine& line, TStandardOutput& out, const Convert& convert) {
  TStreamedInput input(line.File);
  WriteWhenComplete(out, HoldBudget(input.Length()), [&] { ConvertInto(out, input, convert); });
}

// format/minify: the viewer's Format and Minify (app::FormatAction, app::MinifyAction),
// the reformatter's text or, for text it rejects, the text formatter's. The reformatter
// reads the bytes and writes UTF-8 as `reformat` does; only rejected text is decoded whole
// for the text formatter.
void RunFormatAction(const TCommandLine& line, TStandardOutput& out) {
  const bool format = line.Command == TCommand::Format;
  TStreamedInput input(line.File);
  // Values are kept exactly, as in the viewer.
  convert::TConverterOptions options{convert::TConverterOption::ExactValues};
  if (format) {
    options = {convert::TConverterOption::Indented, convert::TConverterOption::ExactValues};
  }
  const auto reformat = [&] {
    ConvertInto(out, input,
                [options](convert::TTextReader& source, std::size_t n, convert::TTextWriter& sink) {
                  convert::TConverters::JsonReformat(source, n, options, sink);
                });
  };
  out.Hold(HoldBudget(input.Length()));
  try {
    reformat();
  } catch (...) {
    // Rejected text is laid out by the text formatter instead.
    out.Discard();
    const QString decoded = DecodeInputBytes(input.Bytes());
    std::u16string laid_out;
    if (format) {
      // The viewer keeps the pane's text when both ways fail (only out of memory); here
      // the failure is reported rather than passing the input off as formatted.
      try {
        laid_out = format::FormatJson(u"    ", U16View(decoded));
      } catch (...) {
        throw EOutOfMemory();
      }
    } else {
      laid_out = format::MinifyJson(U16View(decoded));
    }
    out.WriteText(laid_out);
    out.FinishTextForTerminal();
    return;
  }
  WriteHeld(out, reformat);
}

// The BSON bytes as Bytes2String's text ("1A-00-..."), laid out as ASCII a piece at a time.
void WriteHex(TStandardOutput& out, std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr std::size_t kPiece = std::size_t{1} << 14;
  std::array<char, 3 * kPiece> text;
  for (std::size_t start = 0; start < bytes.size(); start += kPiece) {
    const std::size_t n = std::min(kPiece, bytes.size() - start);
    char* digits = text.data();
    for (const std::uint8_t byte : bytes.subspan(start, n)) {
      digits[0] = kHex[byte >> 4];
      digits[1] = kHex[byte & 0xF];
      digits[2] = '-';
      digits += 3;
    }
    // No dash after the last byte.
    const bool last = start + n == bytes.size();
    out.Write(text.data(), 3 * n - (last ? 1 : 0));
  }
}

// The bytes are complete before anything is written, so they are written as they are.
void RunToBson(const TCommandLine& line, TStandardOutput& out) {
  std::vector<std::uint8_t> bytes;
  if (line.JsonLines) {
    bytes = app::JsonLinesToBson(U16View(ReadInputText(line.File)));
  } else {
    TStreamedInput input(line.File);
    bytes = convert::TConverters::Json2Bson(*input.Text(), input.Length());
  }
  if (line.Hex) {
    WriteHex(out, bytes);
    out.FinishTextForTerminal();
    return;
  }
  // Binary: written as it is, with no line feed added for a terminal.
  out.WriteBytes(bytes);
  out.Flush();
}

void RunFromBson(const TCommandLine& line, TStandardOutput& out) {
  convert::TConverterOptions options;
  if (line.Indent) options = {convert::TConverterOption::Indented};
  const TInputFile input(line.File);
  std::vector<std::uint8_t> from_hex;
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(input.Bytes().data()),
                                      input.Size());
  if (line.Hex) {
    from_hex = convert::TConverters::String2Bytes(U16View(DecodeInputBytes(input.Bytes())));
    bytes = from_hex;
  }
  WriteWhenComplete(out, HoldBudget(input.Size()), [&] {
    TOutputText sink(out);
    convert::TConverters::Bson2Json(bytes, options, sink);
    sink.Finish();
  });
}

void RunCodeGen(const TCommandLine& line, TStandardOutput& out) {
  using convert::TTextReader;
  using convert::TTextWriter;
  const std::u16string name =
      ArgumentText(line.Name.value_or(line.CodeKind == TCodeKind::Builder ? "B" : "W"));
  switch (line.CodeKind) {
    case TCodeKind::Writer:
      return WriteConvertedText(
          line, out, [&name](TTextReader& source, std::size_t length, TTextWriter& sink) {
            convert::TConverters::Json2JsonWriterCode(source, length, name, sink);
          });
    case TCodeKind::Builder:
      return WriteConvertedText(
          line, out, [&name](TTextReader& source, std::size_t length, TTextWriter& sink) {
            convert::TConverters::Json2JsonBuilderCode(source, length, name, sink);
          });
    case TCodeKind::String:
      return WriteConvertedText(line, out,
                                [](TTextReader& source, std::size_t length, TTextWriter& sink) {
                                  convert::TConverters::Json2KorvoCode(source, length, sink);
                                });
  }
}

// A query the library rejects, as the command line reports it: the library's message, then
// the query's line that holds the offending character and a "^" under that character.
class EQueryError : public Exception {
 public:
  using Exception::Exception;
};

bool IsLineEnd(char32_t c) {
  return c == U'\n' || c == U'\r';
}

// The line of `query` (UTF-8) that holds code point `offset`, and below it a "^" under that
// code point (after the line's end for an offset at its end). Controls are shown as "?",
// so that the echo can neither break the layout nor reach the terminal as a control; a TAB
// stays a TAB in both lines, so the "^" stands under its character.
std::u16string QueryWithCaret(std::string_view query, std::size_t offset) {
  std::u32string code_points;
  query::AppendCodePoints(utf::Utf8ToUtf16(query), code_points);
  offset = std::min(offset, code_points.size());
  std::size_t start = offset;
  while (start > 0 && !IsLineEnd(code_points[start - 1])) --start;
  std::size_t end = offset;
  while (end < code_points.size() && !IsLineEnd(code_points[end])) ++end;
  std::u16string text;
  for (std::size_t i = start; i < end; ++i) {
    const char32_t c = code_points[i];
    if ((c < 0x20 && c != U'\t') || (c >= 0x7F && c <= 0x9F)) {
      text += u'?';
    } else if (c >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
  }
  text += u'\n';
  for (std::size_t i = start; i < offset; ++i) text += code_points[i] == U'\t' ? u'\t' : u' ';
  text += u'^';
  return text;
}

// The query argument of jsonpath: an object or array as `parse` reads it; any other JSON
// value (a number, a string, true, false, null) as the one element of an array around it,
// since the document model's readers take only containers at the top.
struct TQueryArgument {
  std::unique_ptr<json::TJsonBaseObject> Document;
  const json::TJsonDataValue* Scalar = nullptr;  // the element, for a scalar
};

TQueryArgument ReadQueryArgument(const std::string& file, bool json_lines) {
  if (json_lines) return {ReadJsonLines(file).Array};
  TMemoryStream input;
  ReadInput(file, input);
  const std::string_view bytes(reinterpret_cast<const char*>(input.Memory()),
                               static_cast<std::size_t>(input.Size()));
  const bool other_mark = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                          bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4));
  const std::string_view text = utf::WithoutUtf8ByteOrderMark(bytes);
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  TQueryArgument argument;
  if (other_mark ||
      (first != std::string_view::npos && (text[first] == '{' || text[first] == '['))) {
    argument.Document = ParseInputBytes(input);
  } else if (first != std::string_view::npos) {
    const QString decoded = DecodeInputBytes(bytes);
    const std::u16string wrapped = u"[" + std::u16string(U16View(decoded)) + u"]";
    argument.Document = json::TJsonBaseObject::Parse(wrapped);
    argument.Scalar = &static_cast<const json::TJsonArray&>(*argument.Document).Cell(0);
  }
  if (!argument.Document) throw json::EJsonException(u"No JSON value in the input");
  return argument;
}

// jsonpath: the query is compiled first, so that a query error needs no input; the nodes
// are written when the evaluation is complete, compact from the cells.
void RunJsonPath(const TCommandLine& line, TStandardOutput& out) {
  const auto reported = [&line](const query::EJsonPathError& e) {
    return EQueryError(e.Message() + u"\n" + QueryWithCaret(line.Query, e.Offset()));
  };
  std::optional<query::TJsonPathQuery> query;
  try {
    query = query::TJsonPathQuery::ParseUtf8(line.Query);
  } catch (const query::EJsonPathError& e) {
    throw reported(e);
  }
  const TQueryArgument argument = ReadQueryArgument(line.File, line.JsonLines);
  query::TJsonPathLimits limits;
  if (line.First) limits.Nodes = 1;
  query::TJsonPathNodeList nodes;
  try {
    nodes = argument.Scalar != nullptr ? query->Evaluate(*argument.Scalar, limits)
                                       : query->Evaluate(*argument.Document, limits);
  } catch (const query::EJsonPathError& e) {
    // A regular expression too large to run: shown at its match() or search().
    throw reported(e);
  }
  json::TCompactUtf8Writer writer(
      [&out](std::string_view piece) { out.Write(piece.data(), piece.size()); });
  // A node: its value, or its path (as a JSON string in the array, else as text).
  const auto write = [&](std::size_t i, bool in_array) {
    if (!line.Paths) return writer.Write(nodes.Value(i));
    const std::u16string path = nodes.Path(i);
    writer.WriteBytes(
        utf::Utf16ToUtf8(in_array ? u"\"" + json::EscapeJsonText(path) + u"\"" : path));
  };
  if (line.First) {
    if (!nodes.Empty()) write(0, false);
  } else if (line.Lines) {
    for (std::size_t i = 0; i < nodes.Count(); ++i) {
      write(i, false);
      writer.WriteBytes("\n");
    }
  } else {
    writer.WriteBytes("[");
    for (std::size_t i = 0; i < nodes.Count(); ++i) {
      if (i > 0) writer.WriteBytes(",");
      write(i, true);
    }
    writer.WriteBytes("]");
  }
  writer.Flush();
  out.FinishTextForTerminal();
}

// The document of an input of diff or patch: an object or array, as `parse` reads it.
std::unique_ptr<json::TJsonBaseObject> ReadDocument(const std::string& file) {
  std::unique_ptr<json::TJsonBaseObject> document = ParseInputDocument(file);
  if (!document) {
    throw json::EJsonException(u"No JSON value in " + (file == "-"
                                                           ? std::u16string(u"standard input")
                                                           : utf::Utf8ToUtf16(file)));
  }
  return document;
}

// diff: the patch, or with --summary a line per change; 1 when the documents differ.
int RunDiff(const TCommandLine& line, TStandardOutput& out) {
  const std::unique_ptr<json::TJsonBaseObject> a = ReadDocument(line.File);
  const std::unique_ptr<json::TJsonBaseObject> b = ReadDocument(line.Second);
  diff::TDiffOptions options;
  options.NumbersAsText = line.NumbersAsText;
  const diff::TDiffResult result = diff::Diff(*a, *b, options);
  json::TCompactUtf8Writer writer(
      [&out](std::string_view piece) { out.Write(piece.data(), piece.size()); });
  if (!line.Summary) {
    diff::WritePatch(result, [&writer](std::string_view piece) { writer.WriteBytes(piece); });
  } else {
    std::u16string text;
    const auto pointer = [&writer, &text](std::u16string_view path) {
      text.clear();
      app::AppendLineEscaped(text, path, app::TLineEscape::Controls);
      writer.WriteBytes(utf::Utf16ToUtf8(text));
    };
    const auto value = [&writer](const json::TJsonDataValue* cell,
                                 const json::TJsonBaseObject* root) {
      if (root != nullptr) return writer.WriteBytes(root->ToUtf8JSON(true));
      writer.Write(*cell);
    };
    for (const diff::TJsonChange& change : result.Changes) {
      switch (change.Kind) {
        case diff::ckAdded:
          writer.WriteBytes("+ ");
          pointer(change.Path);
          writer.WriteBytes(" ");
          value(change.NewValue, change.NewRoot);
          break;
        case diff::ckRemoved:
          writer.WriteBytes("- ");
          pointer(change.Path);
          break;
        case diff::ckChanged:
          writer.WriteBytes("~ ");
          pointer(change.Path);
          writer.WriteBytes(" ");
          value(change.OldValue, change.OldRoot);
          writer.WriteBytes(" -> ");
          value(change.NewValue, change.NewRoot);
          break;
        case diff::ckMoved:
          writer.WriteBytes("> ");
          pointer(change.From);
          writer.WriteBytes(" -> ");
          pointer(change.Path);
          break;
      }
      writer.WriteBytes("\n");
    }
  }
  writer.Flush();
  out.FinishTextForTerminal();
  return result.Equal() ? 0 : 1;
}

// patch: the document with the patch applied, written as `parse` writes it.
void RunPatch(const TCommandLine& line, TStandardOutput& out) {
  std::unique_ptr<json::TJsonBaseObject> document = ReadDocument(line.File);
  const std::unique_ptr<json::TJsonBaseObject> patch = ReadDocument(line.Second);
  diff::ApplyPatchInPlace(document, *patch);
  WriteDocument(*document, line.Compact, out);
}

// The commands that have no exit status of their own.
void RunOther(const TCommandLine& line, TStandardOutput& out);

}  // namespace

int RunCommand(const TCommandLine& line, TStandardOutput& out) {
  switch (line.Command) {
    case TCommand::Diff:
      return RunDiff(line, out);
    case TCommand::Patch:
      RunPatch(line, out);
      return 0;
    default:
      RunOther(line, out);
      return 0;
  }
}

namespace {

void RunOther(const TCommandLine& line, TStandardOutput& out) {
  switch (line.Command) {
    case TCommand::Parse:
      return RunParse(line, out);
    case TCommand::Tree:
      return RunTree(line, out);
    case TCommand::Query:
      return RunQuery(line, out);
    case TCommand::Reformat:
      return WriteConvertedText(
          line, out,
          [&line](convert::TTextReader& source, std::size_t length, convert::TTextWriter& sink) {
            convert::TConverters::JsonReformat(source, length, line.Indent, sink);
          });
    case TCommand::Format:
    case TCommand::Minify:
      return RunFormatAction(line, out);
    case TCommand::TextFormat:
      return WriteConverted(
          line, out, [](std::u16string_view text) { return format::FormatJson(u"    ", text); });
    case TCommand::TextMinify:
      return WriteConverted(line, out,
                            [](std::u16string_view text) { return format::MinifyJson(text); });
    case TCommand::ToBson:
      return RunToBson(line, out);
    case TCommand::FromBson:
      return RunFromBson(line, out);
    case TCommand::CodeGen:
      return RunCodeGen(line, out);
    case TCommand::JsonPath:
      return RunJsonPath(line, out);
    case TCommand::Help:
    case TCommand::Version:
    case TCommand::Completions:
    case TCommand::Manual:
    case TCommand::Diff:
    case TCommand::Patch:
      break;
  }
}

}  // namespace

}  // namespace quillmere::cli
