// The JSONPath evaluator, and the public entry points of jsonpath.h.
//
// Evaluation is one loop over a stack of frames, never a recursive call. A query frame
// runs a query's segments: each segment turns the input nodelist into the output one, and
// a filter selector, for each child it tests, pushes a filter frame and waits. A filter
// frame runs the filter's postfix code on an operand stack; a non-singular query in it
// pushes a query frame and waits for its nodelist, which arrives reduced to what the
// expression needs (whether it is empty, its count, its one value). Singular queries are
// resolved in place. A query from $ gives the same for every child a filter tests: its
// result is kept from its first run, so $[?@ == $.x] or $[?count($..*) > 1] cost no more
// than one run each, not one per child. Frames are kept when popped, so their nodelists' memory
// serves the next query at that depth.
//
// A descendant segment walks below each input node with a stack of open containers,
// visiting every node once, in document order, parents before children. Only non-empty
// containers become targets of the selectors, since nothing selects from anything else. A
// segment whose selectors push no frame (TSegment::Frameless) runs over all its targets in
// one loop, and looks only at containers of a kind its selectors take from; a small leaf
// (no container with children in it) that nothing can be selected from opens no level of
// the walk at all: one pass over its children, and the steps its look would have cost.
//
// Locations: the top-level query records, for each node it selects or passes through, a
// link (container, position, parent link); Path writes a normalized path from the links
// only when asked. The walk of a descendant segment makes the links of its levels only
// when a node below them is selected.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "model/json_array.h"
#include "model/json_object.h"
#include "model/json_value.h"
#include "query/code_points.h"
#include "query/jsonpath.h"
#include "query/jsonpath_program.h"
#include "query/jsonpath_values.h"

namespace quillmere::query {

namespace {

std::u16string Decimal(std::uint64_t value) {
  char16_t digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::u16string text(n, u'0');
  std::reverse_copy(digits, digits + n, text.begin());
  return text;
}

}  // namespace

EJsonPathError::EJsonPathError(std::u16string_view reason, std::size_t offset)
    : Exception(std::u16string(reason) + u" at offset " + Decimal(offset)),
      FReason(reason),
      FOffset(offset) {}

EJsonPathBudgetError::EJsonPathBudgetError(std::uint64_t budget)
    : Exception(u"The query needs more than " + Decimal(budget) + u" steps") {}

void AppendNormalizedName(std::u16string_view name, std::u16string& out) {
  // The characters with an escape of their own, and the letter that follows the backslash.
  static constexpr char16_t kEscaped[] = u"\b\t\n\f\r'\\";
  static constexpr char16_t kLetters[] = u"btnfr'\\";
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (const char16_t* escaped = std::char_traits<char16_t>::find(kEscaped, 7, c)) {
      out += u'\\';
      out += kLetters[escaped - kEscaped];
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
               name[i + 1] <= 0xDFFF) {
      out.push_back(c);
      out.push_back(name[++i]);
    } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
      out += u"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 15]);
    } else {
      out.push_back(c);
    }
  }
}

const json::TJsonBaseObject* TJsonPathNodeList::Container(std::size_t index) const noexcept {
  return FLinks[FLinkOfNode[index]].Container;
}

std::int32_t TJsonPathNodeList::Position(std::size_t index) const noexcept {
  return FLinks[FLinkOfNode[index]].Position;
}

std::u16string TJsonPathNodeList::Path(std::size_t index) const {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t link = FLinkOfNode[index]; FLinks[link].Container != nullptr;
       link = FLinks[link].Parent) {
    chain.push_back(link);
  }
  std::u16string path = u"$";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const TLink& link = FLinks[*it];
    if (link.Container->ContainerKind() == json::jdtObject) {
      path += u"['";
      AppendNormalizedName(
          static_cast<const json::TJsonObject*>(link.Container)->NameView(link.Position), path);
      path += u"']";
    } else {
      path += u'[';
      path += Decimal(static_cast<std::uint64_t>(link.Position));
      path += u']';
    }
  }
  return path;
}

std::vector<std::int32_t> TJsonPathNodeList::Positions(std::size_t index) const {
  std::vector<std::int32_t> positions;
  for (std::uint32_t link = FLinkOfNode[index]; FLinks[link].Container != nullptr;
       link = FLinks[link].Parent) {
    positions.push_back(FLinks[link].Position);
  }
  std::reverse(positions.begin(), positions.end());
  return positions;
}

