// How many tree items lie below a container, counted only as far as a caller needs to know.
//
// Actions whose cost grows with the items they touch (Expand All) ask first when there are
// more than a limit: counting stops there, so the question costs no more than the limit.
#pragma once

#include <cstddef>

namespace quillmere::json {
class TJsonBaseObject;
}

namespace quillmere::app {

// The number of items (members and elements at every level) below `root`, or `limit` + 1
// when there are more than `limit`. Walks with a stack of its own, never recursing.
std::size_t CountItemsUpTo(const json::TJsonBaseObject& root, std::size_t limit);

}  // namespace quillmere::app
