// The structural index of a JSON text too large for a document: where its containers are,
// built by one pass over the bytes, read without ever building a document of the whole.
//
// TStructuralIndex views the caller's UTF-8 bytes (a mapped file or any buffer; 64-bit
// offsets throughout) and records containers only: per object or array its start offset,
// the offset of its closing bracket, its parent, its child count and, for every
// kCheckpointInterval-th child, that child's offset. Scalars are never recorded: a node
// handle (TIndexNode) finds a scalar's extent from its bytes when asked. Listing children
// i..i+n of any container starts at the checkpoint at or before i and reads at most
// kCheckpointInterval + n children from the bytes, passing over child containers by their
// recorded ends (each found by a binary search over the start offsets, which are in
// document order).
//
// Build validates as it scans: the strict RFC 8259 grammar (any value at the top, nothing
// but white space after it, a leading UTF-8 byte-order mark passed over) and UTF-8 inside
// strings (no overlong forms, no surrogates, nothing above U+10FFFF, no truncated
// sequence). The first error stops it with EIndexException, whose message has the form of
// the document reader's (json_reader.h): "Expected \",\" but found value (2, 17)", line and
// column 1-based, the column counted in UTF-16 units of the line as the reader of UTF-16
// text counts it, located where that reader locates the same fault (after the unexpected
// token). What was read before the error stays readable: every container still open then
// ends at the error (IsComplete() false) and holds the children read of it.
//
// Thread safety. Build runs on one thread, once. While it runs, other threads may call
// State(), BytesScanned(), PublishedRootChildren() and Root(), and read the root's first
// PublishedRootChildren() children and everything below them (their node handles, their
// children, text, strings, documents, paths); Root().ChildCount() is then that published
// count. Nothing they read moves or changes after it was published (the records live in
// chunks that are never reallocated; a root child is published, with a release store,
// only once it and all its containers are complete). LookupPath sees those children too (a
// member of the root not yet published is not found), and the root's span ends at
// BytesScanned(). Find, NodeAt and PathTo wait for the end of Build (they raise EIndexUsage
// before): on a thread that joined the building one, or after State() (an acquire load)
// returned something other than TBuildState::Building. After Build the index is immutable
// and any number of threads may read it.
//
// Costs: 32 bytes per container and 8 per checkpoint (IndexBytes()); listing n children
// reads O(kCheckpointInterval + n) children's bytes; Children, paths and Find allocate
// only their results. Nothing recurses on the depth of the text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_errors.h"
#include "model/json_reader.h"

namespace quillmere::json {
class TJsonBaseObject;
}

namespace quillmere::index {

// A malformed text, found by Build: the document reader's exception, so that a caller
// that places the cursor at a parse error does the same here. The message ends with
// " (line, column)"; line and column stop at 2^31 - 1, the offset does not.
class EIndexException : public json::EJsonParserException {
 public:
  EIndexException(std::u16string_view message, std::uint64_t line, std::uint64_t column,
                  std::uint64_t offset);

  // Byte offset of the error from the start of the text.
  std::uint64_t Offset() const noexcept { return FOffset; }

 private:
  std::uint64_t FOffset;
};

// Build stopped by its stop token ("Indexing cancelled").
class EIndexCancelled : public json::EJsonException {
 public:
  EIndexCancelled();
};

// A read the index cannot serve: a node of the wrong kind, a value too large for a
// document, a path that names nothing, an index still being built.
class EIndexUsage : public json::EJsonException {
 public:
  using json::EJsonException::EJsonException;
};

enum class TNodeKind : std::uint8_t { Object, Array, String, Number, True, False, Null };

enum class TBuildState : std::uint8_t { NotStarted, Building, Complete, Failed, Cancelled };

// A run of bytes of the text.
struct TByteSpan {
  std::uint64_t Offset = 0;
  std::uint64_t Length = 0;
};

class TStructuralIndex;
struct TIndexChild;

// A value of the text: a cheap handle (an index pointer, an offset, a container number),
// valid as long as its index. Readable on the threads and at the times the index's thread
// contract allows.
class TIndexNode {
 public:
  // No value (a placeholder to assign to).
  TIndexNode() noexcept = default;
  TNodeKind Kind() const noexcept { return FKind; }
  bool IsContainer() const noexcept {
    return FKind == TNodeKind::Object || FKind == TNodeKind::Array;
  }
  // The offset of the value's first byte.
  std::uint64_t Offset() const noexcept { return FOffset; }
  // The value's bytes: a container's up to its closing bracket (up to where the build
  // stopped when it is incomplete), a string's with its quotes.
  TByteSpan Span() const;
  // False for a container that was still open when the build stopped at an error.
  bool IsComplete() const noexcept;