namespace detail {

namespace {

// A container with at least one child, and where its cells lie.
struct TContainerRef {
  const json::TJsonBaseObject* Container = nullptr;
  const json::TJsonDataValue* Items = nullptr;
  std::int32_t Count = 0;
  bool IsObject = false;
};

// The container of `cell` when it has children.
bool NonEmptyContainer(const json::TJsonDataValue& cell, TContainerRef& ref) noexcept {
  if (cell.FTyp == json::jdtObject) {
    const json::TJsonObject* object = cell.ObjectValue();
    if (object == nullptr || object->Count() == 0) return false;
    ref = {object, object->Cells(), object->Count(), true};
    return true;
  }
  if (cell.FTyp == json::jdtArray) {
    const json::TJsonArray* array = cell.ArrayValue();
    if (array == nullptr || array->Count() == 0) return false;
    ref = {array, array->Cells(), array->Count(), false};
    return true;
  }
  return false;
}

bool NonEmptyContainer(const json::TJsonDataValue& cell) noexcept {
  TContainerRef ref;
  return cell.FTyp >= json::jdtArray && NonEmptyContainer(cell, ref);
}

// The position of the first member named `name`, or -1.
std::int32_t FindMember(const TContainerRef& object, std::u16string_view name) noexcept {
  const auto* container = static_cast<const json::TJsonObject*>(object.Container);
  for (std::int32_t i = 0; i < object.Count; ++i) {
    const std::u16string_view member = container->NameView(i);
    if (member.size() == name.size() &&
        (name.empty() ||
         (member[0] == name[0] && std::memcmp(member.data(), name.data(), name.size() * 2) == 0))) {
      return i;
    }
  }
  return -1;
}

// The cell a singular query selects from `start`, or null; `spend` is called with the
// steps of each segment.
template <class TSpend>
const json::TJsonDataValue* ResolveSingular(const TQueryPath& query,
                                            const json::TJsonDataValue* start,
                                            const TSpend& spend) {
  const json::TJsonDataValue* cell = start;
  for (const TSegment& segment : query.Segments) {
    const TSelector& selector = segment.Selectors[0];
    spend(1);
    TContainerRef ref;
    if (!NonEmptyContainer(*cell, ref)) return nullptr;
    std::int64_t position;
    if (selector.Kind == skName) {
      if (!ref.IsObject) return nullptr;
      spend(static_cast<std::uint64_t>(ref.Count) / 16);
      position = FindMember(ref, selector.Name);
    } else {
      if (ref.IsObject) return nullptr;
      position = selector.Index < 0 ? selector.Index + ref.Count : selector.Index;
      if (position >= ref.Count) return nullptr;
    }
    if (position < 0) return nullptr;
    cell = ref.Items + position;
  }
  return cell;
}

// An operand of filter code: a logical result, or a value (a cell, a literal, a number
// made by a function, or Nothing).
struct TOperand {
  enum TKind : std::uint8_t { okNothing, okCell, okLiteral, okNumber, okLogical };
  TKind Kind = okNothing;
  bool Logical = false;
  const json::TJsonDataValue* Cell = nullptr;
  const TLiteral* Literal = nullptr;
  std::uint64_t Number = 0;

