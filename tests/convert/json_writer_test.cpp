/*
 * Exercises the bookkeeping of the base JSON writer without any text layout. Test subclasses
 * override the per-token hook and WriteEnd to log each call. That lets the tests check the state
 * seen before each token, the depth, the errors raised for tokens that don't fit, the automatic
 * closing of inner containers, the writing of variants by kind, copying from a positioned reader,
 * and the property name each hook sees. Errors are compared by message through ErrorOf.
 */
#include "convert/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/json_exceptions.h"
#include "convert/json_text_reader.h"
#include "platform/utf.h"

namespace quillmere::convert {
namespace {

// A writer that records the hook calls of the base: "before <token> in <state>" and
// "end <token>", to test the bookkeeping without any text layout.
class TRecordingWriter : public TJsonWriter {
 public:
  using TJsonWriter::WriteEnd;
  // CloseOnDestroy runs in the subclass destructor so the logging overrides still take part; once
  // the base destructor runs, virtual calls no longer reach them.
  ~TRecordingWriter() override { CloseOnDestroy(); }
  std::vector<std::string> Log;

 protected:
  // State() is read before the base moves on, so each entry names the state the token arrives in,
  // such as Integer in ArrayStart.
  void OnBeforeWriteToken(TJsonToken token) override {
    Log.push_back("before " + utf::Utf16ToUtf8(TokenName(token)) + " in " +
                  utf::Utf16ToUtf8(WriterStateName(State())));
  }
  // Called only for end tokens, after the before-hook, so each close leaves two entries.
  void WriteEnd(TJsonToken token) override {
    Log.push_back("end " + utf::Utf16ToUtf8(TokenName(token)));
  }
};

// Returns the message of an EJsonWriterException, or "no error" if the action finishes; any other
// exception propagates to the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EJsonWriterException& e) {
    return e.what();
  }
  return "no error";
}

// A comment leaves the state at Array, and a value inside a constructor moves ConstructorStart to
// Constructor. Each end token returns to the state of the container around it, ending at Start
// with depth 0.
TEST(JsonWriterTest, StatesFollowTheTokens) {
  TRecordingWriter writer;
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Start);
  writer.WriteStartObject();
  EXPECT_EQ(writer.State(), TJsonWriter::TState::ObjectStart);
  EXPECT_FALSE(writer.ContainerHasContent());
  writer.WritePropertyName(u"a");
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Property);
  writer.WriteStartArray();
  EXPECT_EQ(writer.Depth(), 2);
  writer.WriteValue(1);
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Array);
  writer.WriteComment(u"c");
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Array);
  writer.WriteStartConstructor(u"F");
  writer.WriteValue(true);
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Constructor);
  writer.WriteEndConstructor();
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Array);
  writer.WriteEndArray();
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Object);
  writer.WriteEndObject();
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Start);
  EXPECT_EQ(writer.Log,
            (std::vector<std::string>{
                "before StartObject in Start", "before PropertyName in ObjectStart",
                "before StartArray in Property", "before Integer in ArrayStart",
                "before Comment in Array", "before StartConstructor in Array",
                "before Boolean in ConstructorStart", "before EndConstructor in Constructor",
                "end EndConstructor", "before EndArray in Array", "end EndArray",
                "before EndObject in Object", "end EndObject"}));
}

// name becomes the test-name suffix; prepare puts the writer into a state; action must then raise
// exactly message.
struct StateErrorRow {
  const char* name;
  std::function<void(TJsonWriter&)> prepare;
  std::function<void(TJsonWriter&)> action;
  std::string message;
};

class WriterStateErrorTest : public ::testing::TestWithParam<StateErrorRow> {};

TEST_P(WriterStateErrorTest, Raises) {
  TRecordingWriter writer;
  GetParam().prepare(writer);
  EXPECT_EQ(ErrorOf([&] { GetParam().action(writer); }), GetParam().message);
}

