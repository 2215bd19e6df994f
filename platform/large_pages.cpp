#include "platform/large_pages.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#define QUILLMERE_LARGE_PAGES_RESTART 1
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif
#ifdef _WIN32
#include <malloc.h>  // _aligned_malloc, _aligned_free
#endif

namespace quillmere::platform {

namespace {

constexpr const char* kTunable = "glibc.malloc.hugetlb=1";
// With it: one arena, so that memory allocated on the parse's second thread comes from
// the heap that has huge pages too (glibc gives the heaps of other arenas small pages:
// with two arenas a parse of 30 MB of records took ten times the page faults and 1.5 times
// as long). Left as the caller set it when the caller's tunables name it.
constexpr std::string_view kOneArena = "glibc.malloc.arena_max=1";
// Set for the restarted process: "1" plus the caller's GLIBC_TUNABLES in kSaved (absent
// when the caller had none).
constexpr const char* kRestarted = "QUILLMERE_LARGE_PAGES_RESTARTED";
constexpr const char* kSaved = "QUILLMERE_SAVED_GLIBC_TUNABLES";

}  // namespace

std::optional<std::string> LargePageTunables(const char* tunables, std::string_view huge_page_mode,
                                             const char* opt_out) {
  if (opt_out != nullptr && std::string_view(opt_out) == "0") return std::nullopt;
  if (huge_page_mode.find("[madvise]") == std::string_view::npos) return std::nullopt;
  const std::string_view current = tunables != nullptr ? tunables : "";
  // The caller chose the allocator's page use already.
  if (current.find("glibc.malloc.hugetlb") != std::string_view::npos) return std::nullopt;
  std::string result(current);
  if (!result.empty()) result += ':';
  result += kTunable;
  if (current.find("glibc.malloc.arena_max=") == std::string_view::npos) {
    result += ':';
    result += kOneArena;
  }
  return result;
}

void RestartWithLargePages(char** argv) noexcept {
#ifdef QUILLMERE_LARGE_PAGES_RESTART
  // Puts GLIBC_TUNABLES back as the caller gave it and drops the markers.
  const auto restore = [] {
    if (const char* saved = std::getenv(kSaved); saved != nullptr) {
      ::setenv("GLIBC_TUNABLES", saved, 1);
    } else {
      ::unsetenv("GLIBC_TUNABLES");
    }
    ::unsetenv(kSaved);
    ::unsetenv(kRestarted);
  };
  try {
    if (std::getenv(kRestarted) != nullptr) {
      // The tunables were read at start; programs started from here get the caller's.
      restore();
      return;
    }
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string mode((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> restart =
        LargePageTunables(tunables, mode, std::getenv("QUILLMERE_LARGE_PAGES"));
    if (!restart) return;
    // The program's own file: the link's target, which a debugger or checker that runs the
    // program names correctly, unlike the link itself.
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size() - 1) return;
    self.resize(static_cast<std::size_t>(length));
    if (tunables != nullptr && ::setenv(kSaved, tunables, 1) != 0) return;
    if (::setenv(kRestarted, "1", 1) == 0 && ::setenv("GLIBC_TUNABLES", restart->c_str(), 1) == 0) {
      ::execv(self.c_str(), argv);
    }
    // Still here: go on without large pages.
    restore();
  } catch (...) {
    // Out of memory this early: go on as the program is.
  }
#else
  (void)argv;
#endif
}

void TFreeLargeBlock::operator()(std::uint8_t* block) const noexcept {
#ifdef _WIN32
  ::_aligned_free(block);
#else
  std::free(block);
#endif
}

TLargeBlock AllocateLargeBlock(std::size_t size) {
  const std::size_t rounded = (size + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
#ifdef _WIN32
  auto* block = static_cast<std::uint8_t*>(::_aligned_malloc(rounded, kLargeBlock));
#else
  auto* block = static_cast<std::uint8_t*>(std::aligned_alloc(kLargeBlock, rounded));
#endif
  if (block == nullptr) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
  // Only a request: without huge pages the block is filled a small page at a time.
  (void)madvise(block, rounded, MADV_HUGEPAGE);
#endif
  return TLargeBlock(block);
}

TLargeBlock AllocateBlock(std::size_t size) {
#ifdef _WIN32
  // What _aligned_free takes back must come from _aligned_malloc.
  auto* block = static_cast<std::uint8_t*>(::_aligned_malloc(size, alignof(std::max_align_t)));
#else
  auto* block = static_cast<std::uint8_t*>(std::malloc(size));
#endif
  if (block == nullptr) throw std::bad_alloc();
  return TLargeBlock(block);
}

}  // namespace quillmere::platform
