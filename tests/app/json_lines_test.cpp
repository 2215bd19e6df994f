#include "app/core/json_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/background_work.h"
#include "app/core/json_tree_model.h"
#include "app/core/qt_text.h"
#include "app/core/tree_dump.h"
#include "app/core/viewer_document.h"
#include "cancel_at_step.h"
#include "convert/converters.h"
#include "convert/json_exceptions.h"
#include "model/json.h"

namespace quillmere::app {
namespace {

// Which texts a Parse reads as JSON Lines: only a first line that holds one whole value,
// followed by a line that begins one. Everything else keeps the one-document reading, so a
// document with text after it still gets its notice.
TEST(JsonLines, DetectionTellsLinesFromADocumentWithTextAfterIt) {
  struct TCase {
    const char16_t* Text;
    bool Lines;
  };
  const TCase cases[] = {
      {u"{\"a\":1}\n{\"b\":2}", true},
      {u"  \n{\"a\":1}\n\n \t\n[2]\n", true},  // blank lines before and between
      {u"[1]\r\n\"s\"", true},
      {u"{}\n-1", true},
      {u"{}\ntrue", true},
      {u"{}\nnull ", true},
      {u"{}\n{\"b\":", true},  // a bad second line is that line's error
      {u"{\"a\":1} xyz", false},
      {u"{\"a\":1}\nxyz", false},
      {u"{\"a\":1}\ntruex", false},
      {u"{\"a\":1}\n}{", false},
      {u"{\"a\":1}", false},
      {u"{\"a\":1}\n\n  \n", false},
      {u"{\n\"a\":1}\n{}", false},          // the first document spans lines
      {u"{\"a\":1,\n\"b\":2}", false},      // the next line continues the first
      {u"{\"a\":1} {\"b\":2}\n{}", false},  // two values on the first line
      {u"{\"a\":1\n{}", false},
      {u"1\n2", false},  // a scalar first: only a file named so reads that
      {u"", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToQString(c.Text).toStdString());
    EXPECT_EQ(LooksLikeJsonLines(c.Text), c.Lines);
  }
}

TEST(JsonLines, FileNamesOfJsonLines) {
  EXPECT_TRUE(IsJsonLinesFileName(u"/logs/app.jsonl"));
  EXPECT_TRUE(IsJsonLinesFileName(u"EXPORT.NDJSON"));
  EXPECT_FALSE(IsJsonLinesFileName(u"doc.json"));
  EXPECT_FALSE(IsJsonLinesFileName(u"jsonl"));
  EXPECT_FALSE(IsJsonLinesFileName(u""));
}

// Each line's value in order, blank lines skipped, each element with its text line; a line
// that fails becomes its error's text, located in the whole text, and the rest is read.
TEST(JsonLines, ParseKeepsEveryLineAndTellsWhereItCameFrom) {
  struct TCase {
    const char16_t* Text;
    const char16_t* Array;  // compact
    std::vector<int> Lines;
    std::vector<int> Errors;  // rows
  };
  const TCase cases[] = {
      {u"{\"a\":1}\n\n[2, 3]\n", u"[{\"a\":1},[2,3]]", {1, 3}, {}},
      {u"\"s\"\n -1.5 \n\ttrue\nnull\r\n{}\r\n", u"[\"s\",-1.5,true,null,{}]", {1, 2, 3, 4, 5}, {}},
      {u"{\"a\":1}\n{\"b\":}\n[3]",
       u"[{\"a\":1},\"error: Expected value but found \\\"}\\\" (2, 7)\",[3]]",
       {1, 2, 3},
       {1}},
      {u"{\"a\":1} xyz\n  1, 2\n[\n\"open",
       u"[\"error: Unexpected text after the value (1, 9)\","
       u"\"error: Unexpected text after the value (2, 4)\","
       u"\"error: Unexpected end of file where \\\"]\\\" was expected (3, 2)\","
       u"\"error: String not closed (4, 1)\"]",
       {1, 2, 3, 4},
       {0, 1, 2, 3}},
      {u" \n\t\n", u"[]", {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToQString(c.Text).toStdString());
    const TJsonLinesDocument document = ParseJsonLines(c.Text, TLineErrors::Keep);
    EXPECT_EQ(ToQString(document.Array->ToJSON(true).View()).toStdString(),
              ToQString(c.Array).toStdString());
    std::vector<int> lines;
    std::vector<int> errors;
    for (std::size_t row = 0; row < document.Lines->Count(); ++row) {
      lines.push_back(document.Lines->LineOf(static_cast<int>(row)));
      if (document.Lines->IsError(static_cast<int>(row))) errors.push_back(static_cast<int>(row));
    }
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(errors, c.Errors);
    EXPECT_EQ(document.Lines->ErrorCount(), c.Errors.size());
  }
}

// For the command line: the first bad line stops the parse, named by its number, with the
// parser's position in the whole text (just past the offending token, as the parser's).
TEST(JsonLines, RaiseNamesTheFirstBadLine) {
  const std::u16string text = u"{\"a\":1}\n\n  {\"b\":}\n[";
  try {
    ParseJsonLines(text, TLineErrors::Raise);
    FAIL() << "no error";
  } catch (const json::EJsonParserException& error) {
    EXPECT_EQ(ToQString(error.Message()).toStdString(),
              std::string("line 3: Expected value but found \"}\" (3, 9)"));
    EXPECT_EQ(error.LineNum(), 3);
    EXPECT_EQ(error.Column(), 9);
    EXPECT_EQ(error.Position(), 17);
    EXPECT_EQ(text[static_cast<std::size_t>(error.Position()) - 1], u'}');
  }
}

// The viewer's Parse: detected or named JSON Lines become the wrapped array with the lines
// beside it; a document with text after it stays a document.
TEST(JsonLines, ViewerParseReadsLinesAsAWrappedArray) {
  TViewerDocument document;
  const QString lines = QStringLiteral("{\"a\":1}\n\n{\"b\":}\n[3]\n");
  document.Parse(lines);
  ASSERT_NE(document.Lines(), nullptr);
  EXPECT_TRUE(document.WrappedArray());
  EXPECT_EQ(document.TreeRoot()->Count(), 3);
  EXPECT_EQ(document.UnreadFrom(), -1);
  EXPECT_EQ(
      ParseNotice(lines, document),
      QStringLiteral("Read as JSON Lines: 3 lines, one item each. 1 of them could not be parsed."));
  // A single line is a document, unless the file is named as JSON Lines.
  document.Parse(QStringLiteral("[1, 2]"));
  EXPECT_EQ(document.Lines(), nullptr);
  EXPECT_EQ(document.TreeRoot()->Count(), 2);
  document.Parse(QStringLiteral("[1, 2]\n7"), TParseAs::JsonLines);
  ASSERT_NE(document.Lines(), nullptr);
  EXPECT_EQ(ToQString(document.TreeRoot()->ToJSON(true).View()), QStringLiteral("[[1,2],7]"));
  EXPECT_EQ(ParseNotice(QString(), document),
            QStringLiteral("Read as JSON Lines: 2 lines, one item each."));
  // The command line's plain reading never takes lines.
  document.Parse(QStringLiteral("{\"a\":1}\n{\"b\":2}"), TParseAs::Document);
  EXPECT_EQ(document.Lines(), nullptr);
  EXPECT_EQ(document.UnreadFrom(), 8);
  // Blank text is blank either way.
  document.Parse(QStringLiteral("\n \n"), TParseAs::JsonLines);
  EXPECT_TRUE(document.ParsedBlank());
  EXPECT_EQ(document.Lines(), nullptr);
}

// A large text is read by two threads, from the start and from the middle: the rows, their
// line numbers, the errors' positions and which error is raised are those of one reader.
TEST(JsonLines, LargeTextReadFromBothEndsAsByOneReader) {
  constexpr int kLines = 60'000;  // about 2.6 Mi units: above the two-thread size
  const auto bad = [](int line) { return line == 7 || line == 41'003 || line == 59'999; };
  std::u16string text;
  std::vector<std::size_t> starts;
  for (int line = 1; line <= kLines; ++line) {
    starts.push_back(text.size());
    if (line % 1000 == 0) {
      text += u"\r\n";  // blank lines hold no row
      continue;
    }
    const std::string value =
        bad(line) ? "{\"id\": }"
                  : "{\"id\": " + std::to_string(line) + ", \"tag\": [\"abcdefghij\"]}";
    text += std::u16string(value.begin(), value.end()) + u"\n";
  }
  const TJsonLinesDocument document = ParseJsonLines(text, TLineErrors::Keep);
  ASSERT_EQ(document.Lines->Count(), static_cast<std::size_t>(kLines - kLines / 1000));
  ASSERT_EQ(document.Lines->ErrorCount(), 3u);
  int row = 0;
  for (int line = 1; line <= kLines; ++line) {
    if (line % 1000 == 0) continue;
    ASSERT_EQ(document.Lines->LineOf(row), line);
    ASSERT_EQ(document.Lines->IsError(row), bad(line)) << line;
    const json::TJsonDataValue& cell = *document.Array->GetItem(row);
    if (bad(line)) {
      EXPECT_EQ(
          ToQString(cell.StringView()).toStdString(),
          QStringLiteral("error: Expected value but found \"}\" (%1, 9)").arg(line).toStdString());
    } else {
      const json::TJsonObject& object = *cell.ObjectValue();
      EXPECT_EQ(object.GetItem(object.IndexOf(u"id"))->IntValue(), line);
    }
    ++row;
  }
  // The first bad line is raised, also when only the second thread met one.
  for (const auto& [from, line] :
       {std::pair{std::size_t{0}, 7}, std::pair{starts[40'000], 41'003}}) {
    try {
      ParseJsonLines(std::u16string_view(text).substr(from), TLineErrors::Raise);
      ADD_FAILURE() << "no error";
    } catch (const json::EJsonParserException& error) {
      EXPECT_EQ(error.LineNum(), line - (from == 0 ? 0 : 40'000));
      EXPECT_EQ(static_cast<std::size_t>(error.Position()) + from,
                starts[static_cast<std::size_t>(line) - 1] + 8);
    }
  }
}

TEST(JsonLines, ParseTextStopsWhenCancelledAndLeavesNothing) {
  QString text;
  for (int i = 0; i < 100'000; ++i) {
    text += QStringLiteral("{\"id\": %1, \"v\": [true, null, \"line\"]}\n").arg(i);
  }
  text += QStringLiteral("{\"last\":\n");
  int cancelled = 0;
  const TParsedText parsed = RunCancellingAtEveryStop(
      [&](TWorkControl& control) { return TViewerDocument::ParseText(text, &control); }, cancelled);
  EXPECT_GT(cancelled, 3);
  ASSERT_NE(parsed.Lines, nullptr);
  EXPECT_EQ(parsed.TreeRoot->Count(), 100'001);
  EXPECT_EQ(parsed.Lines->LineOf(100'000), 100'001);
  EXPECT_TRUE(parsed.Lines->IsError(100'000));
  EXPECT_FALSE(parsed.Lines->IsError(99'999));
}

// The tree labels each line's item with its line and shows a bad line's error as it is;
// the command line's dump straight from the document writes the same text.
TEST(JsonLines, TreeShowsLineNumbersAndErrors) {
  const TJsonLinesDocument document =
      ParseJsonLines(u"\n{\"a\":[1]}\n\"s\"\n{\"b\" 2}\n", TLineErrors::Keep);
  TJsonTreeModel model;
  model.SetDocument(document.Array.get(), document.Lines);
  const QString expected = QStringLiteral(
      "$\t$\n"
      "  Array[0] : {} (line 2)\t$[0]\n"
      "    a : []\t$[0].a\n"
      "      Array[0]\t$[0].a[0]\n"
      "  Array[1] (line 3)\t$[1]\n"
      "  Array[2] (line 4)\t$[2]\n");
  EXPECT_EQ(DumpTree(model), expected);
  QString direct;
  DumpTree(
      document.Array.get(), [&direct](std::u16string_view line) { direct += ToQString(line); },
      document.Lines.get());
  EXPECT_EQ(direct, expected);
  const QModelIndex root = model.index(0, 0);
  const QModelIndex error = model.index(2, TJsonTreeModel::kValueColumn, root);
  EXPECT_EQ(model.data(error).toString().toStdString(),
            std::string("error: Expected \":\" but found value (4, 7)"));
  EXPECT_EQ(model.data(error, Qt::ToolTipRole).toString(), model.data(error).toString());
  EXPECT_EQ(model.data(model.index(1, TJsonTreeModel::kValueColumn, root)).toString(),
            QStringLiteral("\"s\""));
  // Another document drops the lines.
  model.SetDocument(document.Array.get());
  EXPECT_EQ(model.data(model.index(0, 0, model.index(0, 0))).toString(),
            QStringLiteral("Array[0] : {}"));
}

TEST(JsonLines, BsonIsOneDocumentPerLine) {
  using convert::TConverters;
  const std::vector<std::uint8_t> bytes = JsonLinesToBson(u"{\"a\":1}\n\n{\"b\":[true]}\n");
  std::vector<std::uint8_t> expected = TConverters::Json2Bson(u"{\"a\":1}");
  const std::vector<std::uint8_t> second = TConverters::Json2Bson(u"{\"b\":[true]}");
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(bytes, expected);
  try {
    JsonLinesToBson(u"{\"a\":1}\n\n{\"b\":}\n");
    FAIL() << "no error";
  } catch (const convert::EJsonReaderException& error) {
    EXPECT_TRUE(error.Message().starts_with(u"line 3: ")) << error.what();
  }
  EXPECT_THROW(JsonLinesToBson(u"{}\n7\n"), convert::EJsonWriterException);
}

}  // namespace
}  // namespace quillmere::app
