/*
 * Applies a JSON Patch, an array of operation objects, to a clone of a document. ApplyPatch gives
 * the clone to a TPatcher and passes each operation to Apply in order, then adds the operation's
 * index to any EJsonPatchError. Apply reads "op" and chooses a branch. Each branch resolves its
 * pointers with Locate, which splits them with Steps and walks object members and array indices,
 * and changes the clone through Add and Remove. Values taken from the patch or from the clone
 * travel in TOwnedCell holders. The caller's document is never touched, so a failed patch leaves
 * it as it was.
 */
#include "diff/json_patch.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "diff/diff_values.h"
#include "platform/utf.h"

namespace quillmere::diff {

namespace {

// A cell of our own (a value taken out of the document or copied), released when it goes.
struct TOwnedCell {
  json::TJsonDataValue Cell;
  // Starts empty, so a holder destroyed before it ever receives a value has nothing to release.
  TOwnedCell() noexcept { Cell.Reset(); }
  TOwnedCell(const TOwnedCell&) = delete;
  TOwnedCell& operator=(const TOwnedCell&) = delete;
  // Releases whatever value the holder still owns, for example when an operation fails after its
  // value was copied.
  ~TOwnedCell() { Cell.ClearValue(); }
};

// Where a pointer leads: the whole document, or entry `Index` of `Parent` (for an array
// Index may be Count(), the end, where `add` inserts).
struct TLocation {
  // Null only for the empty pointer, which denotes the whole document.
  json::TJsonBaseObject* Parent = nullptr;
  // Stays -1 when `add` names an object member that does not exist yet.
  std::int32_t Index = -1;
  // Add uses this name to append the member when Index is -1.
  std::u16string Name;  // the last step (an object member that may be missing)
  bool Exists = false;
};

class TPatcher {
 public:
  explicit TPatcher(std::unique_ptr<json::TJsonBaseObject> document)
      : FDocument(std::move(document)) {}

  std::unique_ptr<json::TJsonBaseObject> Take() { return std::move(FDocument); }

  void Apply(const json::TJsonObject& operation) {
    const std::u16string op = String(operation, u"op");
    const std::u16string path = String(operation, u"path");
    if (op == u"add") {
      Add(path, TakeCopy(Value(operation)));
    } else if (op == u"remove") {
      Remove(path);
    } else if (op == u"replace") {
      // The value is copied before the path is resolved; an empty path hands the copy to Add,
      // which replaces the whole document.
      std::unique_ptr<TOwnedCell> value = TakeCopy(Value(operation));
      const TLocation at = Existing(path);
      if (at.Parent == nullptr) return Add(path, std::move(value));
      // In place: a member keeps its place among the others.
      Cell(at)->MoveFrom(value->Cell);
    } else if (op == u"move") {
      const std::u16string from = String(operation, u"from");
      // Checked before the equality test, so moving a missing value onto itself still fails.
      Existing(from);
      if (path == from) return;
      // The trailing slash keeps siblings apart: "/a" into "/a/b" fails, while "/a" into "/ab" is
      // allowed.
      if (path.starts_with(from + u"/")) {
        Fail(u"cannot move a value into itself: " + from + u" -> " + path);
      }
      auto value = std::make_unique<TOwnedCell>();
      const TLocation at = Existing(from);
      if (at.Parent == nullptr) Fail(u"cannot move the whole document: " + from);
      value->Cell.MoveFrom(*Cell(at));
      // The source is removed before Add resolves `path`, so array indices in `path` count after
      // the removal. Moving /x/0 of three elements to /x/2 finds a count of 2, so index 2 is the
      // end and the value is appended.
      Remove(from);
      Add(path, std::move(value));
    } else if (op == u"copy") {
      const std::u16string from = String(operation, u"from");
      const TLocation at = Existing(from);
      auto value = std::make_unique<TOwnedCell>();
      if (at.Parent == nullptr) {
        // Copying the root clones the container and wraps it in a cell of the matching kind, array
        // or object.
        std::unique_ptr<json::TJsonBaseObject> copy = FDocument->Clone();
        if (copy->ContainerKind() == json::jdtArray) {
          value->Cell.InitArray(static_cast<json::TJsonArray*>(copy.release()));
        } else {
          value->Cell.InitObject(static_cast<json::TJsonObject*>(copy.release()));
        }
      } else {
        value->Cell.CopyFrom(*Cell(at));
      }
      Add(path, std::move(value));
    } else if (op == u"test") {
      const json::TJsonDataValue& value = Value(operation);
      const TLocation at = Existing(path);
      const detail::TNode node =
          at.Parent == nullptr ? detail::TNode::Root(*FDocument) : detail::TNode::Of(*Cell(at));
      if (!detail::NodesEqual(node, detail::TNode::Of(value), false)) {
        Fail(u"test failed: " + path);
      }
    } else {
      Fail(u"unknown op \"" + op + u"\"");
    }
  }

