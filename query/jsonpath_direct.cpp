// How segments run (jsonpath_program.h): which selectors and segments need no query frame,
// which containers a segment selects from, and which filters have a direct form, and what
// it is.
//
// A filter's code is read instruction by instruction: a test is one of the sequences
//   opQueryExists Q                      @.a.b           (existence)
//   opSingular Q, opLiteral L, opCompare @.a < 5
//   opLiteral L, opSingular Q, opCompare 5 > @.a         (held as @.a < 5)
//   opSingular Q, opLiteral L, opMatch   match(@.a, 'x') (the pattern compiled in advance)
// with Q a relative singular query; opNot, the jumps and opEnd carry over. Any other
// instruction, or a jump into the middle of a test, leaves the filter to the stack machine.
#include <unordered_map>

#include "query/jsonpath_program.h"

namespace quillmere::query::detail {

namespace {

// The comparison with its operands swapped: a < b is b > a.
TCompareOp Swapped(TCompareOp op) noexcept {
  switch (op) {
    case coLess:
      return coGreater;
    case coLessEqual:
      return coGreaterEqual;
    case coGreater:
      return coLess;
    case coGreaterEqual:
      return coLessEqual;
    default:
      return op;  // == and != are symmetric
  }
}

class TDirectPlanner {
 public:
  explicit TDirectPlanner(const TProgram& program) : FProgram(program) {}

  // The direct form of the filter whose code starts at `code`, if it has one.
  bool Plan(std::uint32_t code, TDirectFilter& filter);

 private:
  bool RelativeSingular(const TInstruction& instruction) const noexcept {
    const TQueryPath& query = FProgram.Queries[instruction.Operand];
    return query.Relative && query.Singular;
  }
  bool Is(std::uint32_t pc, TOpCode op) const noexcept {
    return pc < FProgram.Code.size() && FProgram.Code[pc].Op == op;
  }
  void AddTest(TDirectFilter& filter, const TDirectTest& test) const {
    filter.Code.push_back({TDirectOp::doTest, static_cast<std::uint32_t>(filter.Tests.size())});
    filter.Tests.push_back(test);
  }
  void PlanMiss(TDirectFilter& filter) const;