  static TOperand OfLogical(bool value) noexcept {
    TOperand operand;
    operand.Kind = okLogical;
    operand.Logical = value;
    return operand;
  }
  static TOperand OfCell(const json::TJsonDataValue* cell) noexcept {
    TOperand operand;
    if (cell != nullptr) {
      operand.Kind = okCell;
      operand.Cell = cell;
    }
    return operand;
  }
  static TOperand OfNumber(std::uint64_t value) noexcept {
    TOperand operand;
    operand.Kind = okNumber;
    operand.Number = value;
    return operand;
  }
  // A query's nodelist (`found` nodes, the first `first`) as the instruction `op` asks it.
  static TOperand OfNodes(TOpCode op, std::size_t found,
                          const json::TJsonDataValue* first) noexcept {
    switch (op) {
      case opQueryExists:
        return OfLogical(found > 0);
      case opQueryCount:
        return OfNumber(found);
      default:  // opSingular, opQueryValue
        return OfCell(found == 1 ? first : nullptr);
    }
  }
};

TJsonView OperandView(const TOperand& operand) {
  switch (operand.Kind) {
    case TOperand::okCell:
      return ViewOf(*operand.Cell);
    case TOperand::okLiteral:
      return ViewOf(*operand.Literal);
    default: {
      TJsonView view;
      view.Kind = jkNumber;
      view.Number.Kind = TNumber::nkUInt;
      view.Number.UInt = operand.Number;
      return view;
    }
  }
}

bool Equal(const TOperand& a, const TOperand& b) {
  if (a.Kind == TOperand::okNothing || b.Kind == TOperand::okNothing) return a.Kind == b.Kind;
  return JsonEqual(OperandView(a), OperandView(b));
}

bool Less(const TOperand& a, const TOperand& b) {
  if (a.Kind == TOperand::okNothing || b.Kind == TOperand::okNothing) return false;
  const TJsonView x = OperandView(a);
  const TJsonView y = OperandView(b);
  if (x.Kind == jkNumber && y.Kind == jkNumber) return CompareNumbers(x.Number, y.Number) == orLess;
  if (x.Kind == jkString && y.Kind == jkString) return StringLess(x.String, y.String);
  return false;
}

bool Compare(const TOperand& a, const TOperand& b, TCompareOp op) {
  switch (op) {
    case coEqual:
      return Equal(a, b);
    case coNotEqual:
      return !Equal(a, b);
    case coLess:
      return Less(a, b);
    case coLessEqual:
      return Less(a, b) || Equal(a, b);
    case coGreater:
      return Less(b, a);
    case coGreaterEqual:
      return Less(b, a) || Equal(a, b);
  }
  return false;
}

// length(): of a string, an array or an object; Nothing for any other value.
TOperand Length(const TOperand& operand) {
  if (operand.Kind == TOperand::okNothing) return {};
  const TJsonView view = OperandView(operand);
  switch (view.Kind) {
    case jkString:
      return TOperand::OfNumber(CodePointCount(view.String));
    case jkArray:
      return TOperand::OfNumber(
          view.Array != nullptr ? static_cast<std::uint64_t>(view.Array->Count()) : 0);
    case jkObject:
      return TOperand::OfNumber(static_cast<std::uint64_t>(view.Object->Count()));
    default:
      return {};
  }
}

// Whether `cell` holds a container of kind `kind` (jdtArray or jdtObject) with children.
bool NonEmpty(const json::TJsonDataValue& cell, json::TJsonDataType kind) noexcept {
  if (cell.FTyp != kind) return false;
  const json::TJsonBaseObject* container;
  if (kind == json::jdtObject) {
    container = cell.ObjectValue();
  } else {
    container = cell.ArrayValue();
  }
  return container != nullptr && container->Count() != 0;
}

// Whether two values in the order `order` stand in the relation `op`.
bool Holds(TOrder order, TCompareOp op) noexcept {
  switch (op) {
    case coEqual:
      return order == orEqual;
    case coNotEqual:
      return order != orEqual;
    case coLess:
      return order == orLess;
    case coLessEqual:
      return order == orLess || order == orEqual;
    case coGreater:
      return order == orGreater;
    case coGreaterEqual:
      return order == orGreater || order == orEqual;
  }
  return false;
}

TNumber NumberOf(const json::TJsonDataValue& cell) noexcept {
  TNumber number;
  switch (cell.FTyp) {
    case json::jdtInt:
      number.Int = cell.IntValue();
      break;
    case json::jdtLong:
      number.Int = cell.LongValue();
      break;
    case json::jdtULong:
      number.Kind = TNumber::nkUInt;
      number.UInt = cell.ULongValue();
      break;
    default:  // jdtFloat
      number.Kind = TNumber::nkDouble;
      number.Double = cell.FloatValue();
      break;
  }
  return number;
}

TNumber NumberOf(const TLiteral& literal) noexcept {
  TNumber number;
  switch (literal.Kind) {
    case TLiteral::lkInt:
      number.Int = literal.Int;
      break;
    case TLiteral::lkUInt:
      number.Kind = TNumber::nkUInt;
      number.UInt = literal.UInt;
      break;
    default:  // lkDouble
      number.Kind = TNumber::nkDouble;
      number.Double = literal.Double;
      break;
  }
  return number;
}

// `cell` op `literal`, as Compare has it. Numbers against numbers and strings against
// strings are compared here; every other pair the general way.
bool CompareWithLiteral(const json::TJsonDataValue& cell, const TLiteral& literal, TCompareOp op) {
  const bool number_literal = literal.Kind == TLiteral::lkInt || literal.Kind == TLiteral::lkUInt ||
                              literal.Kind == TLiteral::lkDouble;
  switch (cell.FTyp) {
    case json::jdtInt:
    case json::jdtLong:
      if (literal.Kind == TLiteral::lkInt) {
        const std::int64_t value = cell.FTyp == json::jdtInt ? cell.IntValue() : cell.LongValue();
        return Holds(value < literal.Int ? orLess : value > literal.Int ? orGreater : orEqual, op);
      }
      [[fallthrough]];
    case json::jdtULong:
    case json::jdtFloat:
      if (number_literal) return Holds(CompareNumbers(NumberOf(cell), NumberOf(literal)), op);
      break;
    case json::jdtString:
      if (literal.Kind == TLiteral::lkString) {
        const std::u16string_view text = cell.StringView();
        switch (op) {
          case coEqual:
            return text == literal.String;
          case coNotEqual:
            return text != literal.String;
          case coLess:
            return StringLess(text, literal.String);
          case coLessEqual:
            return StringLess(text, literal.String) || text == literal.String;
          case coGreater:
            return StringLess(literal.String, text);
          case coGreaterEqual:
            return StringLess(literal.String, text) || text == literal.String;
        }
      }
      break;
    default:
      break;
  }
  TOperand right;
  right.Kind = TOperand::okLiteral;
  right.Literal = &literal;
  return Compare(TOperand::OfCell(&cell), right, op);
}

}  // namespace

class TEvaluator {
 public:
  // `direct`: filters that have a direct form run in it.
  TEvaluator(const TProgram& program, const json::TJsonDataValue& root, TJsonPathNodeList& out,
             bool direct)
      : FProgram(program), FRoot(&root), FOut(out), FDirect(direct) {}

  void Run(const TJsonPathLimits& limits);

 private:
  struct TNodeRef {
    const json::TJsonDataValue* Cell;
    std::uint32_t Link;
  };
  // An open container of a descendant segment's walk and the next child to look at; the
  // level above it is the child before that one.
  struct TWalkLevel {
    TContainerRef Ref;
    std::int32_t Next;
    std::uint32_t Link;  // kNone until made
  };
  enum TFrameKind : std::uint8_t { fkQuery, fkFilter };
  struct TFrame {
    TFrameKind Kind = fkQuery;
    // --- query ---
    const TQueryPath* Query = nullptr;
    std::size_t Segment = 0;
    std::vector<TNodeRef> Input;
    std::vector<TNodeRef> Output;
    std::size_t InputPos = 0;
    std::vector<TWalkLevel> Walk;
    bool HasTarget = false;
    TContainerRef Target;
    std::uint32_t TargetLink = 0;  // a child segment's target
    std::size_t Selector = 0;
    std::int32_t Child = 0;  // the filter's next child
    bool FilterDone = false;
    bool FilterResult = false;
    // What the nodelist becomes: opEnd for the top-level query's result, else the
    // instruction that asked for it.
    TOpCode Reduce = opEnd;
    std::uint32_t Index = 0;  // of the query in the program
    std::size_t Limit = 0;
    std::size_t Found = 0;
    const json::TJsonDataValue* First = nullptr;
    bool Stop = false;
    // --- filter ---
    std::uint32_t Pc = 0;
    std::size_t OperandBase = 0;
    const json::TJsonDataValue* Current = nullptr;
  };

