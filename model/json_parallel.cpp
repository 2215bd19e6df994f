// The two-thread parse of json_parallel.h: a tail reader on a second thread beside the
// calling thread's reader, which takes the tails over as it reaches them.
#include "model/json_parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "model/json_base.h"
#include "model/json_parse_steps.h"
#include "model/json_reader.h"
#include "model/json_value.h"
#include "platform/block_pool.h"

namespace quillmere::json {

namespace {

// Raised by the tail reader's progress callback once the parse no longer needs it.
struct TTailStopped {};

// The first place in [from, limit) that looks like the start of an array's later elements:
// "}" or "]", a comma, white space, then "{" or "[". Gives the unit after the comma, or
// null. `from` is past the text's first unit; `end` is the text's end. A "],[" before a
// number is passed over: the reader takes lists of number pairs ("[1,2],[3,4]") in
// batches, without looking for a tail between them.
template <class Unit>
const Unit* FindTailStart(const Unit* from, const Unit* limit, const Unit* end) noexcept {
  for (const Unit* p = from; p < limit; ++p) {
    if (*p != ',' || (p[-1] != '}' && p[-1] != ']')) continue;
    if (p[-1] == ']' && end - p > 2 && p[1] == '[' &&
        (p[2] == '-' || p[2] == '.' || (p[2] >= '0' && p[2] <= '9'))) {
      continue;
    }
    const Unit* q = p + 1;
    while (q < end && (*q == ' ' || *q == '\n' || *q == '\r' || *q == '\t')) ++q;
    if (q < end && (*q == '{' || *q == '[')) return p + 1;
  }
  return nullptr;
}

void ReleaseCells(std::vector<TJsonDataValue>& cells) noexcept {
  for (TJsonDataValue& cell : cells) cell.ClearValue();
  cells.clear();
}

// The second thread of a split parse: it publishes a tail's start, reads the tail, and
// keeps it for the first reader if the first reader is already waiting for it or if it
// is long enough to be worth the wait (a quarter of the text after it); otherwise it
// withdraws the tail and looks for the next start after it, up to three quarters of the
// text. After a tail it keeps, it goes on looking from the tail's end to the text's end
// (a document's next large array), so that the first reader, which takes the tails in
// the order of the text, is left with little besides the text before the first. Then,
// until the parse ends, it writes chunks ahead for the first reader.
template <class Reader, class Unit>
class TTailReader final : public TJsonSplitTail {
 public:
  TTailReader(const Unit* text, std::int32_t length, std::function<void(std::ptrdiff_t)> waiting)
      : FText(text), FLength(length), FWaiting(std::move(waiting)) {
    FThread = std::thread([this] { Run(); });
  }
  ~TTailReader() {
    {
      const std::lock_guard lock(FMutex);
      FStop.store(true, std::memory_order_relaxed);
    }
    FWake.notify_all();
    FThread.join();
    for (TTail& tail : FKept) ReleaseCells(tail.Cells);
  }
  TTailReader(const TTailReader&) = delete;
  TTailReader& operator=(const TTailReader&) = delete;

  bool Take(const void* at, std::vector<TJsonDataValue>& cells, const void*& end) override {
    std::unique_lock lock(FMutex);
    if (at != FStart.load(std::memory_order_relaxed)) return false;  // withdrawn meanwhile
    // The tail being read: wait until it is kept.
    FClaimed = static_cast<const Unit*>(at);
    while (FKept.empty()) {
      if (FWake.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout) {
        // The progress callback may raise (a cancelled parse): nothing is held then.
        lock.unlock();
        FWaiting((static_cast<const Unit*>(at) - FText) *
                 static_cast<std::ptrdiff_t>(sizeof(Unit)));
        lock.lock();
      }
    }
    FClaimed = nullptr;
    TTail tail = std::move(FKept.front());
    FKept.pop_front();
    FKeptBytes.fetch_sub(tail.Bytes, std::memory_order_relaxed);
    Publish();
    if (!tail.Parsed) return false;
    cells.insert(cells.end(), tail.Cells.begin(), tail.Cells.end());  // taken over
    end = tail.End;
    return true;
  }

  // Bytes the tail thread has read that the first reader has not reached yet.
  std::ptrdiff_t ReadAhead() const noexcept {
    const std::ptrdiff_t from = FFromBytes.load(std::memory_order_relaxed);
    const std::ptrdiff_t at = FAtBytes.load(std::memory_order_relaxed);
    return FKeptBytes.load(std::memory_order_relaxed) + (from >= 0 && at > from ? at - from : 0);
  }

