// Keyboard and screen-reader access to the main window's controls: an accessible name for
// every control that takes the focus, a shortcut (Alt + a letter, shown in the tooltip)
// for each button of the button row, and the tab order input pane -> buttons -> find bar
// -> tree -> path box -> output pane.
#pragma once

class QMainWindow;

namespace quillmere::app {

// Applies the names, shortcuts and tab order to `window`'s controls, found by their object
// names; called once all of them exist.
void SetUpKeyboardAccess(QMainWindow& window);

}  // namespace quillmere::app