  // ApplyPatch catches this error and puts the operation's index in front of the message.
  [[noreturn]] static void Fail(const std::u16string& what) { throw EJsonPatchError(what); }

 private:
  static const json::TJsonDataValue* Member(const json::TJsonObject& operation,
                                            std::u16string_view name) {
    const std::int32_t index = operation.IndexOf(name);
    // Null when the operation has no member of that name.
    return index < 0 ? nullptr : operation.GetItem(index);
  }

  static std::u16string String(const json::TJsonObject& operation, std::u16string_view name) {
    const json::TJsonDataValue* cell = Member(operation, name);
    if (cell == nullptr) Fail(u"missing \"" + std::u16string(name) + u"\"");
    if (cell->FTyp != json::jdtString) Fail(u"\"" + std::u16string(name) + u"\" is not a string");
    return std::u16string(cell->StringView());
  }

  static const json::TJsonDataValue& Value(const json::TJsonObject& operation) {
    const json::TJsonDataValue* cell = Member(operation, u"value");
    if (cell == nullptr) Fail(u"missing \"value\"");
    return *cell;
  }

  // The copy leaves the patch itself unchanged; the patch is const.
  static std::unique_ptr<TOwnedCell> TakeCopy(const json::TJsonDataValue& value) {
    auto copy = std::make_unique<TOwnedCell>();
    copy->Cell.CopyFrom(value);
    return copy;
  }

  // The steps of a pointer, unescaped.
  static std::vector<std::u16string> Steps(const std::u16string& pointer) {
    std::vector<std::u16string> steps;
    if (pointer.empty()) return steps;
    if (pointer[0] != u'/') Fail(u"invalid pointer: " + pointer);
    for (std::size_t i = 0; i < pointer.size(); ++i) {
      const char16_t c = pointer[i];
      if (c == u'/') {
        steps.emplace_back();
      } else if (c == u'~') {
        const char16_t next = i + 1 < pointer.size() ? pointer[i + 1] : u'\0';
        if (next != u'0' && next != u'1') Fail(u"invalid pointer: " + pointer);
        steps.back() += next == u'0' ? u'~' : u'/';
        ++i;
      } else {
        steps.back() += c;
      }
    }
    return steps;
  }

  // An array index: digits without a leading zero; -1 when the step is none.
  static std::int32_t IndexOf(const std::u16string& step) {
    // At most ten digits, summed in 64 bits, so a value past INT32_MAX is turned away instead of
    // overflowing. For example "01" gives -1 and "0" gives 0.
    if (step.empty() || step.size() > 10 || (step.size() > 1 && step[0] == u'0')) return -1;
    std::int64_t value = 0;
    for (const char16_t c : step) {
      if (c < u'0' || c > u'9') return -1;
      value = value * 10 + (c - u'0');
    }
    return value > INT32_MAX ? -1 : static_cast<std::int32_t>(value);
  }

  // With for_add the last step may be missing: an absent object member gives Index -1, and an
  // array allows Count() or "-" for the end. Every earlier step must exist and must lead to an
  // object or an array.
  TLocation Locate(const std::u16string& pointer, bool for_add) {
    const std::vector<std::u16string> steps = Steps(pointer);
    TLocation at;
    if (steps.empty()) {
      at.Exists = true;
      return at;
    }
    json::TJsonBaseObject* container = FDocument.get();
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const std::u16string& step = steps[k];
      const bool last = k + 1 == steps.size();
      std::int32_t index = -1;
      if (container->ContainerKind() == json::jdtObject) {
        index = static_cast<json::TJsonObject*>(container)->IndexOf(step);
        if (index < 0 && !(last && for_add)) Fail(u"path not found: " + pointer);
      } else {
        // "-" is accepted only as the last step of an add; otherwise IndexOf turns it into -1,
        // which fails.
        index = last && for_add && step == u"-" ? container->Count() : IndexOf(step);
        const bool end_ok = last && for_add && index == container->Count();
        if (index < 0 || (index >= container->Count() && !end_ok)) {
          Fail(u"path not found: " + pointer);
        }
      }
      if (last) {
        at.Parent = container;
        at.Index = index;
        at.Name = step;
        at.Exists = index >= 0 && index < container->Count();
        return at;
      }
      container = container->Cells()[index].Container();
      // A scalar value has no container, so a pointer that goes on past it fails.
      if (container == nullptr) Fail(u"path not found: " + pointer);
    }
    return at;
  }

