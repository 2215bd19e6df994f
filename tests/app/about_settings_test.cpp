/*
 * Checks that only http and https addresses with a host are accepted (the scheme in any case), and
 * that the product address comes from the environment when it is set and from the default
 * otherwise.
 */
#include "app/core/about_settings.h"

#include <gtest/gtest.h>

namespace quillmere::app {
namespace {

TEST(OpenableWebUrl, OpensOnlyHttpAndHttpsAddresses) {
  struct Row {
    const char16_t* address;
    bool opened;
  };
  const Row rows[] = {
      {u"https://quillmere.example/", true},
      {u"http://example.org/a?b=c", true},
      {u"HTTPS://EXAMPLE.ORG/", true},
      {u"file:///etc/passwd", false},
      {u"/usr/bin/xterm", false},
      {u"javascript:alert(1)", false},
      {u"ftp://example.org/", false},
      {u"https://", false},
      {u"", false},
      {u"$(rm -rf ~)", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(OpenableWebUrl(QString::fromUtf16(row.address)).isValid(), row.opened)
        << QString::fromUtf16(row.address).toStdString();
  }
}

TEST(ProductUrlText, TakesTheEnvironmentOverTheDefault) {
  // The variable is unset first so the default is seen whatever the test environment holds, and
  // unset again at the end so later tests start from the default.
  qunsetenv("QUILLMERE_URL");
  EXPECT_EQ(ProductUrlText(), u"https://quillmere.example/");
  qputenv("QUILLMERE_URL", "https://example.org/q");
  EXPECT_EQ(ProductUrlText(), u"https://example.org/q");
  qunsetenv("QUILLMERE_URL");
}

}  // namespace
}  // namespace quillmere::app