  const TProgram& FProgram;
};

bool TDirectPlanner::Plan(std::uint32_t code, TDirectFilter& filter) {
  const std::vector<TInstruction>& program = FProgram.Code;
  // Where each instruction that begins a direct operation went.
  std::unordered_map<std::uint32_t, std::uint32_t> starts;
  for (std::uint32_t pc = code;;) {
    starts[pc] = static_cast<std::uint32_t>(filter.Code.size());
    const TInstruction& instruction = program[pc];
    switch (instruction.Op) {
      case opQueryExists:
        if (!RelativeSingular(instruction)) return false;
        AddTest(filter, {TDirectTest::dtExists, coEqual, instruction.Operand});
        pc += 1;
        break;
      case opSingular:
        if (!RelativeSingular(instruction) || !Is(pc + 1, opLiteral)) return false;
        if (Is(pc + 2, opCompare)) {
          AddTest(filter, {TDirectTest::dtCompare, program[pc + 2].Compare, instruction.Operand,
                           program[pc + 1].Operand});
        } else if ((Is(pc + 2, opMatch) || Is(pc + 2, opSearch)) &&
                   program[pc + 2].Operand != kNone) {
          AddTest(filter,
                  {program[pc + 2].Op == opMatch ? TDirectTest::dtMatch : TDirectTest::dtSearch,
                   coEqual, instruction.Operand, kNone, pc + 2});
        } else {
          return false;
        }
        pc += 3;
        break;
      case opLiteral:
        if (!Is(pc + 1, opSingular) || !RelativeSingular(program[pc + 1]) ||
            !Is(pc + 2, opCompare)) {
          return false;
        }
        AddTest(filter, {TDirectTest::dtCompare, Swapped(program[pc + 2].Compare),
                         program[pc + 1].Operand, instruction.Operand});
        pc += 3;
        break;
      case opNot:
        filter.Negated = !filter.Negated;
        filter.Code.push_back({TDirectOp::doNot});
        pc += 1;
        break;
      case opJumpIfFalse:
      case opJumpIfTrue:
        // The operand is the target's position in the code until all of it is read.
        filter.Code.push_back(
            {instruction.Op == opJumpIfFalse ? TDirectOp::doJumpIfFalse : TDirectOp::doJumpIfTrue,
             instruction.Operand});
        pc += 1;
        break;
      case opEnd:
        filter.Code.push_back({TDirectOp::doEnd});
        for (TDirectOp& op : filter.Code) {
          if (op.Op != TDirectOp::doJumpIfFalse && op.Op != TDirectOp::doJumpIfTrue) continue;
          const auto target = starts.find(op.Operand);
          if (target == starts.end()) return false;
          op.Operand = target->second;
        }
        PlanMiss(filter);
        return true;
      default:
        return false;
    }
  }
}

// What the filter gives for a child its tests' first steps cannot enter, and at what cost:
// each test that runs finds nothing after one step, and nothing compares only as unequal.
void TDirectPlanner::PlanMiss(TDirectFilter& filter) const {
  bool names = true;
  bool indexes = true;
  for (const TDirectTest& test : filter.Tests) {
    const TQueryPath& query = FProgram.Queries[test.Query];
    if (query.Segments.empty()) return;  // "@" itself: every child is entered
    const TSelectorKind first = query.Segments[0].Selectors[0].Kind;
    names = names && first == skName;
    indexes = indexes && first == skIndex;
  }
  if (!names && !indexes) return;
  filter.Needs = names ? TDirectFilter::dnObject : TDirectFilter::dnArray;
  std::uint32_t steps = 0;
  filter.MissResult = RunDirectCode(filter, [&steps](const TDirectTest& test) {
    ++steps;
    return test.Kind == TDirectTest::dtCompare && test.Compare == coNotEqual;
  });
  filter.MissSteps = steps;
}

// Whether the filter whose code starts at `code` reads singular queries only.
bool Frameless(const TProgram& program, std::uint32_t code) {
  for (std::uint32_t pc = code;; ++pc) {
    const TInstruction& instruction = program.Code[pc];
    switch (instruction.Op) {
      case opSingular:
      case opQueryExists:
      case opQueryCount:
      case opQueryValue:
        if (!program.Queries[instruction.Operand].Singular) return false;
        break;
      case opEnd:
        return true;
      default:
        break;
    }
  }
}

}  // namespace

void PlanSegments(TProgram& program) {
  TDirectPlanner planner(program);
  for (TQueryPath& query : program.Queries) {
    for (TSegment& segment : query.Segments) {
      for (TSelector& selector : segment.Selectors) {
        // Names select members, indexes and slices elements; the others either.
        const bool arrays = selector.Kind != skName;
        const bool objects = selector.Kind != skIndex && selector.Kind != skSlice;
        segment.FromArrays = segment.FromArrays || arrays;
        segment.FromObjects = segment.FromObjects || objects;
        if (selector.Kind != skFilter) {
          segment.LeafArrays = segment.LeafArrays || arrays;
          segment.LeafObjects = segment.LeafObjects || objects;
          continue;
        }
        selector.Frameless = Frameless(program, selector.Filter);
        segment.Frameless = segment.Frameless && selector.Frameless;
        TDirectFilter filter;
        const bool direct = planner.Plan(selector.Filter, filter);
        if (!direct || filter.Needs == TDirectFilter::dnAnything || filter.MissResult) {
          segment.LeafArrays = segment.LeafObjects = true;
        } else {
          segment.LeafSteps += 1 + filter.MissSteps;
        }
        if (!direct) continue;
        selector.Direct = static_cast<std::uint32_t>(program.DirectFilters.size());
        program.DirectFilters.push_back(std::move(filter));
      }
    }
  }
}

}  // namespace quillmere::query::detail