  // The number of children of a container (0 for a scalar).
  std::uint64_t ChildCount() const noexcept;
  // Children `from` .. `from` + `count` - 1 (fewer at the end). Raises EIndexUsage for a
  // scalar.
  std::vector<TIndexChild> Children(std::uint64_t from, std::uint64_t count) const;
  // The first member of an object whose name decodes to `name`; false when there is none.
  bool FindMember(std::u16string_view name, TIndexNode& member) const;

  // The first `limit` UTF-16 units of the value's text as it stands in the file (JSON text,
  // escapes and all); `cut` tells whether there was more.
  std::u16string Text(std::size_t limit, bool* cut = nullptr) const;
  // A string value's text, escapes decoded, its first `limit` units. Raises EIndexUsage
  // for any other kind.
  std::u16string StringValue(std::size_t limit = SIZE_MAX, bool* cut = nullptr) const;
  // The object or array as a document of the model (its parser, its rules); raises
  // EIndexUsage for a scalar or a value of more than 2^31 - 1 bytes.
  std::unique_ptr<json::TJsonBaseObject> ParseDocument() const;

 private:
  friend class TStructuralIndex;
  friend struct TIndexChild;
  TIndexNode(const TStructuralIndex* index, std::uint64_t offset, std::uint32_t container,
             TNodeKind kind) noexcept
      : FIndex(index), FOffset(offset), FContainer(container), FKind(kind) {}

  const TStructuralIndex* FIndex = nullptr;
  std::uint64_t FOffset = 0;
  std::uint32_t FContainer = 0;  // the container's number, for objects and arrays
  TNodeKind FKind = TNodeKind::Null;
};

// A child of a container: its position, the member's name (objects) and its value.
struct TIndexChild {
  std::uint64_t Index = 0;
  TByteSpan Name;  // the name's bytes with their quotes; empty for an element
  TIndexNode Value;

  // The member name, escapes decoded.
  std::u16string NameText() const;
};

// A match of Find: its byte offset. NodeAt and PathTo give the value it lies in.
struct TFindMatch {
  std::uint64_t Offset = 0;
};

class TStructuralIndex {
 public:
  // Children between two checkpoints of a container.
  static constexpr std::uint64_t kCheckpointInterval = 64;

  // Views `text`, which must outlive the index and stay unchanged. Nothing is read yet.
  explicit TStructuralIndex(std::span<const std::uint8_t> text);
  explicit TStructuralIndex(std::string_view text);
  ~TStructuralIndex();
  TStructuralIndex(const TStructuralIndex&) = delete;
  TStructuralIndex& operator=(const TStructuralIndex&) = delete;

  // Scans the whole text once and records its containers. Raises EIndexException at the
  // first fault of the text, EIndexCancelled when `stop` was requested (checked every
  // 1 MiB), std::bad_alloc without memory; the index then keeps what was read. Call once.
  void Build(std::stop_token stop = {});

  TBuildState State() const noexcept { return FState.load(std::memory_order_acquire); }
  // Bytes scanned so far, updated every 1 MiB and at the end; from any thread.
  std::uint64_t BytesScanned() const noexcept { return FScanned.load(std::memory_order_relaxed); }
  // Children of the root container complete so far (all of them after Build).
  std::uint64_t PublishedRootChildren() const noexcept {
    return FPublishedRootChildren.load(std::memory_order_acquire);
  }
  std::uint64_t Size() const noexcept { return FSize; }
  std::span<const std::uint8_t> Bytes() const noexcept { return {FText, FSize}; }

  // The top value. Raises EIndexException when the text holds none (only white space).
  TIndexNode Root() const;
  // Containers recorded (after Build), and the bytes the index holds for them.
  std::uint64_t ContainerCount() const noexcept;
  std::uint64_t IndexBytes() const noexcept;

