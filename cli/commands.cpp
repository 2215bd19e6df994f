#include "cli/commands.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "app/core/format_actions.h"
#include "app/core/json_tree_model.h"
#include "app/core/path_query.h"
#include "app/core/qt_text.h"
#include "app/core/tree_dump.h"
#include "app/core/viewer_document.h"
#include "cli/cli_io.h"
#include "convert/converters.h"
#include "format/text_formatter.h"
#include "model/json.h"
#include "model/json_writer.h"
#include "platform/out_of_memory.h"
#include "platform/utf.h"

namespace quillmere::cli {

namespace {

using app::U16View;

// A command-line argument (UTF-8, as the terminal passes it) as UTF-16 text.
std::u16string ArgumentText(const std::string& argument) {
  return utf::Utf8ToUtf16(argument);
}

// parse: the document model read from the bytes (or, with --utf16, from the decoded
// text) and written back. The input is released before the output is written. Both texts
// go out in blocks; the compact one comes from the model's UTF-8 writer, straight from the
// cells, the bytes ToUtf8JSON(true) gives.
void RunParse(const TCommandLine& line, TStandardOutput& out) {
  std::unique_ptr<json::TJsonBaseObject> document;
  if (line.Utf16) {
    const QString text = ReadInputText(line.File);
    document = json::TJsonBaseObject::Parse(U16View(text));
  } else {
    document = ParseInputDocument(line.File);
  }
  if (!document) return;  // blank input
  if (line.Compact) {
    json::WriteCompactUtf8(
        *document, [&out](std::string_view piece) { out.Write(piece.data(), piece.size()); });
  } else {
    document->SaveToStream(out, false);
  }
  out.FinishTextForTerminal();
}

void RunTree(const TCommandLine& line, TStandardOutput& out) {
  app::TViewerDocument document;
  std::size_t limit = 0;
  {
    const QString text = ReadInputText(line.File);
    limit = TextOutputLimit(static_cast<std::size_t>(text.size()));
    document.Parse(text);
  }
  app::TJsonTreeModel model;
  model.SetDocument(document.TreeRoot());
  // Every line holds its item's whole path: deep nesting makes the text grow with the
  // square of the depth, and is refused past the bound every layout has.
  std::size_t written = 0;
  app::DumpTree(
      model,
      [&out, &written, limit](const QString& item) {
        written += static_cast<std::size_t>(item.size());
        if (written > limit) throw EOutOfMemory();
        out.WriteText(item);
      },
      app::TDumpItems::Forget);
  out.FinishTextForTerminal();
}

// query: a Parse of blank text leaves no current document, and the path is then
// evaluated by the rule for that case.
void RunQuery(const TCommandLine& line, TStandardOutput& out) {
  app::TViewerDocument document;
  document.Parse(ReadInputText(line.File));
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

void RunFormatAction(const TCommandLine& line, TStandardOutput& out) {
  std::optional<QString> result;
  {
    const QString text = ReadInputText(line.File);
    if (line.Command == TCommand::Format) {
      // The viewer keeps the pane's text when both ways fail (only out of memory); here
      // the failure is reported rather than passing the input off as formatted.
      result = app::FormatAction(text);
      if (!result) throw EOutOfMemory();
    } else {
      result = app::MinifyAction(text);
    }
  }
  out.WriteText(*result);
  out.FinishTextForTerminal();
}

void RunToBson(const TCommandLine& line, TStandardOutput& out) {
  if (line.Hex) {
    WriteConverted(line, out, [](std::u16string_view text) {
      return convert::TConverters::Json2BsonString(text);
    });
    return;
  }
  std::vector<std::uint8_t> bytes;
  {
    const QString text = ReadInputText(line.File);
    bytes = convert::TConverters::Json2Bson(U16View(text));
  }
  // Binary: written as it is, with no line feed added for a terminal.
  out.WriteBytes(bytes);
  out.Flush();
}

void RunFromBson(const TCommandLine& line, TStandardOutput& out) {
  convert::TConverterOptions options;
  if (line.Indent) options = {convert::TConverterOption::Indented};
  if (line.Hex) {
    WriteConverted(line, out, [options](std::u16string_view text) {
      return convert::TConverters::BsonString2Json(text, options);
    });
    return;
  }
  std::u16string result;
  {
    TMemoryStream bytes;
    ReadInput(line.File, bytes);
    result = convert::TConverters::Bson2Json(
        {bytes.Memory(), static_cast<std::size_t>(bytes.Size())}, options);
  }
  out.WriteText(result);
  out.FinishTextForTerminal();
}

void RunCodeGen(const TCommandLine& line, TStandardOutput& out) {
  switch (line.CodeKind) {
    case TCodeKind::Writer: {
      const std::u16string name = ArgumentText(line.Name.value_or("W"));
      WriteConverted(line, out, [&name](std::u16string_view text) {
        return convert::TConverters::Json2JsonWriterCode(text, name);
      });
      return;
    }
    case TCodeKind::Builder: {
      const std::u16string name = ArgumentText(line.Name.value_or("B"));
      WriteConverted(line, out, [&name](std::u16string_view text) {
        return convert::TConverters::Json2JsonBuilderCode(text, name);
      });
      return;
    }
    case TCodeKind::String:
      WriteConverted(line, out, [](std::u16string_view text) {
        return convert::TConverters::Json2KorvoCode(text);
      });
      return;
  }
}

}  // namespace

void RunCommand(const TCommandLine& line, TStandardOutput& out) {
  switch (line.Command) {
    case TCommand::Parse:
      return RunParse(line, out);
    case TCommand::Tree:
      return RunTree(line, out);
    case TCommand::Query:
      return RunQuery(line, out);
    case TCommand::Reformat: {
      const std::string text = ReformatInput(line.File, line.Indent);
      out.Write(text.data(), text.size());
      return out.FinishTextForTerminal();
    }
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
    case TCommand::Help:
    case TCommand::Version:
      break;
  }
}

}  // namespace quillmere::cli
