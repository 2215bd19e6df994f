#include "platform/locale_settings.h"

#include <gtest/gtest.h>

#include "support/comma_locale.h"

namespace quillmere {
namespace {

TEST(LocaleSettingsTest, DecimalSeparatorFollowsLcNumeric) {
  EXPECT_EQ(LocaleDecimalSeparator(), u'.');  // the C locale of a test program
  {
    testing::CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma could be set or built";
    EXPECT_EQ(LocaleDecimalSeparator(), u',');
  }
  EXPECT_EQ(LocaleDecimalSeparator(), u'.');
}

}  // namespace
}  // namespace quillmere