// Rows cover values or names where the state forbids them, writing after Close, closing an object
// when only an array is open, and WriteEnd with nothing open, which reports container type None.
INSTANTIATE_TEST_SUITE_P(
    StateTable, WriterStateErrorTest,
    ::testing::Values(
        StateErrorRow{"ValueAtObjectStart", [](TJsonWriter& w) { w.WriteStartObject(); },
                      [](TJsonWriter& w) { w.WriteValue(1); },
                      "Token Integer in state ObjectStart would result in an invalid JSON object."},
        StateErrorRow{"NameInArray", [](TJsonWriter& w) { w.WriteStartArray(); },
                      [](TJsonWriter& w) { w.WritePropertyName(u"a"); },
                      "Token PropertyName in state ArrayStart would result in an invalid JSON "
                      "object."},
        StateErrorRow{"TwoNames",
                      [](TJsonWriter& w) {
                        w.WriteStartObject();
                        w.WritePropertyName(u"a");
                      },
                      [](TJsonWriter& w) { w.WritePropertyName(u"b"); },
                      "Token PropertyName in state Property would result in an invalid JSON "
                      "object."},
        StateErrorRow{"ObjectAfterMember",
                      [](TJsonWriter& w) {
                        // After the null completes the member, the state is Object, where only a
                        // name or an end may follow.
                        w.WriteStartObject();
                        w.WritePropertyName(u"a");
                        w.WriteNull();
                      },
                      [](TJsonWriter& w) { w.WriteStartObject(); },
                      "Token StartObject in state Object would result in an invalid JSON object."},
        StateErrorRow{"AfterClose", [](TJsonWriter& w) { w.Close(); },
                      [](TJsonWriter& w) { w.WriteValue(u"x"); },
                      "Token String in state Closed would result in an invalid JSON object."},
        StateErrorRow{"DateAtObjectStart", [](TJsonWriter& w) { w.WriteStartObject(); },
                      [](TJsonWriter& w) { w.WriteValue(TDateTime{1}); },
                      "Token Date in state ObjectStart would result in an invalid JSON object."},
        StateErrorRow{"NothingToClose", [](TJsonWriter& w) { w.WriteStartArray(); },
                      [](TJsonWriter& w) { w.WriteEndObject(); }, "No token to close."},
        StateErrorRow{"EndWithNothingOpen", [](TJsonWriter&) {},
                      [](TJsonWriter& w) { w.WriteEnd(); },
                      "Unexpected type when writing end: None"}),
    [](const ::testing::TestParamInfo<StateErrorRow>& row) { return row.param.name; });

// Closing an outer container closes the inner ones; a pending member gets a null.
TEST(JsonWriterTest, EndClosesInnerLevelsAndCompletesMember) {
  // Ending the array while the object still waits for a value first writes a null for "a". It then
  // closes the object before the array, leaving depth 0 and state Start.
  TRecordingWriter writer;
  writer.WriteStartArray();
  writer.WriteStartObject();
  writer.WritePropertyName(u"a");
  writer.Log.clear();
  writer.WriteEndArray();
  EXPECT_EQ(writer.Log, (std::vector<std::string>{"before Null in Property",
                                                  "before EndObject in Object", "end EndObject",
                                                  "before EndArray in Array", "end EndArray"}));
  EXPECT_EQ(writer.Depth(), 0);
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Start);
}

// Close ends all three containers, including the constructor, and leaves state Closed, where
// writes raise; Rewind returns to Start, and a top-level value leaves the state at Start.
TEST(JsonWriterTest, CloseEndsEveryContainerAndRewindStartsOver) {
  TRecordingWriter writer;
  writer.WriteStartObject();
  writer.WritePropertyName(u"a");
  writer.WriteStartConstructor(u"F");
  writer.Close();
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Closed);
  EXPECT_EQ(writer.Depth(), 0);
  writer.Rewind();
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Start);
  writer.WriteValue(1.5);
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Start);
}

