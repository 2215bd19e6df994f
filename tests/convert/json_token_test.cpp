/*
 * Checks the names used in messages for token and container kinds, sampling first, last and middle
 * members, and the predicates that sort tokens into start and end tokens.
 */
#include "convert/json_token.h"

#include <gtest/gtest.h>

namespace quillmere::convert {
namespace {

// The names appear in messages; their order follows the enumeration.
TEST(JsonTokenTest, NamesFollowTheKinds) {
  EXPECT_EQ(TokenName(TJsonToken::None), u"None");
  EXPECT_EQ(TokenName(TJsonToken::PropertyName), u"PropertyName");
  EXPECT_EQ(TokenName(TJsonToken::EndConstructor), u"EndConstructor");
  EXPECT_EQ(TokenName(TJsonToken::Date), u"Date");
  EXPECT_EQ(TokenName(TJsonToken::MaxKey), u"MaxKey");
  EXPECT_EQ(ContainerTypeName(TJsonContainerType::None), u"None");
  EXPECT_EQ(ContainerTypeName(TJsonContainerType::Constructor), u"Constructor");
  // A constructor start counts as a start token; a property name is neither a start nor an end.
  EXPECT_TRUE(IsStartToken(TJsonToken::StartConstructor));
  EXPECT_FALSE(IsStartToken(TJsonToken::PropertyName));
  EXPECT_TRUE(IsEndToken(TJsonToken::EndArray));
  EXPECT_FALSE(IsEndToken(TJsonToken::Date));
}

}  // namespace
}  // namespace quillmere::convert