  TFrame& NewFrame(TFrameKind kind) {
    if (FDepth == FFrames.size()) FFrames.emplace_back();
    TFrame& frame = FFrames[FDepth++];
    frame.Kind = kind;
    return frame;
  }
  void PushQuery(std::uint32_t index, const json::TJsonDataValue* start, TOpCode reduce,
                 std::size_t limit);
  void PushFilter(std::uint32_t code, const json::TJsonDataValue* current);

  void StepQuery();
  void StepFilter();
  std::optional<bool> RunFilter(std::uint32_t& pc, const json::TJsonDataValue* current,
                                std::size_t base);
  void CompleteQuery();

  bool NextTarget(TFrame& frame, const TSegment& segment);
  bool ApplySelectors(TFrame& frame, const std::vector<TSelector>& selectors);
  void ApplySelector(TFrame& frame, const TSelector& selector);
  void Select(TFrame& frame, std::int32_t position);
  void Deliver(TFrame& frame, TNodeRef node);
  bool Links(const TFrame& frame) const noexcept { return frame.Reduce == opEnd; }
  std::uint32_t TargetLink(TFrame& frame);
  std::uint32_t AddLink(const json::TJsonBaseObject* container, std::uint32_t parent,
                        std::int32_t position) {
    if (FOut.FLinks.Size() >= kNone) throw std::bad_alloc();
    FOut.FLinks.PushBack({container, parent, position});
    return static_cast<std::uint32_t>(FOut.FLinks.Size() - 1);
  }

  bool RegexFunction(const TOperand& text, const TOperand& pattern,
                     const TInstruction& instruction);
  bool RunPattern(const TIRegexp& regexp, std::u16string_view text,
                  const TInstruction& instruction);

  void FilterDirect(TFrame& frame, const TDirectFilter& filter);
  bool RunDirect(const TDirectFilter& filter, const json::TJsonDataValue* child);
  bool DirectTest(const TDirectTest& test, const json::TJsonDataValue* child);
  // A query from $ gives the same in every filter test: it runs once per evaluation.
  void Remember(std::uint32_t index, const TOperand& result) {
    FAbsolute[index] = result;
    FAbsoluteKnown[index] = true;
  }
  void Spend(std::uint64_t steps) {
    FSteps += steps;
    if (FSteps >= FCheckAt) [[unlikely]]
      CheckSteps();
  }
  // Past the budget, or a progress report due.
  void CheckSteps() {
    if (FSteps > FBudget) throw EJsonPathBudgetError(FBudget);
    if (FSteps >= FNextProgress) {
      FNextProgress = FSteps + TJsonPathLimits::kProgressSteps;
      if (FProgress) FProgress(FSteps);
    }
    SetCheckAt();
  }
  void SetCheckAt() noexcept {
    constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    FCheckAt = std::min(FBudget == kNever ? kNever : FBudget + 1, FNextProgress);
  }

