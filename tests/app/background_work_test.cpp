/*
 * Tests TWorkControl's progress and cancellation, both on one thread and from a watching thread.
 * They also test the progress the parser reports through it, the cancellable indented writer
 * against the ordinary one, and RenderValueWithin's size limit. RunCancellingAtEveryStop cancels
 * an operation at each stopping point in turn, then checks the run that completes.
 */
#include "app/core/background_work.h"

#include <gtest/gtest.h>

#include <QString>
#include <thread>

#include "app/core/path_query.h"
#include "app/core/qt_text.h"
#include "cancel_at_step.h"
#include "model/json.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;
using json::TJsonObject;
using json::TJsonPathValue;

// An object {"a": [...]} whose array's indented text has at least `units` characters.
std::unique_ptr<TJsonObject> LargeDocument(qsizetype units) {
  std::unique_ptr<TJsonObject> document(static_cast<TJsonObject*>(
      TJsonBaseObject::Parse(u"{\"s\": \"text\", \"n\": null}").release()));
  json::TJsonArray* array = document->GetArray(u"a");
  // One item per 40 requested units: 4 << 20 units gives 104858 items.
  for (qsizetype i = 0; i * 40 < units; ++i) {
    TJsonObject* item = array->AddObject();
    item->SetInt(u"id", static_cast<std::int32_t>(i));
    item->SetString(u"name", u"n\u00E9\u65E5\U0001F600");
  }
  return document;
}

QString Indented(const TJsonBaseObject& container) {
  return ToQString(container.ToJSON(false).View());
}

TEST(WorkControl, StepRecordsProgressAndRaisesOnceCancelled) {
  TWorkControl control;
  control.Step(40);
  EXPECT_EQ(control.Percentage(), 40);
  control.Cancel();
  EXPECT_TRUE(control.IsCancelled());
  // Step still records 41 as the percentage before raising, as the next check shows.
  EXPECT_THROW(control.Step(41), ECancelled);
  EXPECT_EQ(control.Percentage(), 41);
  EXPECT_THROW(control.CheckCancelled(), ECancelled);
}

// The watcher reads the progress and cancels from its own thread while the worker steps.
TEST(WorkControl, CancelFromTheWatchingThreadStopsTheWorker) {
  TWorkControl control;
  bool stopped = false;
  std::thread worker([&] {
    try {
      // step % 100 + 1 keeps the percentage in 1..100, so the watcher's wait for a non-zero value
      // ends once the worker has stepped at least once.
      for (int step = 0;; ++step) control.Step(step % 100 + 1);
    } catch (const ECancelled&) {
      stopped = true;
    }
  });
  while (control.Percentage() == 0) std::this_thread::yield();
  control.Cancel();
  worker.join();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(control.IsCancelled());
}

TEST(WorkControl, FeedsTheParserProgressAndStopsIt) {
  const std::unique_ptr<TJsonObject> source = LargeDocument(4 << 20);
  const json::TJsonString text = source->ToJSON(true);
  // The size in bytes is two per UTF-16 unit; (bytes >> 20) below is the number of whole 2^20-byte
  // blocks.
  const auto bytes = static_cast<int>(text.View().size() * 2);
  int cancelled = 0;
  const std::unique_ptr<TJsonBaseObject> parsed = RunCancellingAtEveryStop(
      [&](TWorkControl& control) {
        json::TJsonReaderProgressRec record;
        return TJsonBaseObject::Parse(text.View(), control.ParserProgress(record, 1 << 20));
      },
      cancelled);
  // 0 % when the reader starts, one report per MiB of UTF-16 text, 100 % at the end.
  EXPECT_EQ(cancelled, 1 + (bytes >> 20) + 1);
  EXPECT_EQ(parsed->ToJSON(true).View(), text.View());
}

// The cancellable writer gives exactly the output pane's text of the value.
TEST(IndentedTextCancellable, EqualsTheIndentedText) {
  const char16_t* const documents[] = {
      u"{}",
      u"[]",
      u"{\"a\": [1, 2.5, true, null, {\"b\": \"\\u00e9\\ud83d\\ude00\"}], \"c\": {}}",
      // A lone surrogate and control characters are written escaped, as ever.
      u"[\"\\ud800x\", \"\\u0001\\n\\t\", -0, 1e300, \"/Date(0)/\"]",
  };
  for (const char16_t* document : documents) {
    SCOPED_TRACE(QString::fromUtf16(document).toStdString());
    const std::unique_ptr<TJsonBaseObject> parsed = TJsonBaseObject::Parse(document);
    TWorkControl control;
    EXPECT_EQ(IndentedTextCancellable(*parsed, control), Indented(*parsed));
  }
}

TEST(IndentedTextCancellable, StopsAtEveryBlockWhenCancelled) {
  const std::unique_ptr<TJsonObject> large = LargeDocument(3 << 20);
  const QString expected = Indented(*large);
  int cancelled = 0;
  const QString text = RunCancellingAtEveryStop(
      [&](TWorkControl& control) { return IndentedTextCancellable(*large, control); }, cancelled);
  EXPECT_EQ(text, expected);
  // One stopping point per block of 1048576 characters (the byte-order mark's write first).
  EXPECT_EQ(cancelled, 1 + (expected.size() + (1 << 20) - 1) / (1 << 20));
}

TEST(RenderValueWithin, GivesUpOnlyOnContainersPastTheLimit) {
  const std::unique_ptr<TJsonObject> document = LargeDocument(3 << 20);
  const QString whole = Indented(*document);
  const QString array = Indented(*document->GetArray(u"a"));

  const TJsonPathValue root = TJsonPathValue::Root(document.get());
  EXPECT_EQ(RenderedContainer(root), document.get());
  EXPECT_EQ(RenderValueWithin(root, whole.size()), whole);
  // A limit one below the text's size refuses, so a text exactly as long as the limit is accepted.
  EXPECT_EQ(RenderValueWithin(root, whole.size() - 1), std::nullopt);

  const TJsonPathValue a = json::LookupPath(document.get(), u"a");
  EXPECT_EQ(RenderedContainer(a), document->GetArray(u"a"));
  EXPECT_EQ(RenderValueWithin(a, array.size()), array);
  // 1000 characters is far below the array's text, so the array is refused.
  EXPECT_EQ(RenderValueWithin(a, 1000), std::nullopt);

  // Scalars, nulls and absent values are never containers, whatever the limit.
  struct TRow {
    const char16_t* Path;
    const char16_t* Text;
  };
  for (const TRow& row :
       {TRow{u"s", u"text"}, TRow{u"n", u"null"}, TRow{u"nosuch", u""}, TRow{u"a[0].id", u"0"}}) {
    const TJsonPathValue value = json::LookupPath(document.get(), row.Path);
    EXPECT_EQ(RenderedContainer(value), nullptr);
    // Even a limit of 0 renders scalars; an absent value renders as an empty string.
    EXPECT_EQ(RenderValueWithin(value, 0), QString::fromUtf16(row.Text));
  }
}

}  // namespace
}  // namespace quillmere::app