 private:
  struct TTail {
    const Unit* Start;
    const Unit* End;
    std::vector<TJsonDataValue> Cells;
    bool Parsed;
    std::ptrdiff_t Bytes;
  };

  static void Progress(void* data, std::int32_t, std::ptrdiff_t position, std::ptrdiff_t) {
    auto* self = static_cast<TTailReader*>(data);
    self->FAtBytes.store(position, std::memory_order_relaxed);
    if (self->FStop.load(std::memory_order_relaxed)) throw TTailStopped();
  }

  // The start the first reader may take next: the first kept tail, else the one being
  // read. Under FMutex.
  void Publish() {
    FStart.store(FKept.empty() ? FReading : FKept.front().Start, std::memory_order_release);
  }

  void Run() noexcept {
    ReadTails();
    if (FStop.load(std::memory_order_relaxed)) return;
    // The first reader has the text before the tails left to read alone: chunks written
    // ahead here spare it the first touch of fresh memory. (While both threads read, a
    // third one writing chunks would only take time from them.)
    std::optional<pool::TChunkSupply> supply;
    try {
      supply.emplace(pool::ChunksAheadForParse(static_cast<std::size_t>(FLength)));
    } catch (...) {
      // No thread to spare: the first reader takes its chunks from the heap.
    }
    std::unique_lock lock(FMutex);
    FWake.wait(lock, [this] { return FStop.load(std::memory_order_relaxed); });
  }

  void ReadTails() noexcept {
    const Unit* const end = FText + FLength;
    const Unit* limit = FText + FLength / 4 * 3;
    const Unit* from = FindTailStart(FText + FLength / 2, limit, end);
    while (from != nullptr) {
      {
        const std::lock_guard lock(FMutex);
        FFromBytes.store((from - FText) * static_cast<std::ptrdiff_t>(sizeof(Unit)),
                         std::memory_order_relaxed);
        FReading = from;
        Publish();
      }
      std::vector<TJsonDataValue> cells;
      const Unit* tail_end = nullptr;
      const Unit* next = from + 1;  // where to look for the next start
      bool parsed = false;
      try {
        TJsonReaderProgressRec progress;
        // The reader goes before the tail is handed over: it holds references to the
        // names of the tail, counted on this thread.
        Reader reader(FText, FLength, progress.Init(&Progress, this, 1 << 18));
        tail_end = reader.ParseTail(from, cells);
        next = tail_end;
        parsed = true;
      } catch (const EJsonParserException& error) {
        // A malformed tail, or one that was no tail (the comma was in a string): the
        // first reader reads this part itself. The next start is looked for after the
        // error, not at every element before it (each would fail there again).
        next = std::max(next, FText + std::min<std::ptrdiff_t>(error.Position(), FLength));
      } catch (...) {
        // A stop, or no memory.
      }
      {
        const std::lock_guard lock(FMutex);
        FReading = nullptr;
        FFromBytes.store(-1, std::memory_order_relaxed);
        // A claimed tail is handed over even when it failed: the first reader waits.
        if (FClaimed == from || (parsed && tail_end - from >= (end - from) / 4)) {
          const std::ptrdiff_t bytes =
              parsed ? (tail_end - from) * static_cast<std::ptrdiff_t>(sizeof(Unit)) : 0;
          FKept.push_back({from, tail_end,
                           parsed ? std::move(cells) : std::vector<TJsonDataValue>(), parsed,
                           bytes});
          FKeptBytes.fetch_add(bytes, std::memory_order_relaxed);
          if (parsed) limit = end;
          FWake.notify_all();
        }
        Publish();
      }
      ReleaseCells(cells);  // a tail withdrawn or failed (a kept one was moved out)
      if (FStop.load(std::memory_order_relaxed)) break;
      from = FindTailStart(next, limit, end);
    }
  }

  const Unit* const FText;
  const std::int32_t FLength;
  const std::function<void(std::ptrdiff_t)> FWaiting;
  std::atomic<bool> FStop{false};
  std::atomic<std::ptrdiff_t> FFromBytes{-1};  // where the tail being read starts
  std::atomic<std::ptrdiff_t> FAtBytes{0};     // how far the tail thread has read
  std::atomic<std::ptrdiff_t> FKeptBytes{0};   // the kept tails' bytes
  std::mutex FMutex;
  std::condition_variable FWake;
  // Under FMutex:
  const Unit* FReading = nullptr;  // the start of the tail being read
  const Unit* FClaimed = nullptr;  // the first reader waits for the tail at this start
  std::deque<TTail> FKept;         // tails read and kept, in the order of the text
  std::thread FThread;
};

// The caller's progress callback, fed with what both readers have read.
template <class Tail>
struct TSplitProgress {
  TJsonReaderProgressRec* User;
  const Tail* Reader = nullptr;
  std::ptrdiff_t Shown = 0;