  const TProgram& FProgram;
  const json::TJsonDataValue* FRoot;
  TJsonPathNodeList& FOut;
  const bool FDirect;
  std::vector<TFrame> FFrames;
  std::size_t FDepth = 0;
  std::vector<TOperand> FOperands;
  TIRegexpScratch FScratch;
  // The last pattern that came from the document, compiled.
  std::u16string FPatternText;
  TIRegexp FPattern;
  bool FHavePattern = false;
  std::uint64_t FSteps = 0;
  std::uint64_t FBudget = 0;
  // No report is due without a progress callback.
  std::uint64_t FNextProgress = std::numeric_limits<std::uint64_t>::max();
  // The least step count at which CheckSteps has something to do.
  std::uint64_t FCheckAt = 0;
  std::function<void(std::uint64_t)> FProgress;
  std::vector<TOperand> FAbsolute;
  std::vector<bool> FAbsoluteKnown;
};

void TEvaluator::Run(const TJsonPathLimits& limits) {
  FOut.FLinks.PushBack({nullptr, kNone, -1});
  FBudget = limits.Steps;
  if (limits.Progress) {
    FProgress = limits.Progress;
    FNextProgress = TJsonPathLimits::kProgressSteps;
  }
  SetCheckAt();
  if (limits.Nodes == 0) return;
  FAbsolute.assign(FProgram.Queries.size(), TOperand());
  FAbsoluteKnown.assign(FProgram.Queries.size(), false);
  PushQuery(0, FRoot, opEnd, limits.Nodes);
  while (FDepth > 0) {
    if (FFrames[FDepth - 1].Kind == fkQuery) {
      StepQuery();
    } else {
      StepFilter();
    }
  }
}

void TEvaluator::PushQuery(std::uint32_t index, const json::TJsonDataValue* start, TOpCode reduce,
                           std::size_t limit) {
  TFrame& frame = NewFrame(fkQuery);
  frame.Query = &FProgram.Queries[index];
  frame.Index = index;
  frame.Segment = 0;
  frame.Input.clear();
  frame.Output.clear();
  frame.Input.push_back({start, 0});
  frame.InputPos = 0;
  frame.Walk.clear();
  frame.HasTarget = false;
  frame.Selector = 0;
  frame.Child = 0;
  frame.FilterDone = false;
  frame.Reduce = reduce;
  frame.Limit = limit;
  frame.Found = 0;
  frame.First = nullptr;
  frame.Stop = false;
}

void TEvaluator::PushFilter(std::uint32_t code, const json::TJsonDataValue* current) {
  Spend(1);
  TFrame& frame = NewFrame(fkFilter);
  frame.Pc = code;
  frame.OperandBase = FOperands.size();
  frame.Current = current;
}

// Runs the query frame on top until it needs a filter's result (having pushed the filter
// frame) or is done.
void TEvaluator::StepQuery() {
  TFrame& frame = FFrames[FDepth - 1];
  const std::vector<TSegment>& segments = frame.Query->Segments;
  if (segments.empty()) {
    Deliver(frame, frame.Input[0]);
    return CompleteQuery();
  }
  if (frame.FilterDone) {
    frame.FilterDone = false;
    if (frame.FilterResult) Select(frame, frame.Child);
    ++frame.Child;
  }
  for (;;) {
    if (frame.Stop) return CompleteQuery();
    const TSegment& segment = segments[frame.Segment];
    if (segment.Frameless) {
      // Every target in this loop: no frame is pushed, so `frame` stays where it is.
      while (NextTarget(frame, segment)) {
        if (!(frame.Target.IsObject ? segment.FromObjects : segment.FromArrays)) continue;
        for (const TSelector& selector : segment.Selectors) {
          ApplySelector(frame, selector);
          if (frame.Stop) return CompleteQuery();
        }
      }
    } else {
      if (frame.HasTarget) {
        if (!ApplySelectors(frame, segment.Selectors)) return;
        if (frame.Stop) return CompleteQuery();
        frame.HasTarget = false;
      }
      if (NextTarget(frame, segment)) {
        frame.HasTarget = true;
        frame.Selector = 0;
        frame.Child = 0;
        continue;
      }
    }
    if (frame.Segment + 1 == segments.size()) return CompleteQuery();
    std::swap(frame.Input, frame.Output);
    frame.Output.clear();
    frame.InputPos = 0;
    frame.Walk.clear();
    ++frame.Segment;
  }
}

// Applies the selectors to the current target from frame.Selector (and, in a filter,
// frame.Child) on: true when done, false once a filter has pushed a frame for a child
// (`frame` may move with the frames then, and nothing here touches it after the push).
bool TEvaluator::ApplySelectors(TFrame& frame, const std::vector<TSelector>& selectors) {
  for (; frame.Selector < selectors.size(); ++frame.Selector) {
    const TSelector& selector = selectors[frame.Selector];
    if (selector.Kind == skFilter && !selector.Frameless) {
      if (frame.Child < frame.Target.Count) {
        PushFilter(selector.Filter, frame.Target.Items + frame.Child);
        return false;
      }
      frame.Child = 0;
    } else {
      ApplySelector(frame, selector);
      if (frame.Stop) return true;
    }
  }
  return true;
}

// The next container the current segment's selectors apply to: the next input node that is
// one; for a descendant segment, each such input node and then the containers below it,
// parents first, in document order. A leaf the selectors cannot select from (a container
// without containers with children in it: LeafArrays, LeafObjects) of at most kLeafScan
// children is passed over at the cost its look would have had.
[[gnu::always_inline]] inline bool TEvaluator::NextTarget(TFrame& frame, const TSegment& segment) {
  static_assert(json::jdtArray > json::jdtBool && json::jdtObject > json::jdtArray,
                "containers are the last kinds");
  constexpr std::int32_t kLeafScan = 1024;
  std::vector<TWalkLevel>& walk = frame.Walk;
  if (segment.Descendant) {
    // Without the direct forms, only a segment without filters passes leaves over.
    const bool leaf_arrays = FDirect ? segment.LeafArrays : segment.FromArrays;
    const bool leaf_objects = FDirect ? segment.LeafObjects : segment.FromObjects;
    const std::uint64_t leaf_steps = FDirect ? segment.LeafSteps : 0;
    while (!walk.empty()) {
      TWalkLevel& level = walk.back();
      const json::TJsonDataValue* items = level.Ref.Items;
      const std::int32_t count = level.Ref.Count;
      for (std::int32_t position = level.Next; position < count; ++position) {
        // One comparison passes over every scalar.
        if (items[position].FTyp < json::jdtArray) continue;
        TContainerRef ref;
        if (!NonEmptyContainer(items[position], ref)) continue;
        // Where the walk goes on below the new level: its first child with children.
        std::int32_t next = 0;
        if (!(ref.IsObject ? leaf_objects : leaf_arrays) && ref.Count <= kLeafScan) {
          while (next < ref.Count && !NonEmptyContainer(ref.Items[next])) ++next;
          if (next == ref.Count) {
            Spend(1 + leaf_steps * static_cast<std::uint64_t>(ref.Count));
            continue;
          }
        }
        level.Next = position + 1;
        walk.push_back({ref, next, kNone});  // `level` goes with the vector's growth
        frame.Target = ref;
        Spend(1);
        return true;
      }
      walk.pop_back();
    }
  }
  while (frame.InputPos < frame.Input.size()) {
    const TNodeRef node = frame.Input[frame.InputPos++];
    TContainerRef ref;
    if (!NonEmptyContainer(*node.Cell, ref)) continue;
    if (segment.Descendant) {
      walk.push_back({ref, 0, node.Link});
    } else {
      frame.TargetLink = node.Link;
    }
    frame.Target = ref;
    Spend(1);
    return true;
  }
  return false;
}

// The link of the current target: a descendant walk makes the links of its open levels now.
std::uint32_t TEvaluator::TargetLink(TFrame& frame) {
  if (!frame.Query->Segments[frame.Segment].Descendant) return frame.TargetLink;
  std::size_t known = frame.Walk.size() - 1;
  while (frame.Walk[known].Link == kNone) --known;
  for (std::size_t k = known + 1; k < frame.Walk.size(); ++k) {
    const TWalkLevel& below = frame.Walk[k - 1];
    frame.Walk[k].Link = AddLink(below.Ref.Container, below.Link, below.Next - 1);
  }
  return frame.Walk.back().Link;
}

void TEvaluator::Select(TFrame& frame, std::int32_t position) {
  Spend(1);
  std::uint32_t link = 0;
  if (Links(frame)) link = AddLink(frame.Target.Container, TargetLink(frame), position);
  const TNodeRef node{frame.Target.Items + position, link};
  if (frame.Segment + 1 == frame.Query->Segments.size()) {
    Deliver(frame, node);
  } else {
    frame.Output.push_back(node);
  }
}

void TEvaluator::Deliver(TFrame& frame, TNodeRef node) {
  if (frame.Reduce == opEnd) {
    FOut.FCells.PushBack(node.Cell);
    FOut.FLinkOfNode.PushBack(node.Link);
    frame.Stop = FOut.FCells.Size() >= frame.Limit;
    return;
  }
  if (frame.Found++ == 0) frame.First = node.Cell;
  frame.Stop = frame.Found >= frame.Limit;
}

void TEvaluator::ApplySelector(TFrame& frame, const TSelector& selector) {
  const TContainerRef& target = frame.Target;
  switch (selector.Kind) {
    case skName:
      if (target.IsObject) {
        Spend(static_cast<std::uint64_t>(target.Count) / 16);
        const std::int32_t position = FindMember(target, selector.Name);
        if (position >= 0) Select(frame, position);
      }
      return;
    case skWildcard:
      for (std::int32_t i = 0; i < target.Count && !frame.Stop; ++i) Select(frame, i);
      return;
    case skIndex:
      if (!target.IsObject) {
        const std::int64_t position =
            selector.Index < 0 ? selector.Index + target.Count : selector.Index;
        if (position >= 0 && position < target.Count) {
          Select(frame, static_cast<std::int32_t>(position));
        }
      }
      return;
    case skSlice: {
      if (target.IsObject || selector.Step == 0) return;
      const std::int64_t length = target.Count;
      const std::int64_t step = selector.Step;
      const auto normalize = [length](std::int64_t i) { return i >= 0 ? i : length + i; };
      if (step > 0) {
        const std::int64_t start = selector.HasStart ? normalize(selector.Index) : 0;
        const std::int64_t end = selector.HasEnd ? normalize(selector.End) : length;
        const std::int64_t lower = std::min(std::max(start, std::int64_t{0}), length);
        const std::int64_t upper = std::min(std::max(end, std::int64_t{0}), length);
        for (std::int64_t i = lower; i < upper && !frame.Stop; i += step) {
          Select(frame, static_cast<std::int32_t>(i));
        }
      } else {
        const std::int64_t start = selector.HasStart ? normalize(selector.Index) : length - 1;
        const std::int64_t end = selector.HasEnd ? normalize(selector.End) : -length - 1;
        const std::int64_t upper = std::min(std::max(start, std::int64_t{-1}), length - 1);
        const std::int64_t lower = std::min(std::max(end, std::int64_t{-1}), length - 1);
        for (std::int64_t i = upper; lower < i && !frame.Stop; i += step) {
          Select(frame, static_cast<std::int32_t>(i));
        }
      }
      return;
    }
    case skFilter:
      if (FDirect && selector.Direct != kNone) {
        FilterDirect(frame, FProgram.DirectFilters[selector.Direct]);
      } else {
        // Frameless: every child in this loop.
        for (; frame.Child < target.Count && !frame.Stop; ++frame.Child) {
          Spend(1);
          std::uint32_t pc = selector.Filter;
          if (RunFilter(pc, target.Items + frame.Child, FOperands.size()).value()) {
            Select(frame, frame.Child);
          }
        }
      }
      frame.Child = 0;
      return;
  }
}

// Pops the query frame on top and hands its nodelist, reduced, to the filter that asked.
void TEvaluator::CompleteQuery() {
  const TFrame& frame = FFrames[--FDepth];
  if (frame.Reduce == opEnd) return;  // the top-level query: its nodes are in FOut
  const TOperand result = TOperand::OfNodes(frame.Reduce, frame.Found, frame.First);
  if (!frame.Query->Relative) Remember(frame.Index, result);
  FOperands.push_back(result);
}

bool TEvaluator::RegexFunction(const TOperand& text, const TOperand& pattern,
                               const TInstruction& instruction) {
  if (text.Kind == TOperand::okNothing || pattern.Kind == TOperand::okNothing) return false;
  const TJsonView subject = OperandView(text);
  if (subject.Kind != jkString) return false;
  const TIRegexp* regexp;
  if (instruction.Operand != kNone) {
    regexp = &FProgram.Patterns[instruction.Operand];
  } else {
    const TJsonView source = OperandView(pattern);
    if (source.Kind != jkString) return false;
    if (!FHavePattern || FPatternText != source.String) {
      FPattern = TIRegexp::Compile(source.String);
      FPatternText = source.String;
      FHavePattern = true;
    }
    regexp = &FPattern;
  }
  return RunPattern(*regexp, subject.String, instruction);
}

// match() or search() (`instruction`) of `text` with a pattern that is known.
bool TEvaluator::RunPattern(const TIRegexp& regexp, std::u16string_view text,
                            const TInstruction& instruction) {
  if (regexp.Status() == TIRegexp::TStatus::TooLarge) {
    throw EJsonPathError(u"Regular expression too large", instruction.Offset);
  }
  // Every state of the automaton at most once per character.
  Spend((text.size() + 1) * regexp.StateCount() / 64);
  return instruction.Op == opMatch ? regexp.Matches(text, FScratch) : regexp.Finds(text, FScratch);
}

// Tests the target's children from frame.Child on with the filter's direct form, selecting
// those it holds for. A child the filter's first steps cannot enter costs a test of its
// kind; such children go by in runs of at most kRun, whose steps are spent together.
void TEvaluator::FilterDirect(TFrame& frame, const TDirectFilter& filter) {
  constexpr std::int32_t kRun = 1024;
  const json::TJsonDataValue* items = frame.Target.Items;
  const std::int32_t count = frame.Target.Count;
  const bool shortcut = filter.Needs != TDirectFilter::dnAnything;
  const json::TJsonDataType entered =
      filter.Needs == TDirectFilter::dnObject ? json::jdtObject : json::jdtArray;
  const std::uint64_t miss_steps = 1 + std::uint64_t{filter.MissSteps};
  std::int32_t child = frame.Child;
  while (child < count && !frame.Stop) {
    if (shortcut) {
      const std::int32_t first = child;
      const std::int32_t end = count - child > kRun ? child + kRun : count;
      while (child < end && !NonEmpty(items[child], entered)) ++child;
      if (child != first) {
        if (!filter.MissResult) {
          Spend(static_cast<std::uint64_t>(child - first) * miss_steps);
          continue;
        }
        for (std::int32_t missed = first; missed < child && !frame.Stop; ++missed) {
          Spend(miss_steps);
          Select(frame, missed);
        }
        continue;
      }
    }
    Spend(1);
    if (RunDirect(filter, items + child)) Select(frame, child);
    ++child;
  }
}

// The filter's direct form for one child: the tests and jumps of its code, with the result
// of the last test run in one register.
bool TEvaluator::RunDirect(const TDirectFilter& filter, const json::TJsonDataValue* child) {
  if (filter.Tests.size() == 1) return DirectTest(filter.Tests[0], child) != filter.Negated;
  return RunDirectCode(filter,
                       [this, child](const TDirectTest& test) { return DirectTest(test, child); });
}

bool TEvaluator::DirectTest(const TDirectTest& test, const json::TJsonDataValue* child) {
  // The steps of the query's segments, spent at once.
  std::uint64_t steps = 0;
  const json::TJsonDataValue* cell = ResolveSingular(
      FProgram.Queries[test.Query], child, [&steps](std::uint64_t more) { steps += more; });
  Spend(steps);
  switch (test.Kind) {
    case TDirectTest::dtExists:
      return cell != nullptr;
    case TDirectTest::dtCompare:
      // Nothing equals no literal and is in no order with one.
      if (cell == nullptr) return test.Compare == coNotEqual;
      return CompareWithLiteral(*cell, FProgram.Literals[test.Literal], test.Compare);
    case TDirectTest::dtMatch:
    case TDirectTest::dtSearch: {
      if (cell == nullptr) return false;
      const TInstruction& instruction = FProgram.Code[test.Instruction];
      if (cell->FTyp == json::jdtString) {
        return RunPattern(FProgram.Patterns[instruction.Operand], cell->StringView(), instruction);
      }
      // Any other kind: a date-time is text too, the general way.
      TOperand pattern;
      pattern.Kind = TOperand::okLiteral;
      pattern.Literal = &FProgram.Literals[FProgram.Code[test.Instruction - 1].Operand];
      return RegexFunction(TOperand::OfCell(cell), pattern, instruction);
    }
  }
  return false;
}

// Runs the filter frame on top until it needs a query's nodelist (having pushed the query
// frame) or has its result, which goes to the query frame below.
void TEvaluator::StepFilter() {
  TFrame& frame = FFrames[FDepth - 1];
  const std::size_t base = frame.OperandBase;
  const std::optional<bool> result = RunFilter(frame.Pc, frame.Current, base);
  if (!result) return;  // a query frame is on top now: `frame` may have moved
  --FDepth;
  TFrame& query = FFrames[FDepth - 1];
  query.FilterDone = true;
  query.FilterResult = *result;
}

// Runs filter code from `pc` for the child `current`, its operands above `base`: the test's
// result, its operands gone, at the end of the code; or nothing once it has pushed the frame
// of a query whose nodelist it needs (`pc` then goes on after that instruction, and nothing
// here touches `pc` after the push, which may move the frames).
std::optional<bool> TEvaluator::RunFilter(std::uint32_t& pc, const json::TJsonDataValue* current,
                                          std::size_t base) {
  for (;;) {
    const TInstruction& instruction = FProgram.Code[pc++];
    switch (instruction.Op) {
      case opLiteral: {
        TOperand operand;
        operand.Kind = TOperand::okLiteral;
        operand.Literal = &FProgram.Literals[instruction.Operand];
        FOperands.push_back(operand);
        break;
      }
      case opSingular:
      case opQueryExists:
      case opQueryCount:
      case opQueryValue: {
        const std::uint32_t index = instruction.Operand;
        const TQueryPath& query = FProgram.Queries[index];
        if (!query.Relative && FAbsoluteKnown[index]) {
          FOperands.push_back(FAbsolute[index]);
          break;
        }
        const json::TJsonDataValue* start = query.Relative ? current : FRoot;
        if (!query.Singular) {
          // Existence needs one node, value() two; count() all of them.
          const std::size_t limit = instruction.Op == opQueryExists ? 1
                                    : instruction.Op == opQueryValue
                                        ? 2
                                        : std::numeric_limits<std::size_t>::max();
          PushQuery(index, start, instruction.Op, limit);
          return std::nullopt;
        }
        const json::TJsonDataValue* cell =
            ResolveSingular(query, start, [this](std::uint64_t steps) { Spend(steps); });
        const TOperand result = TOperand::OfNodes(instruction.Op, cell != nullptr ? 1 : 0, cell);
        if (!query.Relative) Remember(index, result);
        FOperands.push_back(result);
        break;
      }
      case opCompare: {
        const TOperand right = FOperands.back();
        FOperands.pop_back();
        FOperands.back() =
            TOperand::OfLogical(Compare(FOperands.back(), right, instruction.Compare));
        break;
      }
      case opNot:
        FOperands.back().Logical = !FOperands.back().Logical;
        break;
      case opJumpIfFalse:
      case opJumpIfTrue:
        if (FOperands.back().Logical == (instruction.Op == opJumpIfTrue)) {
          pc = instruction.Operand;
        } else {
          FOperands.pop_back();
        }
        break;
      case opLength:
        FOperands.back() = Length(FOperands.back());
        break;
      case opMatch:
      case opSearch: {
        const TOperand pattern = FOperands.back();
        FOperands.pop_back();
        FOperands.back() =
            TOperand::OfLogical(RegexFunction(FOperands.back(), pattern, instruction));
        break;
      }
      case opEnd: {
        const bool result = FOperands.back().Logical;
        FOperands.resize(base);
        return result;
      }
    }
  }
}

}  // namespace detail