  TLocation Existing(const std::u16string& pointer) { return Locate(pointer, false); }

  // Requires a non-null Parent and an Index of an existing entry, as Existing guarantees.
  static json::TJsonDataValue* Cell(const TLocation& at) {
    if (at.Parent->ContainerKind() == json::jdtObject) {
      return static_cast<json::TJsonObject*>(at.Parent)->GetItem(at.Index);
    }
    return static_cast<json::TJsonArray*>(at.Parent)->GetItem(at.Index);
  }

  void Add(const std::u16string& path, std::unique_ptr<TOwnedCell> value) {
    const TLocation at = Locate(path, true);
    if (at.Parent == nullptr) {
      // The new root must be an object or an array; any other value fails.
      std::unique_ptr<json::TJsonBaseObject> root = value->Cell.TakeContainer();
      if (!root) Fail(u"the document must stay an object or an array: " + path);
      FDocument = std::move(root);
      return;
    }
    json::TJsonDataValue* target = nullptr;
    if (at.Parent->ContainerKind() == json::jdtObject) {
      auto* object = static_cast<json::TJsonObject*>(at.Parent);
      // An existing member is overwritten where it stands; a new one goes at the end.
      target = at.Index >= 0 ? object->GetItem(at.Index) : object->AppendCell(at.Name);
    } else {
      auto* array = static_cast<json::TJsonArray*>(at.Parent);
      // Inserting shifts the later elements up by one, and the new slot is then filled.
      array->Insert(at.Index, nullptr);
      target = array->GetItem(at.Index);
    }
    target->MoveFrom(value->Cell);
  }

  void Remove(const std::u16string& path) {
    const TLocation at = Existing(path);
    // Removing the root would leave no document, so it fails.
    if (at.Parent == nullptr) Fail(u"cannot remove the whole document");
    if (at.Parent->ContainerKind() == json::jdtObject) {
      static_cast<json::TJsonObject*>(at.Parent)->Delete(at.Index);
    } else {
      static_cast<json::TJsonArray*>(at.Parent)->Delete(at.Index);
    }
  }

  std::unique_ptr<json::TJsonBaseObject> FDocument;
};

}  // namespace

std::unique_ptr<json::TJsonBaseObject> ApplyPatch(const json::TJsonBaseObject& document,
                                                  const json::TJsonBaseObject& patch) {
  // A patch that is not an array fails before any operation runs, so its message carries no index.
  if (patch.ContainerKind() != json::jdtArray) {
    throw EJsonPatchError(u"A JSON Patch must be an array of operations");
  }
  TPatcher patcher(document.Clone());
  for (std::int32_t i = 0; i < patch.Count(); ++i) {
    const json::TJsonDataValue& cell = patch.Cells()[i];
    try {
      if (cell.FTyp != json::jdtObject || cell.ObjectValue() == nullptr) {
        TPatcher::Fail(u"not an operation object");
      }
      patcher.Apply(*cell.ObjectValue());
    } catch (const EJsonPatchError& e) {
      // Example: an entry without "op" at index 0 fails with "operation 0: missing \"op\"".
      throw EJsonPatchError(u"operation " + utf::Utf8ToUtf16(std::to_string(i)) + u": " +
                            e.Message());
    }
  }
  return patcher.Take();
}

void ApplyPatchInPlace(std::unique_ptr<json::TJsonBaseObject>& document,
                       const json::TJsonBaseObject& patch) {
  // Requires a non-null document. If ApplyPatch throws, the assignment never happens and the
  // document stays unchanged.
  document = ApplyPatch(*document, patch);
}

}  // namespace quillmere::diff
