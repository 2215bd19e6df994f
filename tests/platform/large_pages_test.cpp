#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillmere::platform {
namespace {

struct TLargePageCase {
  const char* Tunables;  // GLIBC_TUNABLES, null: unset
  const char* Mode;      // /sys/kernel/mm/transparent_hugepage/enabled
  const char* OptOut;    // QUILLMERE_LARGE_PAGES, null: unset
  std::optional<std::string> Restart;
};

TEST(LargePages, RestartsOnlyWhenTheTunableHelps) {
  const char* const kOurs = "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1";
  const TLargePageCase cases[] = {
      {nullptr, "always [madvise] never\n", nullptr, kOurs},
      {"", "always [madvise] never\n", nullptr, kOurs},
      // The caller's tunables are kept, ours added after them, except those it named.
      {"glibc.malloc.arena_max=2", "always [madvise] never\n", nullptr,
       "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.tcache_count=0", "always [madvise] never\n", nullptr,
       "glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1"},
      // The caller decided already (also: the restarted process never restarts again).
      {"glibc.malloc.hugetlb=0", "always [madvise] never\n", nullptr, std::nullopt},
      {"glibc.malloc.hugetlb=1", "always [madvise] never\n", nullptr, std::nullopt},
      // Huge pages everywhere already, or nowhere; no such file.
      {nullptr, "[always] madvise never\n", nullptr, std::nullopt},
      {nullptr, "always madvise [never]\n", nullptr, std::nullopt},
      {nullptr, "", nullptr, std::nullopt},
      // Turned off, or on by any other value.
      {nullptr, "always [madvise] never\n", "0", std::nullopt},
      {nullptr, "always [madvise] never\n", "1", kOurs},
  };
  for (const TLargePageCase& c : cases) {
    SCOPED_TRACE(std::string(c.Tunables ? c.Tunables : "(unset)") + " / " + c.Mode);
    EXPECT_EQ(LargePageTunables(c.Tunables, c.Mode, c.OptOut), c.Restart);
  }
}

}  // namespace
}  // namespace quillmere::platform
