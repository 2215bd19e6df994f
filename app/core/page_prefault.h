// Making a fresh buffer's pages present from its end while another thread fills it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace quillmere::app {

// The first write to each page of freshly allocated memory costs the writing thread a page
// fault; for a text of hundreds of megabytes that is a good part of the time spent filling
// it. A TPrefaultFromEnd makes the buffer's pages present on a thread of its own, from the
// buffer's end backwards, while the filling thread works from its start: the two never work
// near each other, and the filler finds the back of the buffer ready. It stops a margin
// short of what Filled reports. It never changes the buffer's contents (pages already
// present are left alone). Where the system offers no way to do this it does nothing. The
// buffer must outlive the object; destroy it before the buffer moves.
class TPrefaultFromEnd {
 public:
  TPrefaultFromEnd(void* data, std::size_t bytes);
  ~TPrefaultFromEnd();
  TPrefaultFromEnd(const TPrefaultFromEnd&) = delete;
  TPrefaultFromEnd& operator=(const TPrefaultFromEnd&) = delete;

  // The filling thread has written the first `bytes` bytes.
  void Filled(std::size_t bytes) noexcept { FFilled.store(bytes, std::memory_order_relaxed); }
  // Stops, and gives back the pages it made present that lie wholly past the first `used`
  // bytes (a text that came out shorter than its room): they would only hold memory.
  void Finish(std::size_t used) noexcept;

 private:
  void Stop() noexcept;

  std::atomic<std::size_t> FFilled{0};
  std::atomic<bool> FStop{false};
  std::uintptr_t FBase = 0;
  std::uintptr_t FEnd = 0;                      // end of the pages it may make present
  std::atomic<std::uintptr_t> FPresentFrom{0};  // start of the pages it made present
  std::thread FThread;
};

}  // namespace quillmere::app
