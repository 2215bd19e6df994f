// A tree model written as text: one line per item, depth first, each line the level times
// two spaces, the label, a TAB, the path and LF. Used by the command-line `tree` command
// and by tests that compare whole trees.
//
// Names may hold any character, so the label and the path are written with JSON's string
// escapes wherever a character would break the line apart or reach a terminal as a
// control: a backslash as \\, BS, TAB, LF, FF and CR as \b, \t, \n, \f, \r, and every other
// unit of U+0000-U+001F, U+007F and U+0080-U+009F as \u00xx (lower-case hexadecimal).
// Every other character stands as it is. So each item is exactly one line, its only TAB
// separates label and path, and a JSON string unescape gives the label and path back.
#pragma once

#include <QString>
#include <functional>
#include <string_view>

namespace quillmere::json {
class TJsonBaseObject;
}

namespace quillmere::app {

class TJsonLines;
class TJsonTreeModel;

// Visits every item (building all of them); iterative, whatever the depth.
QString DumpTree(const TJsonTreeModel& model);

// What a walk does with the items it has written.
enum class TDumpItems {
  Keep,    // they stay made, as a view would have them
  Forget,  // each is released once written with everything below it (TJsonTreeModel::
           // ForgetItem): the walk holds items for the open levels only; for a model no
           // view shows
};

// The same text handed to `sink` one line (with its LF) at a time, so that the text of a
// large or deep document (each line holds the whole path, so the text grows with the
// square of the depth) is never held at once. What `sink` raises passes through.
void DumpTree(const TJsonTreeModel& model, const std::function<void(const QString& line)>& sink,
              TDumpItems items = TDumpItems::Keep);

// The same text for the tree a model would show for `root` (as given to SetDocument), made
// straight from the document without any items, each path written from its parent's: for
// the command line, where no view needs the items. With `lines`, `root` is the array of a
// JSON Lines text, labelled as the model labels it.
void DumpTree(const json::TJsonBaseObject* root,
              const std::function<void(std::u16string_view line)>& sink,
              const TJsonLines* lines = nullptr);

}  // namespace quillmere::app
