// A tree model written as text: one line per item, depth first, each line the level times
// two spaces, the label, a TAB, the path and LF. Used by the command-line `tree` command
// and by tests that compare whole trees.
#pragma once

#include <QString>

namespace quillmere::app {

class TJsonTreeModel;

// Visits every item (building all of them); iterative, whatever the depth.
QString DumpTree(const TJsonTreeModel& model);

}  // namespace quillmere::app
