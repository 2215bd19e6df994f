// Runs a tree search on a worker thread and hands its matches to the user-interface
// thread as they are found.
//
// The finder lives on the thread that created it (the user-interface thread); all its
// functions are called there, and its signals are emitted there. Matches arrive in
// batches through queued calls, so the event loop must run for them to arrive. The
// document searched must stay alive and unchanged until Cancel() (or Clear(), or the
// destructor) returns or Finished() is emitted: call Cancel() before a document is
// replaced or released (the main window does so when the tree model is reset).
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "app/core/tree_search.h"

namespace quillmere::json {
class TJsonBaseObject;
}

namespace quillmere::app {

class TTreeFinder : public QObject {
  Q_OBJECT

 public:
  // At most this many matches are kept for next/previous; all of them are counted.
  static constexpr std::size_t kMaxKeptMatches = 1000000;

  explicit TTreeFinder(QObject* parent = nullptr);
  ~TTreeFinder() override;

  // Cancels a running search, forgets its matches and starts searching `root`. An empty
  // text or an invalid regular expression (see ErrorString) starts nothing and finishes at
  // once. A null `root` finds nothing.
  void Start(const json::TJsonBaseObject* root, const TSearchOptions& options);
  // Stops the running search and waits for its thread; the matches found so far stay.
  void Cancel() noexcept;
  // Cancel(), then forgets the matches.
  void Clear() noexcept;

  bool IsRunning() const noexcept { return FRunning; }
  // The matches received so far, in tree order (at most kMaxKeptMatches).
  const TMatchList& Matches() const noexcept { return FMatches; }
  // The number of matches found so far, also those beyond kMaxKeptMatches.
  std::uint64_t Count() const noexcept { return FCount; }
  // Why the last Start's regular expression did not compile; empty otherwise.
  const QString& ErrorString() const noexcept { return FError; }

 signals:
  // New matches were appended to Matches().
  void MatchesAdded();
  // The search went through the whole document (not emitted after Cancel).
  void Finished();

 private:
  struct TBatch;
  void Receive(std::uint64_t generation, const std::shared_ptr<TBatch>& batch, bool last);
  void Join() noexcept;

  std::thread FThread;
  std::atomic<bool> FCancel{false};
  // Batches of an earlier search that arrive after a Start or Cancel are dropped.
  std::uint64_t FGeneration = 0;
  bool FRunning = false;
  TMatchList FMatches;
  std::uint64_t FCount = 0;
  QString FError;
};

}  // namespace quillmere::app