  // The value a path names: "$" or "" for the root, then steps ".name" (a name runs to the
  // next '.' or '['; the first step may leave out the dot), "[index]" and ["name"] (a JSON
  // string, for names holding '.' or '['). The first member of a name counts, as in the
  // model. Raises EIndexUsage naming the step that matches nothing.
  TIndexNode LookupPath(std::u16string_view path) const;
  // The innermost value whose span holds `offset` (a member's name counts as its value's);
  // the root when the offset lies in no value. Raises EIndexUsage past the indexed text.
  TIndexNode NodeAt(std::uint64_t offset) const;
  // The path of NodeAt(offset) in LookupPath's form ("$.statuses[3].user", `$["a.b"]`).
  std::u16string PathTo(std::uint64_t offset) const;

  // Every place where the UTF-8 bytes of `needle` (not empty) occur in the indexed text, in
  // order, case-sensitive, handed to `found`, which returns false to stop. Stops when
  // `stop` is requested; `scanned`, when given, gets the bytes searched every 1 MiB.
  // Returns the number of matches handed out.
  std::uint64_t Find(std::string_view needle, const std::function<bool(const TFindMatch&)>& found,
                     std::stop_token stop = {},
                     std::atomic<std::uint64_t>* scanned = nullptr) const;

 private:
  friend class TIndexNode;
  friend struct TIndexChild;
  friend class TIndexBuilder;
  template <class T>
  class TChunkedArray;

  static constexpr std::uint32_t kNoContainer = ~std::uint32_t{0};
  static constexpr std::uint32_t kNoCheckpoints = ~std::uint32_t{0};

  bool Building() const noexcept { return State() == TBuildState::Building; }
  bool RootRecordPending(std::uint32_t container) const noexcept;
  // Containers a reader may look at now.
  std::uint64_t VisibleContainers() const noexcept;
  // The number of the container that starts at `offset` (one that is visible).
  std::uint32_t ContainerAt(std::uint64_t offset) const;
  std::uint64_t ContainerEnd(std::uint32_t container) const noexcept;
  std::uint64_t ContainerChildCount(std::uint32_t container) const noexcept;
  // The offset of child `k` * kCheckpointInterval (k >= 1) of a container.
  std::uint64_t Checkpoint(std::uint32_t container, std::uint64_t k) const noexcept;
  // A node for the value that starts at `offset`.
  TIndexNode NodeOfValue(std::uint64_t offset) const;
  // The end of the scalar at `offset`.
  std::uint64_t ScalarEnd(std::uint64_t offset) const noexcept;
  // The innermost container whose bytes hold `offset` (a container's number; there is one).
  std::uint32_t InnermostContainer(std::uint64_t offset) const noexcept;
  // The child of `container` that holds `offset`, or none (false).
  bool ChildHolding(std::uint32_t container, std::uint64_t offset, TIndexChild& child) const;
  // Raises EIndexUsage while Build runs, for reads that wait for its end.
  void RequireBuilt(const char16_t* what) const;

  const std::uint8_t* FText;
  std::uint64_t FSize;
  std::uint64_t FRootOffset;  // the top value's first byte (FSize: none)

  // The containers in document order (by start offset), the root first.
  std::unique_ptr<TChunkedArray<std::uint64_t>> FStart;
  // One past the closing bracket (where the build stopped, for an incomplete container).
  std::unique_ptr<TChunkedArray<std::uint64_t>> FEnd;
  std::unique_ptr<TChunkedArray<std::uint64_t>> FCount;
  std::unique_ptr<TChunkedArray<std::uint32_t>> FParent;
  std::unique_ptr<TChunkedArray<std::uint32_t>> FFirstCheckpoint;
  // The checkpoints of every container but the root, each container's together; the
  // root's apart, since they are read while the root is still open.
  std::unique_ptr<TChunkedArray<std::uint64_t>> FCheckpoints;
  std::unique_ptr<TChunkedArray<std::uint64_t>> FRootCheckpoints;
  std::uint64_t FContainers = 0;
  // The containers whose bytes the build did not reach the end of (after an error).
  std::vector<std::uint32_t> FIncomplete;
  std::uint64_t FIndexedEnd = 0;  // where the build stopped

  std::atomic<TBuildState> FState{TBuildState::NotStarted};
  std::atomic<std::uint64_t> FScanned{0};
  std::atomic<std::uint64_t> FPublishedRootChildren{0};
  std::atomic<std::uint64_t> FPublishedContainers{0};
};

}  // namespace quillmere::index
