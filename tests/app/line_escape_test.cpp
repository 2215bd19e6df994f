/*
 * Checks AppendLineEscaped in both modes by appending each row's text after a "<" already in a
 * std::u16string and in a QString.
 */
#include "app/core/line_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere::app {
namespace {

TEST(AppendLineEscaped, EscapesWhatWouldBreakTheLineOrTheString) {
  struct Row {
    std::u16string text;
    std::u16string controls;
    // Expected QuotedName output: as Controls, but a double quote and any unpaired surrogate are
    // escaped too.
    std::u16string quoted_name;
  };
  const Row rows[] = {
      {u"plain \u00e9\u00a0", u"plain \u00e9\u00a0", u"plain \u00e9\u00a0"},
      {u"a\\b\"c'", u"a\\\\b\"c'", u"a\\\\b\\\"c'"},
      {u"\b\t\n\f\r", u"\\b\\t\\n\\f\\r", u"\\b\\t\\n\\f\\r"},
      {std::u16string(u"\0\x1b\x1f\x7f\x80\x9f\xa0", 7),
       u"\\u0000\\u001b\\u001f\\u007f\\u0080\\u009f\xa0",
       u"\\u0000\\u001b\\u001f\\u007f\\u0080\\u009f\xa0"},
      // A pair stands as it is; a surrogate without its partner is escaped in a name.
      {u"\U0001F600", u"\U0001F600", u"\U0001F600"},
      {std::u16string{u'x', 0xDC00, 0xD800, u'y', 0xD800},
       std::u16string{u'x', 0xDC00, 0xD800, u'y', 0xD800}, u"x\\udc00\\ud800y\\ud800"},
      {std::u16string{0xDBFF, 0xDFFF, 0xDFFF}, std::u16string{0xDBFF, 0xDFFF, 0xDFFF},
       std::u16string{0xDBFF, 0xDFFF} + u"\\udfff"},
  };
  for (const Row& row : rows) {
    // The "<" prefix must survive, so each call appends instead of replacing.
    std::u16string controls = u"<";
    AppendLineEscaped(controls, row.text, TLineEscape::Controls);
    EXPECT_EQ(controls, u"<" + row.controls);
    QString name = QStringLiteral("<");
    AppendLineEscaped(name, row.text, TLineEscape::QuotedName);
    EXPECT_EQ(name.toStdU16String(), u"<" + row.quoted_name);
  }
}

}  // namespace
}  // namespace quillmere::app
