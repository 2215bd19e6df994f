#include "app/core/tree_finder.h"

#include <QMetaObject>
#include <algorithm>
#include <exception>
#include <utility>

namespace quillmere::app {

struct TTreeFinder::TBatch {
  TMatchList Matches;
  std::uint64_t Count = 0;
};

TTreeFinder::TTreeFinder(QObject* parent) : QObject(parent) {}

TTreeFinder::~TTreeFinder() {
  Cancel();
}

void TTreeFinder::Join() noexcept {
  if (FThread.joinable()) FThread.join();
}

void TTreeFinder::Cancel() noexcept {
  FCancel.store(true);
  Join();
  ++FGeneration;
  FRunning = false;
}

void TTreeFinder::Clear() noexcept {
  Cancel();
  FMatches.Clear();
  FCount = 0;
  FError.clear();
}

void TTreeFinder::Start(const json::TJsonBaseObject* root, const TSearchOptions& options) {
  Clear();
  TSearchMatcher matcher(options);
  FError = matcher.ErrorString();
  if (!matcher.IsValid() || root == nullptr) {
    emit Finished();
    return;
  }
  FCancel.store(false);
  FRunning = true;
  const std::uint64_t generation = FGeneration;
  // The worker sends its first matches at once and then in growing batches, so the first
  // results show without delay and a search with millions of matches posts few events.
  FThread = std::thread([this, root, options, matcher = std::move(matcher), generation] {
    auto batch = std::make_shared<TBatch>();
    std::size_t flush_at = 1;
    std::uint64_t total = 0;
    const auto send = [&](bool last) {
      QMetaObject::invokeMethod(
          this, [this, generation, batch, last] { Receive(generation, batch, last); },
          Qt::QueuedConnection);
      batch = std::make_shared<TBatch>();
    };
    try {
      const bool done = SearchTree(root, options, matcher, FCancel, [&](std::span<const int> rows) {
        ++total;
        ++batch->Count;
        if (total <= kMaxKeptMatches) batch->Matches.Add(rows);
        if (batch->Count >= flush_at) {
          send(false);
          flush_at = std::min<std::size_t>(flush_at * 2, 65536);
        }
      });
      if (done) send(true);
    } catch (...) {
      // Out of memory: report what was found and finish, if even that can be sent.
      try {
        send(true);
      } catch (...) {
      }
    }
  });
}

void TTreeFinder::Receive(std::uint64_t generation, const std::shared_ptr<TBatch>& batch,
                          bool last) {
  if (generation != FGeneration) return;
  FMatches.Append(batch->Matches);
  FCount += batch->Count;
  if (batch->Count > 0) emit MatchesAdded();
  if (last) {
    Join();
    FRunning = false;
    emit Finished();
  }
}

}  // namespace quillmere::app
