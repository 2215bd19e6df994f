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
};

struct TSegment {
  bool Descendant = false;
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

struct TProgram {
  std::vector<TQueryPath> Queries;  // [0] the query itself; the others inside filters
  std::vector<TInstruction> Code;
  std::vector<TLiteral> Literals;
  std::vector<TIRegexp> Patterns;  // the literal patterns of match() and search()
};

// Compiles `query`, given as code points. Raises EJsonPathError.
TProgram CompileQuery(const std::u32string& query);

}  // namespace quillmere::query::detail
