/*
 * Tests TTreeFinder, which runs a tree search off the calling thread and delivers matches in
 * batches through queued calls. MatchesAdded reports each batch and Finished reports the end.
 * Start replaces any search in progress, and Cancel stops one without emitting Finished. Clear
 * empties the collected matches.
 */
#include "app/core/tree_finder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <memory>
#include <string>

#include "model/json.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;

// Matches arrive through queued calls, so the tests need an application and its event loop.
class TreeFinderTest : public ::testing::Test {
 protected:
  // QCoreApplication keeps references to argc and argv, so they are static and outlive the
  // application; an application that already exists is reused.
  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "test_app_core";
      static char* argv[] = {name, nullptr};
      app = new QCoreApplication(argc, argv);
    }
  }
  // If the suite found an application already running, app stays null and this delete does
  // nothing.
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
  }

  // An array of `count` objects {"id": i, "name": "n<i>"}.
  static std::unique_ptr<TJsonBaseObject> Records(int count) {
    std::u16string text = u"[";
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += u',';
      const std::u16string id = QString::number(i).toStdU16String();
      text += u"{\"id\":" + id + u",\"name\":\"n" + id + u"\"}";
    }
    text += u']';
    return TJsonBaseObject::Parse(text);
  }

  // Only the text is set; every other option keeps its TSearchOptions default.
  static TSearchOptions Find(const char* text) {
    TSearchOptions options;
    options.Text = QString::fromUtf8(text);
    return options;
  }

  static inline QCoreApplication* app = nullptr;
};

TEST_F(TreeFinderTest, DeliversEveryMatchInOrderThenFinishes) {
  const std::unique_ptr<TJsonBaseObject> doc = Records(50000);
  TTreeFinder finder;
  QSignalSpy added(&finder, &TTreeFinder::MatchesAdded);
  QSignalSpy finished(&finder, &TTreeFinder::Finished);
  // Start returns at once with the search still running; wait() spins the event loop so the queued
  // batches arrive.
  finder.Start(doc.get(), Find("name"));
  EXPECT_TRUE(finder.IsRunning());
  ASSERT_TRUE(finished.wait(60000));
  EXPECT_FALSE(finder.IsRunning());
  // Matches came in several batches, the first as soon as it was found.
  EXPECT_GT(added.count(), 5);
  ASSERT_EQ(finder.Count(), 50000u);
  ASSERT_EQ(finder.Matches().Size(), 50000u);
  // Sampled every 4999 matches. Only the key "name" at row 1 of record i contains "name", so match
  // i is {i, 1}.
  for (std::size_t i = 0; i < finder.Matches().Size(); i += 4999) {
    EXPECT_EQ(finder.Matches().RowVector(i), (std::vector<int>{static_cast<int>(i), 1}));
  }
}

TEST_F(TreeFinderTest, ANewSearchDropsTheMatchesOfTheOldOne) {
  const std::unique_ptr<TJsonBaseObject> doc = Records(20000);
  TTreeFinder finder;
  QSignalSpy finished(&finder, &TTreeFinder::Finished);
  // The second Start replaces this search before its matches are delivered.
  finder.Start(doc.get(), Find("n"));  // every name and value "n..."
  finder.Start(doc.get(), Find("n19999"));
  ASSERT_TRUE(finished.wait(60000));
  // Drains any batch the first search queued, so the counts below show that those batches and that
  // search's Finished were never delivered.
  QCoreApplication::processEvents();  // anything the first search had queued
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(finder.Count(), 1u);
  ASSERT_EQ(finder.Matches().Size(), 1u);
  EXPECT_EQ(finder.Matches().RowVector(0), (std::vector<int>{19999, 1}));
}

TEST_F(TreeFinderTest, CancelStopsAndKeepsWhatArrived) {
  const std::unique_ptr<TJsonBaseObject> doc = Records(20000);
  TTreeFinder finder;
  QSignalSpy finished(&finder, &TTreeFinder::Finished);
  finder.Start(doc.get(), Find("id"));
  // Cancelled before the event loop runs, so only matches already delivered are kept, and no later
  // batch changes the count.
  finder.Cancel();
  EXPECT_FALSE(finder.IsRunning());
  const std::uint64_t kept = finder.Count();
  QCoreApplication::processEvents();
  EXPECT_EQ(finder.Count(), kept);
  EXPECT_EQ(finished.count(), 0);
  finder.Clear();
  EXPECT_EQ(finder.Count(), 0u);
  EXPECT_TRUE(finder.Matches().Empty());
}

TEST_F(TreeFinderTest, InvalidExpressionOrNoDocumentFinishAtOnce) {
  TTreeFinder finder;
  QSignalSpy finished(&finder, &TTreeFinder::Finished);
  // "(" is not a valid pattern, so Start emits Finished synchronously and sets an error without
  // starting a search.
  TSearchOptions options = Find("(");
  options.RegularExpression = true;
  const std::unique_ptr<TJsonBaseObject> doc = Records(3);
  finder.Start(doc.get(), options);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(finder.ErrorString().isEmpty());
  EXPECT_FALSE(finder.IsRunning());

  // A null document also finishes synchronously; the previous error is cleared.
  finder.Start(nullptr, Find("x"));
  EXPECT_EQ(finished.count(), 2);
  EXPECT_TRUE(finder.ErrorString().isEmpty());
  EXPECT_EQ(finder.Count(), 0u);
}

// Destroying a finder mid-search waits for its thread; nothing arrives afterwards.
TEST_F(TreeFinderTest, DestroyedWhileRunning) {
  const std::unique_ptr<TJsonBaseObject> doc = Records(20000);
  auto finder = std::make_unique<TTreeFinder>();
  finder->Start(doc.get(), Find("n"));
  // Destroyed with the search still running; the events processed next must not deliver anything
  // to the destroyed finder.
  finder.reset();
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace quillmere::app
