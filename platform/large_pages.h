// Large pages for the heap of a program that reads large documents.
//
// A parse of tens of megabytes writes as much fresh memory again, and every 4 KiB page of
// it costs a page fault on first touch: on virtual machines that is a third to half of the
// whole time of quillmere-cli. With transparent huge pages on request (the Linux default
// "madvise"), glibc's allocator asks for 2 MiB pages when the tunable
// glibc.malloc.hugetlb=1 is set, which must be in the environment when the process starts.
//
// RestartWithLargePages, called first thing in main, starts the program again in place
// (exec of /proc/self/exe with the same arguments) with the tunable added (and one arena,
// so that it reaches the allocations of every thread), when that
// helps: on glibc, with huge pages "madvise" (with "always" the heap has them already,
// with "never" nothing can), and when neither the caller's environment names the tunable
// nor QUILLMERE_LARGE_PAGES=0 turns it off. In the restarted process it puts the
// environment back as the caller gave it, so that programs started from there do not
// inherit the tunable. When the exec fails, the program goes on as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::platform {

void RestartWithLargePages(char** argv) noexcept;

// The decision, apart from the system: the GLIBC_TUNABLES value to restart with, or none.
// `tunables` is the current value (null: unset), `hugePageMode` the content of
// /sys/kernel/mm/transparent_hugepage/enabled ("always [madvise] never").
std::optional<std::string> LargePageTunables(const char* tunables, std::string_view huge_page_mode,
                                             const char* opt_out);

// A buffer that is written through once, soon after it is allocated (output held until a
// result is complete): its size rounded up to kLargeBlock and aligned to it, and marked
// for huge pages where the system gives them on request, so that filling it costs one page
// fault per 2 MiB instead of one per 4 KiB. Elsewhere it is plain aligned memory.
// Throws std::bad_alloc when there is no memory.
inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

// Windows has no std::aligned_alloc: its aligned blocks come from _aligned_malloc and go
// back with _aligned_free.
struct TFreeLargeBlock {
  void operator()(std::uint8_t* block) const noexcept;
};
using TLargeBlock = std::unique_ptr<std::uint8_t[], TFreeLargeBlock>;

TLargeBlock AllocateLargeBlock(std::size_t size);
// A block of `size` bytes (at least 1) that TLargeBlock owns as it owns a large block, for
// containers that keep small and large blocks side by side: plain memory, aligned as
// malloc aligns. Throws std::bad_alloc when there is no memory.
TLargeBlock AllocateBlock(std::size_t size);

}  // namespace quillmere::platform