namespace {

// The query's code points; a lone surrogate is an error at its offset.
std::u32string DecodeUtf16(std::u16string_view text) {
  std::u32string out;
  const std::size_t lone = AppendCodePoints(text, out);
  if (lone != std::u32string::npos) throw EJsonPathError(u"Unpaired surrogate", lone);
  return out;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1F;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
      minimum = 0x10000;
    }
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      value = value << 6 | (next & 0x3F);
    }
    if (!valid || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      throw EJsonPathError(u"Malformed UTF-8", out.size());
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

}  // namespace

TJsonPathQuery::TJsonPathQuery(std::unique_ptr<detail::TProgram> program) noexcept
    : FProgram(std::move(program)) {}
TJsonPathQuery::TJsonPathQuery(TJsonPathQuery&&) noexcept = default;
TJsonPathQuery& TJsonPathQuery::operator=(TJsonPathQuery&&) noexcept = default;
TJsonPathQuery::~TJsonPathQuery() = default;

TJsonPathQuery TJsonPathQuery::Parse(std::u16string_view query) {
  return TJsonPathQuery(
      std::make_unique<detail::TProgram>(detail::CompileQuery(DecodeUtf16(query))));
}

TJsonPathQuery TJsonPathQuery::ParseUtf8(std::string_view query) {
  return TJsonPathQuery(
      std::make_unique<detail::TProgram>(detail::CompileQuery(DecodeUtf8(query))));
}

