// The compiled form of a JSONPath query, shared by the parser (jsonpath_parser.cpp), which
// builds it, and the evaluator (jsonpath_evaluator.cpp), which runs it.
//
// Everything is flat: queries refer to their segments and selectors by value, to filters
// by the position of their code, and filter code to queries and literals by index. So a
// query nested to any depth is destroyed without recursion.
//
// A filter's logical expression is postfix code for a stack machine whose operands are
// values (a literal, a document cell or Nothing) and logical results:
//   opLiteral L            push literal L
//   opSingular Q           push the value of singular query Q (a cell, or Nothing)
//   opQueryExists Q        push whether query Q selects a node
//   opQueryCount Q         push the number of nodes query Q selects (count())
//   opQueryValue Q         push the value of the one node Q selects, else Nothing (value())
//   opCompare op           pop b, a; push a op b
//   opNot                  negate the top
//   opJumpIfFalse T        && : top false: go to T keeping it; else drop it
//   opJumpIfTrue T         || : top true: go to T keeping it; else drop it
//   opLength               pop a value, push length()
//   opMatch R, opSearch R  pop the pattern and the text, push match() / search(); R is the
//                          pattern compiled in advance (a literal), or kNone
//   opEnd                  the top is the filter's result
// Every instruction carries the offset of its construct in the query, for the errors of
// evaluation (a regular expression too large).
//
// A filter of the common shapes also has a direct form (TDirectFilter), which the evaluator
// runs per child without the operand stack: its tests are relative singular queries tested
// for a node, compared with a literal, or given to match() / search() with a literal
// pattern, joined by "!", "&&" and "||". The direct form keeps the code's jumps, so it runs
// the same tests in the same order, spends the same steps and gives the same result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "query/iregexp.h"

