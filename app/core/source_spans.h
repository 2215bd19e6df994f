// Where the tree's values lie in the text they were parsed from, and which value lies
// under a place in that text.
//
// The document model keeps no positions (they would cost the parser time and every cell
// memory), so these look them up in the text on demand: one scan from the start of the
// text to the place asked for, that reads the text by the parser's rules (strings in double
// quotes in which a backslash takes the next unit whatever it is, numbers, unquoted words,
// names that are any of those, every unit up to 32 blank) and agrees with it on what the
// values are. A sibling before the place asked for is passed over whole: the units of a
// string in vector steps, a container by its brackets alone. The text must be the one the
// tree was parsed from; any other gives no span and no path, never a wrong one from a text
// the parser would refuse.
//
// For large texts a TSourceIndex, built by one pass over the text, lets both look-ups jump:
// past a large container at once, and into a large container's entries at the last
// checkpoint before the one asked for. What they find is the same with it as without.
//
// A path is the positions of an item below the tree's root item (TJsonTreeModel::IndexAt
// and PathSteps): member positions, never names, since names may repeat. The root item is
// the text's top-level container (wrapped or not), or for JSON Lines the array of lines,
// whose entries are the values of their text lines.
#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quillmere::app {

class TJsonLines;

// [Start, End) in UTF-16 units of the text.
struct TSourceSpan {
  std::size_t Start = 0;
  std::size_t End = 0;
  friend bool operator==(const TSourceSpan&, const TSourceSpan&) = default;
};

class TSourceIndex;

// What a text's tree is made of: one document, or (lines not null) the values of JSON
// Lines, one per text line as `lines` records them; and the index built over the text for
// that shape, if any.
struct TSourceShape {
  const TJsonLines* Lines = nullptr;
  const TSourceIndex* Index = nullptr;
};

// How dense an index is: a container of at least `SkipSpan` units is recorded with its end,
// and inside such a container an entry is recorded at least `CheckpointGap` units after the
// last one recorded (or the container's start). A look-up then reads about `CheckpointGap`
// units per level of its path, and the index holds about one record per `SkipSpan` units.
struct TSourceIndexDensity {
  std::size_t SkipSpan = std::size_t{1} << 16;
  std::size_t CheckpointGap = std::size_t{1} << 16;
};

// Where the large containers of a text lie, and checkpoints inside them; for JSON Lines
// also where each line with a value starts. Built for one text and shape, and valid for
// that text alone.
class TSourceIndex {
 public:
  // One pass over `text` (about a nanosecond a unit), or none when `stop` is requested on
  // the way (checked every few thousand units) or the text does not read as its tree was
  // read.
  static std::optional<TSourceIndex> Build(std::u16string_view text, const TJsonLines* lines,
                                           TSourceIndexDensity density = {},
                                           std::stop_token stop = {});

  // A place inside a large container where a look-up may start reading it.
  struct TCheckpoint {
    std::size_t Container = 0;  // where the container opens
    int Entry = 0;              // the entry's position in it
    std::size_t Offset = 0;     // where the entry starts (its name's first unit in an object)
  };
  // The look-ups of one scan through the text: each asks about a place no earlier than the
  // one before (else it starts over), and costs about the logarithm of the records between.
  class TCursor {
   public:
    explicit TCursor(const TSourceIndex& index) : FIndex(index) {}
    // The end of the container that opens at `start`, or 0 when it is not recorded.
    std::size_t ContainerEnd(std::size_t start);
    // The last checkpoint of the container that opens at `container` at or before entry
    // `entry`, or at or before offset `offset`; null when there is none.
    const TCheckpoint* CheckpointForEntry(std::size_t container, int entry);
    const TCheckpoint* CheckpointForOffset(std::size_t container, std::size_t offset);

   private:
    const TCheckpoint* LastCheckpoint(std::size_t container, std::size_t entry_or_offset,
                                      bool by_entry);
    const TSourceIndex& FIndex;
    std::size_t FContainer = 0;   // records before it open before the last place asked about
    std::size_t FCheckpoint = 0;  // likewise for the checkpoints' containers
  };
  // JSON Lines: where the text line of row `row` starts.
  std::size_t RowStart(int row) const { return FRowStarts.at(static_cast<std::size_t>(row)); }
  // JSON Lines: the last row whose line starts no later than `offset`, or -1.
  int RowAtOrBefore(std::size_t offset) const;

 private:
  struct TContainer {
    std::size_t Start = 0;
    std::size_t End = 0;
  };
  friend class TCursor;
  std::vector<TContainer> FContainers;    // by Start
  std::vector<TCheckpoint> FCheckpoints;  // by Container, then Entry (and so Offset)
  std::vector<std::size_t> FRowStarts;    // by row
};

// The span of the value at `path`: a member's from its name's first unit (the opening
// quote of a quoted name) to its value's end when `with_name`, else the value's alone.
// None when the path leads nowhere in the text or to a line that failed to parse.
std::optional<TSourceSpan> FindValueSpan(std::u16string_view text, TSourceShape shape,
                                         const std::vector<int>& path, bool with_name = true);

// The path of the innermost value whose span (with its member name, and including the
// place right after its end) holds `offset`; the root's (empty) path for a place outside
// every entry, none when the text does not read as its tree was read.
std::optional<std::vector<int>> FindPathAt(std::u16string_view text, TSourceShape shape,
                                           std::size_t offset);

}  // namespace quillmere::app