TJsonPathNodeList TJsonPathQuery::Evaluate(const json::TJsonDataValue& root,
                                           const TJsonPathLimits& limits) const {
  return Run(&root, nullptr, limits, true);
}

TJsonPathNodeList TJsonPathQuery::Evaluate(const json::TJsonBaseObject& root,
                                           const TJsonPathLimits& limits) const {
  return Run(nullptr, &root, limits, true);
}

TJsonPathNodeList TJsonPathQuery::Run(const json::TJsonDataValue* root,
                                      const json::TJsonBaseObject* container,
                                      const TJsonPathLimits& limits, bool direct) const {
  TJsonPathNodeList list;
  if (container != nullptr) {
    // A cell that names the container without owning it: cells release nothing by themselves.
    list.FRootCell = std::make_unique<json::TJsonDataValue>();
    list.FRootCell->Reset();
    if (container->ContainerKind() == json::jdtArray) {
      list.FRootCell->InitArray(
          const_cast<json::TJsonArray*>(static_cast<const json::TJsonArray*>(container)));
    } else {
      list.FRootCell->InitObject(
          const_cast<json::TJsonObject*>(static_cast<const json::TJsonObject*>(container)));
    }
    root = list.FRootCell.get();
  }
  detail::TEvaluator(*FProgram, *root, list, direct).Run(limits);
  return list;
}

TJsonPathNodeList detail::EvaluateGeneral(const TJsonPathQuery& query,
                                          const json::TJsonDataValue& root,
                                          const TJsonPathLimits& limits) {
  return query.Run(&root, nullptr, limits, false);
}

TJsonPathNodeList detail::EvaluateGeneral(const TJsonPathQuery& query,
                                          const json::TJsonBaseObject& root,
                                          const TJsonPathLimits& limits) {
  return query.Run(nullptr, &root, limits, false);
}

}  // namespace quillmere::query