// The default TVariant is written as Undefined and Null() as Null; nested arrays open and close in
// place. A type code the writer has no case for raises a message carrying the numeric code.
TEST(JsonWriterTest, VariantsAreWrittenByKind) {
  TRecordingWriter writer;
  const TVariant nested = TVariant::FromArray(
      0, {TVariant::FromInt32(1),
          TVariant::FromArray(1, {TVariant::FromString(u"x"), TVariant::Null()}),
          TVariant::FromBool(true), TVariant()});
  writer.WriteValue(nested);
  EXPECT_EQ(writer.Log,
            (std::vector<std::string>{
                "before StartArray in Start", "before Integer in ArrayStart",
                "before StartArray in Array", "before String in ArrayStart", "before Null in Array",
                "before EndArray in Array", "end EndArray", "before Boolean in Array",
                "before Undefined in Array", "before EndArray in Array", "end EndArray"}));
  EXPECT_EQ(ErrorOf([&] { writer.WriteValue(TVariant::WithTypeCode(varDispatch)); }),
            "Unsupported type: 9");
}

// WriteToken from a positioned reader copies only the structure at the reader.
TEST(JsonWriterTest, WriteTokenCopiesTheCurrentStructure) {
  // Three reads leave the reader on the [ of "a". WriteToken copies that array and the object
  // inside it. That gives nine log entries: five before-hooks for tokens, plus a before and an end
  // for each of the two closes. The reader is left on the matching EndArray.
  TJsonStringReader reader(u"{\"a\":[1,{\"b\":2}],\"c\":3}");
  ASSERT_TRUE(reader.Read());  // {
  ASSERT_TRUE(reader.Read());  // "a"
  ASSERT_TRUE(reader.Read());  // [
  TRecordingWriter writer;
  writer.WriteToken(reader);
  EXPECT_EQ(reader.TokenType(), TJsonToken::EndArray);
  EXPECT_EQ(writer.Depth(), 0);
  EXPECT_EQ(writer.Log.size(), 9u);

  ASSERT_TRUE(reader.Read());  // "c"
  TRecordingWriter single;
  single.WriteStartObject();
  // With false, only the current property name is copied, not its value; the reader stays on it
  // and the writer waits in Property.
  single.WriteToken(reader, false);
  EXPECT_EQ(reader.TokenType(), TJsonToken::PropertyName);
  EXPECT_EQ(single.State(), TJsonWriter::TState::Property);
}

// A writer that records CurrentPropertyName() as each token's hook sees it.
class TNameRecordingWriter : public TJsonWriter {
 public:
  // Called here for the same reason as in TRecordingWriter, so the closing tokens still reach the
  // override.
  ~TNameRecordingWriter() override { CloseOnDestroy(); }
  std::vector<std::u16string> Names;

 protected:
  void OnBeforeWriteToken(TJsonToken) override { Names.emplace_back(CurrentPropertyName()); }
};

// The name is the innermost object's: a member name is seen by its own hook, an array
// has none, and once a nested object or array closes, the object around it has its own
// name back, whatever names were written inside.
TEST(JsonWriterTest, CurrentPropertyNameFollowsTheInnermostObject) {
  // An end token's hook already sees the surrounding container's name: the } after "c" sees the
  // array's empty name, and the } after "d" sees "a".
  TJsonStringReader reader(u"{\"a\":{\"bb\":[{\"c\":1}],\"d\":2},\"e\":{}}");
  TNameRecordingWriter writer;
  writer.WriteToken(reader);
  // { "a" { "bb" [ { "c" 1 } ] "d" 2 } "e" { } }
  EXPECT_EQ(writer.Names,
            (std::vector<std::u16string>{u"", u"a", u"a", u"bb", u"bb", u"", u"c", u"c", u"", u"bb",
                                         u"d", u"d", u"a", u"e", u"e", u"e", u""}));
}

}  // namespace
}  // namespace quillmere::convert
