// The JSONPath parser: query text to TProgram.
//
// One loop over a stack of contexts, never a recursive call: a query's segments
// (ckQuery), a bracketed selection (ckSelection) and a filter's logical expression
// (ckFilter) each take the next token in turn, and a context that meets a nested construct
// pushes the context for it: a "[" pushes a selection, a "?" a filter, an "@" or "$" inside
// a filter an embedded query. Expressions are read by precedence with explicit operator and
// operand stacks (shunting-yard); parentheses and function calls are barriers on the
// operator stack. Each node is type-checked as it is made, so a query is valid once it is
// read, and a finished filter's expression tree is written out as postfix code at once,
// again with an explicit stack.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "query/jsonpath.h"
#include "query/jsonpath_program.h"

namespace quillmere::query::detail {

namespace {

// What At() gives past the end: no code point.
constexpr char32_t kEnd = 0xFFFFFFFF;
// The largest magnitude an index or slice integer may have, 2^53-1; ReadInteger rejects any
// integer beyond it, checking each sign with this one bound.
constexpr std::int64_t kMaxExact = (std::int64_t{1} << 53) - 1;

// Only these four blank characters separate tokens; other Unicode spaces end a token or are
// reported as unexpected.
bool IsBlank(char32_t c) noexcept {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}
bool IsDigit(char32_t c) noexcept {
  return c >= U'0' && c <= U'9';
}
bool IsLowerAlpha(char32_t c) noexcept {
  return c >= U'a' && c <= U'z';
}
bool IsAlpha(char32_t c) noexcept {
  return IsLowerAlpha(c) || (c >= U'A' && c <= U'Z');
}
// The ranges skip U+D800 to U+DFFF, so a lone surrogate code point never starts or continues a
// shorthand member name.
bool IsNameFirst(char32_t c) noexcept {
  return IsAlpha(c) || c == U'_' || (c >= 0x80 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0x10FFFF);
}
bool IsNameChar(char32_t c) noexcept {
  return IsDigit(c) || IsNameFirst(c);
}
// Only lowercase letters, digits and "_" make up a function or keyword name, so "True" or "Length"
// is never read as a name at all.
bool IsFunctionNameChar(char32_t c) noexcept {
  return IsLowerAlpha(c) || IsDigit(c) || c == U'_';
}

// Encodes one code point as UTF-16: for U+1F600, 0x1F600-0x10000 is 0xF600, whose high ten bits
// 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
void AppendCodePoint(char32_t c, std::u16string& out) {
  if (c >= 0x10000) {
    out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// Widens each byte to one char16_t; only correct for ASCII text, such as the digits of
// std::to_string used in RequireArgument.
std::u16string Ascii(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

// The function extensions and the types of their parameters and results.
enum TType : std::uint8_t { tyValue, tyLogical, tyNodes };
enum TFunction : std::uint8_t { fnLength, fnCount, fnMatch, fnSearch, fnValue };
// Arity says how many entries of Parameters apply; a one-argument function repeats its parameter
// type in the second slot.
struct TFunctionInfo {
  std::u32string_view Name;
  TType Result;
  std::uint8_t Arity;
  TType Parameters[2];
};
// The order must match TFunction, since a TFunction value indexes this table and a found entry's
// position is cast back to TFunction.
constexpr TFunctionInfo kFunctions[] = {
    {U"length", tyValue, 1, {tyValue, tyValue}},  {U"count", tyValue, 1, {tyNodes, tyNodes}},
    {U"match", tyLogical, 2, {tyValue, tyValue}}, {U"search", tyLogical, 2, {tyValue, tyValue}},
    {U"value", tyValue, 1, {tyNodes, tyNodes}},
};

// A node of a filter's expression tree.
enum TNodeKind : std::uint8_t { nkLiteral, nkQuery, nkFunction, nkCompare, nkAnd, nkOr, nkNot };
// Nodes live in FNodes and name their operands by a run of Count entries from First in FChildren,
// so a node's operands are contiguous even though the operand nodes themselves may lie anywhere.
struct TNode {
  TNodeKind Kind;
  bool Grouped = false;  // in parentheses: a logical expression of its own
  TCompareOp Compare = coEqual;
  TFunction Function = fnLength;
  // The offset into the query text that errors about this node report; a grouped node takes the
  // offset of its "(".
  std::uint32_t Offset = 0;
  std::uint32_t Index = kNone;  // the literal or the query
  std::uint32_t First = 0;      // the operands, in FChildren
  std::uint32_t Count = 0;
};

// okGroup and okCall are barriers: their precedence is 0, so no binary operator reduces past them,
// and only ")" or "," remove them.
enum TOperatorKind : std::uint8_t { okOr, okAnd, okCompare, okNot, okGroup, okCall };
// Offset is where the operator or the function name starts, used both for errors and as the offset
// of the node Reduce or CloseCall makes from it.
struct TOperator {
  TOperatorKind Kind;
  TCompareOp Compare = coEqual;
  TFunction Function = fnLength;
  std::uint32_t Offset = 0;
  std::size_t OperandMark = 0;  // okCall: the operand stack's height at "("
};

// Higher binds tighter: "!" over comparisons over "&&" over "||". PushBinary reduces while the
// top's precedence is at least the new one, which makes each binary operator left-associative.
int Precedence(TOperatorKind kind) noexcept {
  switch (kind) {
    case okOr:
      return 1;
    case okAnd:
      return 2;
    case okCompare:
      return 3;
    case okNot:
      return 4;
    default:
      return 0;  // barriers
  }
}

enum TContextKind : std::uint8_t { ckQuery, ckSelection, ckFilter };
// Where a filter's expression stands: before an operand (after "!", after a function's
// "(", or elsewhere) or after one.
enum TExpressionState : std::uint8_t { esOperand, esAfterNot, esAfterCall, esOperator };

// One entry of the parser's context stack; which fields matter depends on Kind. The four Base
// fields let a filter nested inside an embedded query use the shared stacks above its enclosing
// filter's entries without touching them.
struct TContext {
  TContextKind Kind;
  std::uint32_t Query = 0;
  bool Embedded = false;               // ckQuery: inside a filter, ends before any other character
  bool ExpectSelector = true;          // ckSelection
  bool Blanks = false;                 // ckSelection: blank space inside the brackets
  TExpressionState State = esOperand;  // ckFilter
  std::size_t OperatorBase = 0;        // ckFilter: the stacks' heights at "?"
  std::size_t OperandBase = 0;
  std::size_t NodeBase = 0;
  std::size_t ChildBase = 0;
  std::uint32_t Segment = 0;  // ckFilter: the filter selector
  std::uint32_t Selector = 0;
};

// How the code of a node is used: as a logical result, a value, or a nodelist reduced to
// its count or its single value.
enum TUse : std::uint8_t { useLogical, useValue };

// Holds all parsing state; one instance parses one query text through Run and is used once, since
// Run moves FProgram out.
class TParser {
 public:
  // Keeps only a reference, so the text must outlive the parser; CompileQuery uses a temporary
  // parser within one full expression.
  explicit TParser(const std::u32string& text) : FText(text) {}

  TProgram Run();

 private:
  [[noreturn]] void Fail(std::size_t offset, std::u16string_view reason) const {
    throw EJsonPathError(reason, offset);
  }
  [[noreturn]] void Unexpected(std::size_t offset) const;

  // Reading past the end gives kEnd instead of failing, so lookahead such as At(FPos + 1) needs no
  // bounds check; kEnd matches none of the character tests.
  char32_t At(std::size_t i) const noexcept { return i < FText.size() ? FText[i] : kEnd; }
  void SkipBlanks() noexcept {
    while (IsBlank(At(FPos))) ++FPos;
  }

  void StepQuery();
  void StepSelection();
  void StepFilter();
  void StepOperand(TContext& context, char32_t c);
  void StepOperator(TContext& context, char32_t c);

  std::u16string ReadShorthandName();
  std::u16string ReadString();
  char32_t ReadHex4(std::size_t escape);
  std::int64_t ReadInteger();
  void ReadIndexOrSlice(TSelector& selector);
  TLiteral ReadNumber();

  // Returns the node's index in FNodes, which is how operands and children refer to nodes, so
  // later growth of the vector does not invalidate them.
  std::uint32_t AddNode(TNode node) {
    FNodes.push_back(node);
    return static_cast<std::uint32_t>(FNodes.size() - 1);
  }
  void PushOperand(TNode node) { FOperands.push_back(AddNode(node)); }
  std::uint32_t PopOperand() {
    const std::uint32_t node = FOperands.back();
    FOperands.pop_back();
    return node;
  }
  // length is the operator's character count (1 for "<" and ">", else 2), consumed after the
  // operator is pushed so its Offset is the operator's start.
  void PushBinary(TOperatorKind kind, TCompareOp compare, std::size_t length);
  void Reduce();
  // Reduces every operator above the innermost barrier (or the filter's base); returns the
  // barrier's kind, or okOr when there is none.
  TOperatorKind ReduceToBarrier();
  void CloseCall();
  void FinishFilter();

  void RequireLogical(const TNode& node) const;
  void RequireComparable(const TNode& node) const;
  void RequireArgument(const TFunctionInfo& function, std::size_t index, const TNode& node) const;
  std::u16string FunctionName(TFunction function) const {
    const std::u32string_view name = kFunctions[function].Name;
    return std::u16string(name.begin(), name.end()) + u"()";
  }

  // Run from FinishFilter once a filter's tree is complete and type-checked; appends to
  // FProgram.Code.
  std::uint32_t Emit(std::uint32_t root);

  // The query as code points; every offset reported in an error indexes this string.
  const std::u32string& FText;
  std::size_t FPos = 0;
  TProgram FProgram;
  // The innermost context is at the back; Run steps whichever kind is on top until the stack is
  // empty.
  std::vector<TContext> FContexts;
  std::vector<TNode> FNodes;
  // Child lists of FNodes entries, appended by Reduce and CloseCall and truncated with the nodes
  // when a filter finishes.
  std::vector<std::uint32_t> FChildren;
  // The shunting-yard operator stack, shared by all open filters; each filter only looks above its
  // OperatorBase.
  std::vector<TOperator> FOperators;
  // The shunting-yard operand stack, holding indices into FNodes; a call's arguments are the
  // entries above its OperandMark.
  std::vector<std::uint32_t> FOperands;
};

// Reports the character at offset, or the end of the query when offset is past it.
void TParser::Unexpected(std::size_t offset) const {
  if (offset >= FText.size()) Fail(offset, u"Unexpected end of query");
  const char32_t c = FText[offset];
  std::u16string reason = u"Unexpected ";
  // C0 and C1 control characters are shown as U+00XX rather than raw, e.g. a tab becomes "U+0009";
  // both ranges fit in two hex digits.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    reason += u"U+00";
    reason.push_back(static_cast<char16_t>(kHex[c >> 4]));
    reason.push_back(static_cast<char16_t>(kHex[c & 15]));
  } else {
    reason += u'"';
    AppendCodePoint(c, reason);
    reason += u'"';
  }
  Fail(offset, reason);
}

// A query must begin with "$"; FPos starts after it and the root query is entry 0 of Queries,
// which the root ckQuery context refers to with its default Query of 0.
TProgram TParser::Run() {
  if (At(0) != U'$') Fail(0, u"Expected \"$\"");
  FPos = 1;
  FProgram.Queries.emplace_back();
  FContexts.push_back({ckQuery});
  // Each Step consumes input, pushes a nested context or pops its own; the loop ends when the root
  // query pops itself at the end of the text, or on the first error thrown.
  while (!FContexts.empty()) {
    switch (FContexts.back().Kind) {
      case ckQuery:
        StepQuery();
        break;
      case ckSelection:
        StepSelection();
        break;
      case ckFilter:
        StepFilter();
        break;
    }
  }
  // FProgram is moved out, so Run can be called only once per parser.
  return std::move(FProgram);
}

// Reads name characters from FPos, which the callers have checked to start with IsNameFirst, so
// the result is never empty.
std::u16string TParser::ReadShorthandName() {
  std::u16string name;
  while (IsNameChar(At(FPos))) AppendCodePoint(FText[FPos++], name);
  return name;
}

// One segment, or the end of the query.
void TParser::StepQuery() {
  // The reference is only used before any push onto FContexts, since a push may reallocate the
  // vector and leave it dangling.
  TContext& context = FContexts.back();
  const std::uint32_t query = context.Query;
  // Remembered so that, when no segment follows, blank space is left unconsumed for the enclosing
  // filter or for the trailing-blank check.
  const std::size_t before = FPos;
  SkipBlanks();
  TSegment segment;
  // A bracketed segment: it is added empty first, because StepSelection fills Segments.back() of
  // this query.
  if (At(FPos) == U'[') {
    ++FPos;
    // Pushed before the ckSelection context, whose steps look it up through the query's last
    // segment.
    FProgram.Queries[query].Segments.push_back(std::move(segment));
    FContexts.push_back({ckSelection, query});
    return;
  }
  if (At(FPos) == U'.') {
    TSelector selector;
    // ".." gives a descendant segment, which is never of singular form, followed by "[", "*" or a
    // member name.
    if (At(FPos + 1) == U'.') {
      FPos += 2;
      segment.Descendant = true;
      if (At(FPos) == U'[') {
        ++FPos;
        FProgram.Queries[query].Segments.push_back(std::move(segment));
        FContexts.push_back({ckSelection, query});
        return;
      }
      // The check fails for kEnd too, so "$.." at the end of the text fails here.
      if (At(FPos) != U'*' && !IsNameFirst(At(FPos))) {
        Fail(FPos, u"Expected a member name, \"*\" or \"[\" after \"..\"");
      }
    } else {
      ++FPos;
      if (At(FPos) != U'*' && !IsNameFirst(At(FPos))) {
        Fail(FPos, u"Expected a member name or \"*\" after \".\"");
      }
    }
    if (At(FPos) == U'*') {
      ++FPos;
      selector.Kind = skWildcard;
    } else {
      selector.Name = ReadShorthandName();
      // Only a child name shorthand such as ".a" counts as singular form; ".*" and "..a" do not.
      segment.SingularForm = !segment.Descendant;
    }
    segment.Selectors.push_back(std::move(selector));
    FProgram.Queries[query].Segments.push_back(std::move(segment));
    return;
  }
  // No further segment: the query ends before the blank space.
  FPos = before;
  // A query is singular when every segment is of singular form; a query with no segments, such as
  // "$" or "@", is singular too because all_of is true on an empty range.
  TQueryPath& path = FProgram.Queries[query];
  path.Singular = std::all_of(path.Segments.begin(), path.Segments.end(),
                              [](const TSegment& s) { return s.SingularForm; });
  // Only the root query must reach the end of the text; an embedded query simply stops and lets
  // its filter read on.
  if (!context.Embedded && FPos != FText.size()) {
    std::size_t next = FPos;
    while (IsBlank(At(next))) ++next;
    // Distinguishes "$.a " from "$.a x": trailing blank space alone gets its own message at the
    // first blank.
    if (next == FText.size()) Fail(FPos, u"Blank space after the query");
    Unexpected(next);
  }
  // The root query's pop empties the stack and ends Run; an embedded query's pop returns control
  // to its filter, already in esOperator.
  FContexts.pop_back();
}

// Alternates between a selector and a "," or "]" after it, one token per step, tracked by
// ExpectSelector.
void TParser::StepSelection() {
  TContext& context = FContexts.back();
  const std::size_t start = FPos;
  SkipBlanks();
  // Any blank space inside the brackets, before or after a selector, is remembered and keeps the
  // segment from counting as singular form.
  if (FPos != start) context.Blanks = true;
  TQueryPath& path = FProgram.Queries[context.Query];
  // The index is taken now for a filter context, which addresses its selector by segment and
  // selector index because Segments may grow before the filter finishes.
  const auto segment_index = static_cast<std::uint32_t>(path.Segments.size() - 1);
  TSegment& segment = path.Segments.back();
  const char32_t c = At(FPos);
  // A finished filter returns here without consuming the "," or "]" that ended it, and
  // ExpectSelector is already false, so that character is handled by this branch.
  if (!context.ExpectSelector) {
    if (c == U',') {
      ++FPos;
      context.ExpectSelector = true;
    } else if (c == U']') {
      ++FPos;
      // Singular form needs a child segment with exactly one name or index selector and no blank
      // space, so "['a']" and "[0]" qualify while "[0,1]", "[*]" and "[ 0]" do not.
      segment.SingularForm =
          !segment.Descendant && !context.Blanks && segment.Selectors.size() == 1 &&
          (segment.Selectors[0].Kind == skName || segment.Selectors[0].Kind == skIndex);
      FContexts.pop_back();
    } else {
      Fail(FPos, u"Expected \",\" or \"]\"");
    }
    return;
  }
  // Cleared before the selector is read, including for a filter, so the next step here after the
  // filter expects "," or "]".
  context.ExpectSelector = false;
  TSelector selector;
  if (c == U'\'' || c == U'"') {
    selector.Name = ReadString();
  } else if (c == U'*') {
    ++FPos;
    selector.Kind = skWildcard;
  } else if (c == U'-' || IsDigit(c) || c == U':') {
    ReadIndexOrSlice(selector);
  } else if (c == U'?') {
    // The filter selector is added now with no code; FinishFilter later stores its first
    // instruction in Filter through the indices saved below.
    ++FPos;
    selector.Kind = skFilter;
    segment.Selectors.push_back(std::move(selector));
    TContext filter{ckFilter, context.Query};
    // The stacks' heights at "?": this filter's operators, operands, nodes and children are the
    // entries above them.
    filter.OperatorBase = FOperators.size();
    filter.OperandBase = FOperands.size();
    filter.NodeBase = FNodes.size();
    filter.ChildBase = FChildren.size();
    filter.Segment = segment_index;
    filter.Selector = static_cast<std::uint32_t>(segment.Selectors.size() - 1);
    FContexts.push_back(filter);
    return;
  } else {
    Fail(FPos, u"Expected a selector");
  }
  // selector.Kind keeps its default for a string, which the skName check for singular form relies
  // on.
  segment.Selectors.push_back(std::move(selector));
}

// Reads exactly four hex digits at FPos in either case; a shorter or invalid run fails at the
// escape's backslash, not at the bad digit.
char32_t TParser::ReadHex4(std::size_t escape) {
  char32_t value = 0;
  for (int k = 0; k < 4; ++k) {
    const char32_t c = At(FPos);
    char32_t digit;
    if (IsDigit(c)) {
      digit = c - U'0';
    } else if (c >= U'a' && c <= U'f') {
      digit = c - U'a' + 10;
    } else if (c >= U'A' && c <= U'F') {
      digit = c - U'A' + 10;
    } else {
      Fail(escape, u"Invalid \\u escape");
    }
    // Four digits at most, so the value is always below 0x10000.
    value = value * 16 + digit;
    ++FPos;
  }
  return value;
}

// A string literal at FPos (on its quotation mark), with its escapes replaced.
std::u16string TParser::ReadString() {
  // Either quote may open a string; the other quote may then appear unescaped inside it.
  const char32_t quote = FText[FPos];
  const std::size_t start = FPos++;
  std::u16string text;
  for (;;) {
    if (FPos >= FText.size()) Fail(start, u"Unterminated string");
    const char32_t c = FText[FPos];
    if (c == quote) {
      ++FPos;
      return text;
    }
    if (c < 0x20) Fail(FPos, u"Control character in a string (escape it)");
    if (c != U'\\') {
      AppendCodePoint(c, text);
      ++FPos;
      continue;
    }
    const std::size_t escape = FPos++;
    // At gives kEnd at the end of the text, which matches no escape letter and so fails as
    // "Invalid escape".
    const char32_t e = At(FPos++);
    // b f n r t / \ and the string's own quotation mark stand for one character each.
    static constexpr std::u32string_view kLetters = U"bfnrt/\\";
    static constexpr std::u16string_view kCharacters = u"\b\f\n\r\t/\\";
    if (const std::size_t at = kLetters.find(e); at != std::u32string_view::npos) {
      text.push_back(kCharacters[at]);
      continue;
    }
    // Only the string's own quote may be escaped: \' inside a double-quoted string fails as an
    // invalid escape.
    if (e == quote) {
      text.push_back(static_cast<char16_t>(e));
      continue;
    }
    if (e != U'u') Fail(escape, u"Invalid escape");
    char32_t value = ReadHex4(escape);
    if (value >= 0xDC00 && value <= 0xDFFF) Fail(escape, u"Unpaired surrogate escape");
    if (value >= 0xD800 && value <= 0xDBFF) {
      if (At(FPos) != U'\\' || At(FPos + 1) != U'u') Fail(escape, u"Unpaired surrogate escape");
      FPos += 2;
      const char32_t low = ReadHex4(escape);
      if (low < 0xDC00 || low > 0xDFFF) Fail(escape, u"Unpaired surrogate escape");
      value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendCodePoint(value, text);
  }
}

// An integer of an index or slice: "0" or an optional "-" and digits without a leading
// zero, within the exact range of I-JSON.
std::int64_t TParser::ReadInteger() {
  // start is where the integer begins, including any "-", and is the offset its errors report.
  const std::size_t start = FPos;
  const bool negative = At(FPos) == U'-';
  if (negative) ++FPos;
  // "0" stands alone: "-0" and "01" are rejected, while "0" is returned without reading further.
  if (At(FPos) == U'0') {
    if (negative) Fail(start, u"-0 is no integer here");
    ++FPos;
    if (IsDigit(At(FPos))) Fail(start, u"Leading zero in an integer");
    return 0;
  }
  if (!IsDigit(At(FPos))) Fail(FPos, u"Expected a digit");
  std::int64_t value = 0;
  bool outside = false;
  // Accumulation stops once the value passes kMaxExact, so the int64 never overflows, but all the
  // digits are still consumed before failing.
  while (IsDigit(At(FPos))) {
    if (!outside) {
      value = value * 10 + (FText[FPos] - U'0');
      outside = value > kMaxExact;
    }
    ++FPos;
  }
  if (outside) Fail(start, u"Integer outside the exact range (-(2^53)+1 to 2^53-1)");
  // Negation is exact because the magnitude is at most 2^53-1.
  return negative ? -value : value;
}

// Fills an index or a slice selector; a slice's start, end and step are each optional, and blank
// space is allowed around its colons.
void TParser::ReadIndexOrSlice(TSelector& selector) {
  const bool has_start = At(FPos) != U':';
  if (has_start) selector.Index = ReadInteger();
  // Blank space after the integer is only consumed if a ":" follows.
  const std::size_t after = FPos;
  SkipBlanks();
  if (At(FPos) != U':') {
    // An index; blank space before "]" is the selection's.
    FPos = after;
    selector.Kind = skIndex;
    return;
  }
  // From here the selector is a slice: "1:", ":2", "::-1" and "1 : 5 : 2" all reach this point.
  selector.Kind = skSlice;
  selector.HasStart = has_start;
  ++FPos;
  SkipBlanks();
  // An end is present only when a sign or digit follows, so in "1:]" the end is absent and "]" is
  // left for StepSelection.
  if (At(FPos) == U'-' || IsDigit(At(FPos))) {
    selector.End = ReadInteger();
    selector.HasEnd = true;
    SkipBlanks();
  }
  if (At(FPos) == U':') {
    ++FPos;
    SkipBlanks();
    // Step is read only when a number follows the second ":"; otherwise it keeps the selector's
    // default.
    if (At(FPos) == U'-' || IsDigit(At(FPos))) selector.Step = ReadInteger();
  }
}

// A number literal at FPos: exact as an integer when it is integral and within the 64-bit
// range (1e3 and 1.50e1 included), else the nearest double.
TLiteral TParser::ReadNumber() {
  // Follows JSON number syntax: optional "-", an integer without leading zeros, an optional
  // fraction and an optional exponent, each needing at least one digit.
  const std::size_t start = FPos;
  const bool negative = At(FPos) == U'-';
  if (negative) ++FPos;
  // digits with exponent give the value as digits × 10^exponent, e.g. "12.50" gives "1250" with
  // exponent -2.
  std::string digits;         // integer and fraction digits, without leading zeros
  std::int64_t exponent = 0;  // of the last digit
  // A leading "0" adds nothing to digits; fraction zeros before the first nonzero digit are
  // skipped too, so "0.05" gives "5" with exponent -2.
  if (At(FPos) == U'0') {
    ++FPos;
    if (IsDigit(At(FPos))) Fail(start, u"Leading zero in a number");
  } else if (IsDigit(At(FPos))) {
    while (IsDigit(At(FPos))) digits.push_back(static_cast<char>(FText[FPos++]));
  } else {
    Fail(FPos, u"Expected a digit");
  }
  if (At(FPos) == U'.') {
    ++FPos;
    if (!IsDigit(At(FPos))) Fail(FPos, u"Expected a digit");
    while (IsDigit(At(FPos))) {
      // Each fraction digit lowers the exponent by one, even a skipped leading zero.
      if (!digits.empty() || FText[FPos] != U'0') digits.push_back(static_cast<char>(FText[FPos]));
      --exponent;
      ++FPos;
    }
  }
  if (At(FPos) == U'e' || At(FPos) == U'E') {
    ++FPos;
    const bool negative_exponent = At(FPos) == U'-';
    if (At(FPos) == U'-' || At(FPos) == U'+') ++FPos;
    if (!IsDigit(At(FPos))) Fail(FPos, u"Expected a digit");
    std::int64_t e = 0;
    while (IsDigit(At(FPos))) {
      // Digits beyond a ten-digit exponent are consumed but not added, which keeps e from
      // overflowing; any such exponent is far outside the double range anyway.
      if (e < 1000000000) e = e * 10 + (FText[FPos] - U'0');
      ++FPos;
    }
    // "1.50e1": digits "150" and exponent -2+1 = -1; the trailing-zero loop below then makes "15"
    // with exponent 0, the integer 15.
    exponent += negative_exponent ? -e : e;
  }
  TLiteral literal;
  // Integral and small enough: the exact integer.
  while (!digits.empty() && digits.back() == '0' && exponent < 0) {
    digits.pop_back();
    ++exponent;
  }
  // Every digit written was zero (as in 0, -0 or 0.00e5), so the number is the integer kind with
  // no digits to set.
  if (digits.empty()) {
    literal.Kind = TLiteral::lkInt;
    return literal;
  }
  // 20 digits is the most a 64-bit unsigned value has, so longer values go straight to the double
  // path; "1e3" has one digit and exponent 3.
  if (exponent >= 0 && static_cast<std::int64_t>(digits.size()) + exponent <= 20) {
    std::uint64_t magnitude = 0;
    bool fits = true;
    // fits turns false on the first overflow, after which the short-circuit leaves magnitude
    // unchanged.
    for (const char d : digits) {
      fits = fits && !__builtin_mul_overflow(magnitude, 10u, &magnitude) &&
             !__builtin_add_overflow(magnitude, static_cast<unsigned>(d - '0'), &magnitude);
    }
    for (std::int64_t k = 0; k < exponent; ++k) {
      fits = fits && !__builtin_mul_overflow(magnitude, 10u, &magnitude);
    }
    constexpr auto kMaxLong = static_cast<std::uint64_t>(INT64_MAX);
    if (fits && !negative && magnitude <= kMaxLong) {
      literal.Kind = TLiteral::lkInt;
      literal.Int = static_cast<std::int64_t>(magnitude);
      return literal;
    }
    // A negative magnitude may reach 2^63, whose negation 0 - magnitude wraps to INT64_MIN.
    if (fits && negative && magnitude <= kMaxLong + 1) {
      literal.Kind = TLiteral::lkInt;
      literal.Int = static_cast<std::int64_t>(0 - magnitude);
      return literal;
    }
    // Positive values above INT64_MAX still fit as unsigned; negatives beyond INT64_MIN fall
    // through to a double.
    if (fits && !negative) {
      literal.Kind = TLiteral::lkUInt;
      literal.UInt = magnitude;
      return literal;
    }
  }
  // The nearest double of the digits as written (the text is ASCII).
  std::string text;
  // The text from start, including a "-" sign and any exponent, is ASCII because only these
  // characters were accepted, so each code point narrows to one char.
  for (std::size_t i = start; i < FPos; ++i) text.push_back(static_cast<char>(FText[i]));
  double value = 0;
  // from_chars is locale-independent and gives the correctly rounded nearest double.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the doubles: infinite when the leading digit lies above the units, else zero.
    const bool overflow = static_cast<std::int64_t>(digits.size()) + exponent > 0;
    value = overflow ? HUGE_VAL : 0.0;
    if (negative) value = -value;
  }
  literal.Kind = TLiteral::lkDouble;
  literal.Double = value;
  return literal;
}

// One token per step: an operand (or a prefix such as "(" or "!") when an operand is expected,
// otherwise an operator, a closing ")" or ",", or the filter's end.
void TParser::StepFilter() {
  TContext& context = FContexts.back();
  SkipBlanks();
  const char32_t c = At(FPos);
  // esAfterNot and esAfterCall are operand states with extra rules that StepOperand checks.
  if (context.State == esOperator) {
    StepOperator(context, c);
  } else {
    StepOperand(context, c);
  }
}

// Reads one operand or prefix token; every operand pushed leaves the state at esOperator.
void TParser::StepOperand(TContext& context, char32_t c) {
  const auto at = static_cast<std::uint32_t>(FPos);
  const bool after_not = context.State == esAfterNot;
  constexpr std::u16string_view kAfterNot = u"Expected \"(\", a query or a function after \"!\"";
  // A group barrier is pushed even after "!", so "!(...)" negates the whole group once ")" reduces
  // it.
  if (c == U'(') {
    ++FPos;
    FOperators.push_back({okGroup, coEqual, fnLength, at});
    context.State = esOperand;
    return;
  }
  // ")" right after a call's "(" closes a call with no arguments; CloseCall then fails its arity
  // check, since every function takes one or two.
  if (c == U')' && context.State == esAfterCall) {
    ++FPos;
    CloseCall();
    context.State = esOperator;
    return;
  }
  // "!!" is rejected: after "!" only "(", a query or a function may follow.
  if (c == U'!') {
    if (after_not) Fail(at, kAfterNot);
    ++FPos;
    FOperators.push_back({okNot, coEqual, fnLength, at});
    context.State = esAfterNot;
    return;
  }
  // The query node is pushed before its segments are parsed; its Singular flag is only known when
  // the embedded query ends, before any operator can reduce this node.
  if (c == U'@' || c == U'$') {
    ++FPos;
    const auto query = static_cast<std::uint32_t>(FProgram.Queries.size());
    // "@" starts at the current node and "$" at the root; either gets a new entry in Queries,
    // referred to by its index.
    FProgram.Queries.emplace_back().Relative = c == U'@';
    TNode node{nkQuery};
    node.Offset = at;
    node.Index = query;
    PushOperand(node);
    context.State = esOperator;
    TContext embedded{ckQuery, query};
    embedded.Embedded = true;
    FContexts.push_back(embedded);  // `context` is not used after this
    return;
  }
  // A word is a function name only when "(" follows directly; otherwise it must be true, false or
  // null.
  if (IsLowerAlpha(c)) {
    std::u32string name;
    while (IsFunctionNameChar(At(FPos))) name.push_back(FText[FPos++]);
    const auto* function =
        std::find_if(std::begin(kFunctions), std::end(kFunctions),
                     [&name](const TFunctionInfo& info) { return info.Name == name; });
    const std::u16string name16(name.begin(), name.end());
    // A name from kFunctions must be followed by "(", and a name followed by "(" must be in
    // kFunctions.
    if (At(FPos) == U'(') {
      if (function == std::end(kFunctions)) Fail(at, u"Unknown function \"" + name16 + u"\"");
      ++FPos;
      TOperator call{okCall, coEqual, static_cast<TFunction>(function - std::begin(kFunctions)),
                     at};
      call.OperandMark = FOperands.size();
      FOperators.push_back(call);
      context.State = esAfterCall;
      return;
    }
    // "length" without "(" is an error pointing just after the name.
    if (function != std::end(kFunctions)) {
      Fail(FPos, u"Expected \"(\" directly after \"" + name16 + u"\"");
    }
    if (after_not) Fail(at, kAfterNot);
    TLiteral literal;
    // null keeps the literal's default kind, so only true and false set Kind and Bool.
    if (name == U"true" || name == U"false") {
      literal.Kind = TLiteral::lkBool;
      literal.Bool = name == U"true";
    } else if (name != U"null") {
      Fail(at, u"Unknown name \"" + name16 + u"\"");
    }
    // Literals are kept in FProgram and named by index, so the instruction for this node can refer
    // to them after parsing.
    FProgram.Literals.push_back(std::move(literal));
  } else if (after_not) {
    Fail(at, kAfterNot);
  } else if (c == U'\'' || c == U'"') {
    TLiteral literal;
    literal.Kind = TLiteral::lkString;
    literal.String = ReadString();
    FProgram.Literals.push_back(std::move(literal));
  } else if (c == U'-' || IsDigit(c)) {
    FProgram.Literals.push_back(ReadNumber());
  } else if (c == kEnd) {
    Unexpected(at);
  } else {
    Fail(at, u"Expected an expression");
  }
  // Reached by true, false, null, strings and numbers; every other path above has returned or
  // failed.
  TNode node{nkLiteral};
  node.Offset = at;
  node.Index = static_cast<std::uint32_t>(FProgram.Literals.size() - 1);
  PushOperand(node);
  context.State = esOperator;
}

// Every accepted token ends its step here with a return; anything else reaches Unexpected at the
// current position.
void TParser::StepOperator(TContext& context, char32_t c) {
  // Lookahead for the two-character operators; "=" alone, "!" not followed by "=", "&" and "|" are
  // all unexpected.
  const char32_t next = At(FPos + 1);
  switch (c) {
    case U'=':
      if (next != U'=') break;
      return PushBinary(okCompare, coEqual, 2);
    case U'!':
      if (next != U'=') break;
      return PushBinary(okCompare, coNotEqual, 2);
    case U'<':
      // "<=" is tested first, so "<=" is never read as "<" followed by "=".
      return next == U'=' ? PushBinary(okCompare, coLessEqual, 2)
                          : PushBinary(okCompare, coLess, 1);
    case U'>':
      return next == U'=' ? PushBinary(okCompare, coGreaterEqual, 2)
                          : PushBinary(okCompare, coGreater, 1);
    case U'&':
      if (next != U'&') break;
      return PushBinary(okAnd, coEqual, 2);
    case U'|':
      if (next != U'|') break;
      return PushBinary(okOr, coEqual, 2);
    // Closes the innermost group or call after reducing everything above it; with no barrier open
    // in this filter, ")" is unexpected.
    case U')': {
      const std::size_t at = FPos;
      const TOperatorKind barrier = ReduceToBarrier();
      // CloseCall leaves the state at esOperator, which it already is.
      if (barrier == okCall) {
        ++FPos;
        CloseCall();
      } else if (barrier == okGroup) {
        ++FPos;
        // The group's content is the single operand on top; it must be logical, so "(1)" fails,
        // and the "(" offset replaces the node's own for later errors.
        TNode& inner = FNodes[FOperands.back()];
        RequireLogical(inner);
        inner.Grouped = true;
        inner.Offset = FOperators.back().Offset;
        FOperators.pop_back();
      } else {
        Unexpected(at);
      }
      return;
    }
    // A "," ends a call's argument, or, with no barrier open, the filter selector itself, leaving
    // the "," for StepSelection; inside a group it is an error.
    case U',': {
      const TOperatorKind barrier = ReduceToBarrier();
      if (barrier == okCall) {
        ++FPos;
        // The next argument is read in the plain operand state, so ")" right after "," is not
        // taken as closing the call.
        context.State = esOperand;
      } else if (barrier == okGroup) {
        Fail(FPos, u"Expected \")\"");
      } else {
        FinishFilter();
      }
      return;
    }
    // "]" ends the filter only when no group or call is open; FinishFilter leaves "]" for
    // StepSelection.
    case U']':
      if (ReduceToBarrier() != okOr) Fail(FPos, u"Expected \")\"");
      FinishFilter();
      return;
    default:
      break;
  }
  Unexpected(FPos);
}

// Reduces operators of at least this precedence first, so "a < 1 && b" reduces "<" before pushing
// "&&", while the lower-precedence "||" stays put.
void TParser::PushBinary(TOperatorKind kind, TCompareOp compare, std::size_t length) {
  const std::size_t base = FContexts.back().OperatorBase;
  // The base keeps an inner filter from reducing operators of the filter that encloses its
  // embedded query.
  while (FOperators.size() > base && Precedence(FOperators.back().Kind) >= Precedence(kind)) {
    Reduce();
  }
  FOperators.push_back({kind, compare, fnLength, static_cast<std::uint32_t>(FPos)});
  FPos += length;
  // Not esAfterNot: after "==" a "!" is allowed, but the negated operand still cannot be compared.
  FContexts.back().State = esOperand;
}

// Builds a node from the top operator and its operands and type-checks them; for "!@.a == 1" the
// "!" reduces first, so the comparison then fails because its left side is logical.
void TParser::Reduce() {
  const TOperator op = FOperators.back();
  FOperators.pop_back();
  // Starts as a not node; the binary cases below overwrite Kind.
  TNode node{nkNot};
  node.Offset = op.Offset;
  node.First = static_cast<std::uint32_t>(FChildren.size());
  if (op.Kind == okNot) {
    const std::uint32_t operand = PopOperand();
    RequireLogical(FNodes[operand]);
    FChildren.push_back(operand);
    node.Count = 1;
  } else {
    // The right operand was pushed last; in "a == b == c" the first comparison becomes the left
    // operand of the second and fails RequireComparable.
    const std::uint32_t right = PopOperand();
    const std::uint32_t left = PopOperand();
    if (op.Kind == okCompare) {
      RequireComparable(FNodes[left]);
      RequireComparable(FNodes[right]);
      node.Kind = nkCompare;
      node.Compare = op.Compare;
    } else {
      RequireLogical(FNodes[left]);
      RequireLogical(FNodes[right]);
      node.Kind = op.Kind == okAnd ? nkAnd : nkOr;
    }
    FChildren.push_back(left);
    FChildren.push_back(right);
    node.Count = 2;
  }
  PushOperand(node);
}

// Leaves the barrier itself on the stack for the caller to pop.
TOperatorKind TParser::ReduceToBarrier() {
  const std::size_t base = FContexts.back().OperatorBase;
  while (FOperators.size() > base) {
    const TOperatorKind kind = FOperators.back().Kind;
    if (kind == okGroup || kind == okCall) return kind;
    Reduce();
  }
  return okOr;
}

// Called with the okCall on top of the operators, either from ")" right after "(" or after
// ReduceToBarrier found it.
void TParser::CloseCall() {
  const TOperator call = FOperators.back();
  FOperators.pop_back();
  const TFunctionInfo& function = kFunctions[call.Function];
  // Each argument was reduced to one operand at its "," or ")", so this counts the arguments;
  // "length(@.a, @.b)" gives 2 and fails.
  const std::size_t count = FOperands.size() - call.OperandMark;
  if (count != function.Arity) {
    Fail(call.Offset, FunctionName(call.Function) + u" takes " +
                          (function.Arity == 1 ? std::u16string(u"1 argument")
                                               : std::u16string(u"2 arguments")));
  }
  TNode node{nkFunction};
  node.Function = call.Function;
  node.Offset = call.Offset;
  node.First = static_cast<std::uint32_t>(FChildren.size());
  node.Count = static_cast<std::uint32_t>(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t argument = FOperands[call.OperandMark + k];
    RequireArgument(function, k, FNodes[argument]);
    FChildren.push_back(argument);
  }
  // The arguments leave the operand stack and survive only as this node's children.
  FOperands.resize(call.OperandMark);
  PushOperand(node);
}

// Copied by value because the context is popped below.
void TParser::FinishFilter() {
  const TContext context = FContexts.back();
  // Exactly one operand must remain; "?]" leaves none and fails here.
  if (FOperands.size() != context.OperandBase + 1) Fail(FPos, u"Expected an expression");
  const std::uint32_t root = PopOperand();
  RequireLogical(FNodes[root]);
  // The tree is written out now, while its nodes still exist.
  const std::uint32_t code = Emit(root);
  FProgram.Queries[context.Query].Segments[context.Segment].Selectors[context.Selector].Filter =
      code;
  // The nodes of a finished filter are not needed any more.
  FNodes.resize(context.NodeBase);
  FChildren.resize(context.ChildBase);
  FContexts.pop_back();
}

// A grouped node was already checked when its ")" was read; queries, comparisons, logical
// operators and logical functions all pass.
void TParser::RequireLogical(const TNode& node) const {
  // Also lets a grouped literal pass unchecked, since "(1)" already failed when its ")" was read.
  if (node.Grouped) return;
  if (node.Kind == nkLiteral) Fail(node.Offset, u"A literal must be compared");
  if (node.Kind == nkFunction && kFunctions[node.Function].Result == tyValue) {
    Fail(node.Offset, u"The value of " + FunctionName(node.Function) + u" must be compared");
  }
}

// A comparable is a literal, a singular query or a function whose result is a value; a grouped
// node is never comparable, even "(@.a)".
void TParser::RequireComparable(const TNode& node) const {
  if (node.Grouped) Fail(node.Offset, u"A parenthesized expression cannot be compared");
  switch (node.Kind) {
    case nkLiteral:
      return;
    case nkQuery:
      if (!FProgram.Queries[node.Index].Singular) {
        Fail(node.Offset, u"Only a singular query can be compared");
      }
      return;
    case nkFunction:
      if (kFunctions[node.Function].Result != tyValue) {
        Fail(node.Offset, u"The result of " + FunctionName(node.Function) + u" cannot be compared");
      }
      return;
    default:
      Fail(node.Offset, u"A logical expression cannot be compared");
  }
}

// Checks one argument against its parameter type in kFunctions; the argument's position is given
// by index, counting from 0.
void TParser::RequireArgument(const TFunctionInfo& function, std::size_t index,
                              const TNode& node) const {
  const TFunction id = static_cast<TFunction>(&function - std::begin(kFunctions));
  const std::u16string which =
      u"Argument " + Ascii(std::to_string(index + 1)) + u" of " + FunctionName(id);
  // A grouped query or function is treated as a logical expression, not as a query or value.
  const bool query = node.Kind == nkQuery && !node.Grouped;
  const bool function_of =
      node.Kind == nkFunction && !node.Grouped;  // a function's result as it is
  // Each case ends in return or in the no-return Fail, so no case falls through to the next.
  switch (function.Parameters[index]) {
    case tyValue:
      if (node.Kind == nkLiteral && !node.Grouped) return;
      if (function_of && kFunctions[node.Function].Result == tyValue) return;
      // A singular query gives a value, e.g. "length(@.a)"; "length(@.*)" fails with the
      // non-singular message.
      if (query && FProgram.Queries[node.Index].Singular) return;
      if (query) Fail(node.Offset, which + u" must be a value, which a non-singular query is not");
      Fail(node.Offset, which + u" must be a value");
    case tyNodes:
      if (query || (function_of && kFunctions[node.Function].Result == tyNodes)) return;
      Fail(node.Offset, which + u" must be a query");
    // Queries, comparisons, logical operators, groups and logical functions are all accepted; only
    // literals and value functions fail.
    case tyLogical:
      if (function_of && kFunctions[node.Function].Result == tyNodes) return;
      if (node.Kind == nkLiteral || (function_of && kFunctions[node.Function].Result == tyValue)) {
        Fail(node.Offset, which + u" must be a logical expression");
      }
      return;
  }
}

// Writes the postfix code of the expression `root` and returns its first instruction.
std::uint32_t TParser::Emit(std::uint32_t root) {
  // One pending node; Stage counts how many times it has been on top, and Jump holds the index of
  // an and/or node's jump instruction until it is patched.
  struct TItem {
    std::uint32_t Node;
    TUse Use;
    std::uint8_t Stage = 0;
    std::uint32_t Jump = kNone;
  };
  std::vector<TInstruction>& code = FProgram.Code;
  const auto start = static_cast<std::uint32_t>(code.size());
  // The root is always used as a logical result.
  std::vector<TItem> stack{{root, useLogical}};
  const auto child = [this](const TNode& node, std::uint32_t k) {
    return FChildren[node.First + k];
  };
  while (!stack.empty()) {
    // An index rather than a reference, since pushing below may reallocate the stack; the node is
    // copied and Use and Stage are read first for the same reason.
    const std::size_t top = stack.size() - 1;
    const TNode node = FNodes[stack[top].Node];
    const TUse use = stack[top].Use;
    // The increment happens before any push, so the item resumes at the next stage when its child
    // is done.
    const std::uint8_t stage = stack[top].Stage++;
    switch (node.Kind) {
      case nkLiteral:
        code.push_back({opLiteral, coEqual, node.Index, node.Offset});
        stack.pop_back();
        break;
      case nkQuery:
        // A query gives an existence test when used as a logical result, or its single value when
        // compared or passed as a value argument.
        code.push_back(
            {use == useLogical ? opQueryExists : opSingular, coEqual, node.Index, node.Offset});
        stack.pop_back();
        break;
      case nkNot:
        if (stage == 0) {
          stack.push_back({child(node, 0), useLogical});
        } else {
          code.push_back({opNot, coEqual, kNone, node.Offset});
          stack.pop_back();
        }
        break;
      case nkAnd:
      case nkOr:
        if (stage == 0) {
          stack.push_back({child(node, 0), useLogical});
        } else if (stage == 1) {
          // After the left operand's code, the jump is written with no target yet; the code for "a
          // && b" is a, jump, b, with the jump pointing past b.
          stack[top].Jump = static_cast<std::uint32_t>(code.size());
          code.push_back(
              {node.Kind == nkAnd ? opJumpIfFalse : opJumpIfTrue, coEqual, kNone, node.Offset});
          stack.push_back({child(node, 1), useLogical});
        } else {
          // Patched once the right operand's code is complete, to the first instruction after it.
          code[stack[top].Jump].Operand = static_cast<std::uint32_t>(code.size());
          stack.pop_back();
        }
        break;
      case nkCompare:
        // Both operands are emitted as values, left then right, before the comparison.
        if (stage < 2) {
          stack.push_back({child(node, stage), useValue});
        } else {
          code.push_back({opCompare, node.Compare, kNone, node.Offset});
          stack.pop_back();
        }
        break;
      case nkFunction:
        // count() and value() take nodes, and no function in kFunctions returns nodes, so their
        // argument is always a query; its index is the operand, and no code is emitted for the
        // argument node.
        if (node.Function == fnCount || node.Function == fnValue) {
          // The argument is a query (NodesType): reduced to what the function needs.
          code.push_back({node.Function == fnCount ? opQueryCount : opQueryValue, coEqual,
                          FNodes[child(node, 0)].Index, node.Offset});
          stack.pop_back();
        } else if (stage < node.Count) {
          stack.push_back({child(node, stage), useValue});
        } else if (node.Function == fnLength) {
          code.push_back({opLength, coEqual, kNone, node.Offset});
          stack.pop_back();
        } else {
          // match() and search(): a literal pattern is compiled once, here.
          std::uint32_t pattern = kNone;
          // The second argument is the pattern; a string literal is compiled at parse time, while
          // any other pattern leaves kNone and is taken from the evaluated argument.
          const TNode& argument = FNodes[child(node, 1)];
          if (argument.Kind == nkLiteral &&
              FProgram.Literals[argument.Index].Kind == TLiteral::lkString) {
            FProgram.Patterns.push_back(
                TIRegexp::Compile(FProgram.Literals[argument.Index].String));
            pattern = static_cast<std::uint32_t>(FProgram.Patterns.size() - 1);
          }
          // Both arguments' code is already emitted, string first and pattern second.
          code.push_back(
              {node.Function == fnMatch ? opMatch : opSearch, coEqual, pattern, node.Offset});
          stack.pop_back();
        }
        break;
    }
  }
  // Each filter's code ends in its own opEnd, so filters placed one after another in Code stay
  // apart.
  code.push_back({opEnd, coEqual, kNone, 0});
  return start;
}

}  // namespace

// Parses the whole query, failing with EJsonPathError on the first error, and then runs
// PlanSegments on the finished program.
TProgram CompileQuery(const std::u32string& query) {
  TProgram program = TParser(query).Run();
  PlanSegments(program);
  return program;
}

}  // namespace quillmere::query::detail
