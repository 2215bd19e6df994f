// A structural comparison of two JSON documents of the model and its result as a list of
// changes and as an RFC 6902 JSON Patch.
//
// Objects are compared by member name, whatever the order of their members; a name that
// occurs more than once is paired in order of occurrence (the second "a" of one side with
// the second "a" of the other). Arrays are aligned element by element over hashes of the
// elements' subtrees, so that insertions and deletions are found: the common prefix and
// suffix are taken off, the middle is cut at the elements that occur once on each side
// (patience alignment), and what remains is aligned by the shortest edit script (Myers)
// within a bound of work proportional to its length; beyond the bound the elements are paired
// position by position and the result carries a note. An element removed from one place of
// an array and inserted at another is a move. Numbers compare by value (1.0 equals 1)
// unless `NumbersAsText` is set; strings by their UTF-16 units; date-time cells as the
// text the serializer writes for them.
//
// Nothing recurses on the depth of the documents: subtree hashes and the comparison keep
// explicit stacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_base.h"
#include "model/json_value.h"
#include "platform/exception.h"

namespace quillmere::diff {

// A comparison stopped by its progress callback.
class EDiffCancelled : public Exception {
 public:
  EDiffCancelled() : Exception(u"Comparison cancelled") {}
};

struct TDiffOptions {
  // Numbers are equal only when their texts would be: an integer cell (Int, Long, ULong)
  // never equals a Float cell (1 and 1.0 differ).
  bool NumbersAsText = false;
  // Called now and then with the count of values hashed and compared so far; returning
  // false stops the comparison with EDiffCancelled. Lets a window run it on a thread with
  // a Cancel button.
  std::function<bool(std::size_t done)> Progress;
};

enum TChangeKind : std::uint8_t { ckAdded, ckRemoved, ckChanged, ckMoved };

// One change, also one operation of the patch (add, remove, replace, move). `Path` and
// `From` are RFC 6901 pointers as the patch addresses them when the operation is applied,
// that is after the changes before it: applying the changes in order turns the first
// document into the second. The cells belong to the documents compared.
struct TJsonChange {
  TChangeKind Kind = ckChanged;
  std::u16string Path;
  std::u16string From;                             // ckMoved: where the value was
  const json::TJsonDataValue* OldValue = nullptr;  // ckRemoved, ckChanged, ckMoved: in the first
  const json::TJsonDataValue* NewValue = nullptr;  // ckAdded, ckChanged, ckMoved: in the second
  // ckChanged of the whole document (path ""): the containers themselves.
  const json::TJsonBaseObject* OldRoot = nullptr;
  const json::TJsonBaseObject* NewRoot = nullptr;
};

struct TDiffResult {
  std::vector<TJsonChange> Changes;
  // Arrays whose middle passed the alignment bound and were paired position by position:
  // their pointers in the patch's terms. The patch is correct all the same, only longer.
  std::vector<std::u16string> PositionalArrays;

  bool Equal() const noexcept { return Changes.empty(); }
};

// Compares `a` with `b`. The result refers to cells of both: they must outlive it.
TDiffResult Diff(const json::TJsonBaseObject& a, const json::TJsonBaseObject& b,
                 const TDiffOptions& options = {});

// Whether two cells hold equal JSON values by the rules above (deep, iterative).
bool JsonEqual(const json::TJsonDataValue& a, const json::TJsonDataValue& b,
               bool numbers_as_text = false);
bool JsonEqual(const json::TJsonBaseObject& a, const json::TJsonBaseObject& b,
               bool numbers_as_text = false);

// The patch of `result` as compact JSON text in UTF-8, handed to `sink` in pieces: an array
// of operation objects {"op", "path"[, "from"][, "value"]}.
void WritePatch(const TDiffResult& result, const std::function<void(std::string_view)>& sink);
std::string PatchText(const TDiffResult& result);

// An RFC 6901 pointer step: "~" as "~0", "/" as "~1".
void AppendPointerStep(std::u16string& pointer, std::u16string_view name);

}  // namespace quillmere::diff