  static void Forward(void* data, std::int32_t percentage, std::ptrdiff_t position,
                      std::ptrdiff_t size) {
    auto* self = static_cast<TSplitProgress*>(data);
    std::ptrdiff_t read = position + (self->Reader ? self->Reader->ReadAhead() : 0);
    read = std::min(std::max(read, self->Shown), size);
    self->Shown = read;
    if (size > 0) percentage = static_cast<std::int32_t>(read * 100 / size);
    self->User->Progress(self->User->Data, percentage, read, size);
  }
};

// The parse of TJsonBaseObject::Parse (UTF-16) or ParseUtf8Bytes (UTF-8) on the calling
// thread, telling where the text after the document begins.
template <class Reader, class Unit>
std::unique_ptr<TJsonBaseObject> ParseAlone(const Unit* s, std::int32_t len,
                                            TJsonReaderProgressRec* progress,
                                            std::ptrdiff_t* unread) {
  len = LengthOf(s, len);
  std::unique_ptr<TJsonBaseObject> result = NewContainerFor(s, len);
  if (result == nullptr) return result;
  Reader reader(s, len, progress);
  RunReader(reader, *result);
  if (unread != nullptr) *unread = reader.UnreadOffset();
  return result;
}

template <class Reader, class Unit>
std::unique_ptr<TJsonBaseObject> ParseSplit(const Unit* units, std::int32_t len,
                                            TJsonReaderProgressRec* progress,
                                            std::size_t min_length, std::ptrdiff_t* unread) {
  if (unread != nullptr) *unread = -1;
  const auto alone = [&] { return ParseAlone<Reader>(units, len, progress, unread); };
  // A length past the parser's 32-bit lengths goes as the one-thread parse takes it.
  if (len < 0 || static_cast<std::size_t>(len) < std::max<std::size_t>(min_length, 2)) {
    return alone();
  }
  std::unique_ptr<TJsonBaseObject> result = NewContainerFor(units, len);
  if (result == nullptr) return result;
  using TTail = TTailReader<Reader, Unit>;
  const bool reports = progress != nullptr && progress->Progress != nullptr;
  TSplitProgress<TTail> forward{progress};
  TJsonReaderProgressRec forwarded;
  if (reports) forwarded.Init(&TSplitProgress<TTail>::Forward, &forward, progress->Threshold);
  bool retry = false;
  {
    std::optional<TTail> tail;
    try {
      tail.emplace(units, len, [&](std::ptrdiff_t position) {
        if (reports)
          TSplitProgress<TTail>::Forward(&forward, 0, position,
                                         len * static_cast<std::ptrdiff_t>(sizeof(Unit)));
      });
    } catch (const std::system_error&) {
      return alone();  // no thread to be had
    }
    // The reader reports its start (position 0) as it is made: before the tail thread's
    // reading counts, which may have begun already.
    Reader reader(units, len, reports ? &forwarded : nullptr);
    forward.Reader = &*tail;
    reader.WatchSplit(&*tail);
    try {
      RunReader(reader, *result);
      if (unread != nullptr) *unread = reader.UnreadOffset();
    } catch (const EJsonParserException&) {
      // Its line and column count without the tail's lines: the error is found again.
      if (!reader.TookSplit()) throw;
      retry = true;
    }
  }
  if (retry) return alone();
  return result;
}

}  // namespace

std::unique_ptr<TJsonBaseObject> ParseInParallel(std::u16string_view text,
                                                 TJsonReaderProgressRec* progress,
                                                 std::size_t min_length, std::ptrdiff_t* unread) {
  return ParseSplit<TStringJsonReader>(text.data(), CheckedLength(text.size()), progress,
                                       min_length, unread);
}

std::unique_ptr<TJsonBaseObject> ParseUtf8InParallel(std::string_view text,
                                                     TJsonReaderProgressRec* progress,
                                                     std::size_t min_length,
                                                     std::ptrdiff_t* unread) {
  return ParseSplit<TUtf8JsonReader>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                     CheckedLength(text.size()), progress, min_length, unread);
}

}  // namespace quillmere::json