namespace quillmere::query::detail {

inline constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

enum TSelectorKind : std::uint8_t { skName, skWildcard, skIndex, skSlice, skFilter };

struct TSelector {
  TSelectorKind Kind = skName;
  bool HasStart = false;  // slice: the bounds given
  bool HasEnd = false;
  std::int64_t Index = 0;  // index; slice start
  std::int64_t End = 0;
  std::int64_t Step = 1;
  std::u16string Name;
  std::uint32_t Filter = kNone;  // the filter's first instruction
  // The filter reads singular queries only, which resolve in place: it needs no query
  // frame, so it runs over all the children of a target in one loop.
  bool Frameless = false;
  std::uint32_t Direct = kNone;  // the filter's direct form, if it has one
};

struct TSegment {
  bool Descendant = false;
  // No selector needs a frame (every filter is Frameless): the segment runs over all its
  // targets in one loop.
  bool Frameless = true;
  // Whether a selector may select from an array, from an object: a container of another
  // kind is passed through without a look.
  bool FromArrays = false;
  bool FromObjects = false;
  // The same for a container none of whose children is a container with children (a leaf),
  // when filters run in their direct forms: a filter that only selects children its tests
  // can enter selects nothing there, and costs LeafSteps per child.
  bool LeafArrays = false;
  bool LeafObjects = false;
  std::uint32_t LeafSteps = 0;
  // Written as a singular query may write it: "[" name or index "]" without blanks, or
  // ".name".
  bool SingularForm = false;
  std::vector<TSelector> Selectors;
};

struct TQueryPath {
  bool Relative = false;  // "@" rather than "$"
  bool Singular = true;   // every segment in singular form
  std::vector<TSegment> Segments;
};

enum TOpCode : std::uint8_t {
  opLiteral,
  opSingular,
  opQueryExists,
  opQueryCount,
  opQueryValue,
  opCompare,
  opNot,
  opJumpIfFalse,
  opJumpIfTrue,
  opLength,
  opMatch,
  opSearch,
  opEnd,
};

enum TCompareOp : std::uint8_t {
  coEqual,
  coNotEqual,
  coLess,
  coLessEqual,
  coGreater,
  coGreaterEqual
};

struct TInstruction {
  TOpCode Op;
  TCompareOp Compare = coEqual;
  std::uint32_t Operand = kNone;
  std::uint32_t Offset = 0;
};

// A literal of a filter: null, true/false, a number or a string.
struct TLiteral {
  enum TKind : std::uint8_t { lkNull, lkBool, lkInt, lkUInt, lkDouble, lkString };
  TKind Kind = lkNull;
  bool Bool = false;
  std::int64_t Int = 0;
  std::uint64_t UInt = 0;
  double Double = 0;
  std::u16string String;
};

// One test of a direct filter: its query (relative, singular) selects a node or nothing,
// and the test is whether it selected one, how the node compares with a literal (the query
// on the left: "5 < @.a" is held as "@.a > 5"), or whether the node is a string that the
// literal pattern matches.
struct TDirectTest {
  enum TKind : std::uint8_t { dtExists, dtCompare, dtMatch, dtSearch };
  TKind Kind = dtExists;
  TCompareOp Compare = coEqual;
  std::uint32_t Query = kNone;
  std::uint32_t Literal = kNone;      // dtCompare
  std::uint32_t Instruction = kNone;  // dtMatch, dtSearch: the opMatch / opSearch
};

// The direct form of a filter: a program for one Boolean register.
//   doTest T         the register is test T's result
//   doNot            negate the register
//   doJumpIfFalse J  && : register false: go to J
//   doJumpIfTrue J   || : register true: go to J
//   doEnd            the register is the filter's result
struct TDirectOp {
  enum TOp : std::uint8_t { doTest, doNot, doJumpIfFalse, doJumpIfTrue, doEnd };
  TOp Op = doEnd;
  std::uint32_t Operand = kNone;
};

struct TDirectFilter {
  std::vector<TDirectTest> Tests;
  std::vector<TDirectOp> Code;
  // With one test, the code can only negate it: whether it does (an odd number of "!").
  bool Negated = false;
  // When every test's query starts with a name (an index), a child that is no object with
  // members (no array with elements) selects nothing in any test: the filter then gives
  // `MissResult`, having spent `MissSteps` (one per test that runs).
  enum TNeeds : std::uint8_t { dnAnything, dnObject, dnArray };
  TNeeds Needs = dnAnything;
  bool MissResult = false;
  std::uint32_t MissSteps = 0;
};

// Runs a direct form's program, `test` giving the result of each test it comes to.
template <class TTest>
bool RunDirectCode(const TDirectFilter& filter, const TTest& test) {
  bool value = false;
  for (std::uint32_t pc = 0;;) {
    const TDirectOp& op = filter.Code[pc++];
    switch (op.Op) {
      case TDirectOp::doTest:
        value = test(filter.Tests[op.Operand]);
        break;
      case TDirectOp::doNot:
        value = !value;
        break;
      case TDirectOp::doJumpIfFalse:
        if (!value) pc = op.Operand;
        break;
      case TDirectOp::doJumpIfTrue:
        if (value) pc = op.Operand;
        break;
      case TDirectOp::doEnd:
        return value;
    }
  }
}

struct TProgram {
  std::vector<TQueryPath> Queries;  // [0] the query itself; the others inside filters
  std::vector<TInstruction> Code;
  std::vector<TLiteral> Literals;
  std::vector<TIRegexp> Patterns;  // the literal patterns of match() and search()
  std::vector<TDirectFilter> DirectFilters;
};

// Compiles `query`, given as code points. Raises EJsonPathError.
TProgram CompileQuery(const std::u32string& query);

// Works out how segments run: which filter selectors and segments need no query frame
// (Frameless), which kinds of container a segment's selectors select from, and the direct
// form of each filter whose code has one of the direct shapes (TSelector::Direct).
void PlanSegments(TProgram& program);

}  // namespace quillmere::query::detail
