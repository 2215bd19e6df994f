#include "app/core/viewer_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/core/background_work.h"
#include "app/core/qt_text.h"
#include "cancel_at_step.h"
#include "model/json.h"
#include "platform/out_of_memory.h"

namespace quillmere::app {
namespace {

// What a viewer document shows, in a form that compares whole: the document's compact
// text, WrappedArray and what the tree shows under "$".
struct TState {
  QString Root;
  bool Wrapped;
  QString Tree;
  friend bool operator==(const TState&, const TState&) = default;
};

TState StateOf(const TViewerDocument& document) {
  auto text = [](const json::TJsonBaseObject* container) {
    return container == nullptr ? QStringLiteral("none")
                                : ToQString(container->ToJSON(true).View());
  };
  return {text(document.JsonRoot()), document.WrappedArray(), text(document.TreeRoot())};
}

void PrintTo(const TState& state, std::ostream* out) {
  *out << state.Root.toStdString() << (state.Wrapped ? " wrapped " : " ")
       << state.Tree.toStdString();
}

// The steps of a Parse run apart (as a Parse off the user-interface thread runs them) give
// exactly what Parse gives, from the same previous document, for every kind of text.
TEST(ViewerDocument, ParseInStepsEqualsParse) {
  const char* const previous_texts[] = {"", "{\"old\": 1}", "[1]"};
  const char* const texts[] = {"{\"a\": [1, {\"b\": null}]}",
                               "[1, {\"a\": null}, [2]]",
                               "  \n\t",
                               "",
                               "{}",
                               "[]",
                               "{\"a\":1,}",
                               "[1",
                               "\"top\""};
  for (const char* previous : previous_texts) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(previous) + " then " + text);
      TViewerDocument at_once;
      TViewerDocument in_steps;
      at_once.Parse(QString::fromUtf8(previous));
      in_steps.Parse(QString::fromUtf8(previous));
      QString error_at_once;
      QString error_in_steps;
      try {
        at_once.Parse(QString::fromUtf8(text));
      } catch (const json::EJsonParserException& e) {
        error_at_once = QString::fromStdU16String(e.Message());
      }
      try {
        TParsedText parsed = TViewerDocument::ParseText(QString::fromUtf8(text));
        in_steps.StartParse();
        in_steps.Adopt(std::move(parsed));
      } catch (const json::EJsonParserException& e) {
        in_steps.StartParse();
        error_in_steps = QString::fromStdU16String(e.Message());
      }
      EXPECT_EQ(error_in_steps, error_at_once);
      EXPECT_EQ(StateOf(in_steps), StateOf(at_once));
    }
  }
}

// Lengths are 32-bit in the parser: a longer text is refused, never cut short.
TEST(ViewerDocument, RefusesTextsLongerThanTheParserTakes) {
  EXPECT_NO_THROW(CheckParseableLength(0));
  EXPECT_NO_THROW(CheckParseableLength(std::numeric_limits<std::int32_t>::max()));
  EXPECT_THROW(CheckParseableLength(qsizetype{std::numeric_limits<std::int32_t>::max()} + 1),
               EOutOfMemory);
  EXPECT_THROW(CheckParseableLength(qsizetype{1} << 32), EOutOfMemory);
}

TEST(ViewerDocument, AdoptHandsBackTheReplacedDocument) {
  TViewerDocument document;
  EXPECT_EQ(document.Adopt(TViewerDocument::ParseText(QStringLiteral("{\"a\": 1}"))), nullptr);
  const json::TJsonObject* first = document.JsonRoot();
  EXPECT_EQ(document.SourceChars(), 8);
  // Blank text keeps the document and hands back nothing.
  EXPECT_EQ(document.Adopt(TViewerDocument::ParseText(QStringLiteral(" "))), nullptr);
  EXPECT_EQ(document.JsonRoot(), first);
  EXPECT_EQ(document.SourceChars(), 8);
  const std::unique_ptr<json::TJsonObject> replaced =
      document.Adopt(TViewerDocument::ParseText(QStringLiteral("[]")));
  EXPECT_EQ(replaced.get(), first);
  EXPECT_TRUE(document.WrappedArray());
  EXPECT_EQ(document.SourceChars(), 2);
}

// What a Parse did not read belongs to that Parse: a blank one after a document says
// so while the document stays, and a failed one says nothing.
TEST(ViewerDocument, NoticeTellsWhatTheLastParseDidNotRead) {
  TViewerDocument document;
  // (A second line that began a value would make the text JSON Lines.)
  const QString lines = QStringLiteral("{\"a\": 1}\n  ,{\"\u00e9\": 2}");
  document.Parse(lines);
  EXPECT_EQ(document.UnreadFrom(), 11);
  EXPECT_EQ(
      ParseNotice(lines, document),
      QStringLiteral("Only the first value was read: the text after it, from line 2, column 3, is "
                     "ignored."));
  document.Parse(QStringLiteral(" \t\n"));
  EXPECT_NE(document.JsonRoot(), nullptr);
  EXPECT_TRUE(document.ParsedBlank());
  EXPECT_EQ(ParseNotice(QStringLiteral(" \t\n"), document),
            QStringLiteral("Nothing to parse: the input is empty."));
  EXPECT_THROW(document.Parse(QStringLiteral("{} \"open")), json::EJsonParserException);
  EXPECT_FALSE(document.ParsedBlank());
  EXPECT_EQ(document.UnreadFrom(), -1);
  EXPECT_EQ(ParseNotice(QStringLiteral("{} \"open"), document), QString());
}

TEST(ViewerDocument, ParseTextStopsWhenCancelledAndLeavesNothing) {
  QString text = QStringLiteral("[");
  for (int i = 0; i < 200'000; ++i)
    text += QStringLiteral("{\"id\": %1, \"v\": [true, null]},").arg(i);
  text += QStringLiteral("{}]");
  int cancelled = 0;
  const TParsedText parsed = RunCancellingAtEveryStop(
      [&](TWorkControl& control) { return TViewerDocument::ParseText(text, &control); }, cancelled);
  EXPECT_GT(cancelled, 3);
  EXPECT_TRUE(parsed.WrappedArray);
  EXPECT_EQ(parsed.TreeRoot->Count(), 200'001);
  EXPECT_EQ(parsed.SourceChars, text.size());
}

}  // namespace
}  // namespace quillmere::app
