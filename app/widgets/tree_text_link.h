// The tree and the input pane follow each other while the tree shows the pane's text.
//
// Tree to text: when the tree's current item changes (a click, the keys, Find, a query,
// the breadcrumb), the item's text is selected in the input pane, from its member name's
// opening quote (or first unit) to the value's end, and scrolled into view.
// Text to tree: a short while after the pane's cursor last moved, the innermost value under
// it becomes the tree's current item. The breadcrumb above the tree shows the path of the
// item linked last, each step a link that makes its item current.
//
// Both look the place up in the parsed text (source_spans.h) with an index of the text's
// large containers, so that a look-up reads a few ten thousand units whatever the text's
// size. The index of a text of up to kInlineIndexLimit units is built at the first look-up;
// that of a larger text on a thread of its own as soon as the tree shows it, and the link
// waits for it (a gigabyte takes a second or two). Neither side does anything while the
// pane holds another text than the tree shows (after an edit, before the next Parse).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QLabel;
class QModelIndex;

namespace quillmere::app {

class TJsonLines;
class TSourceIndex;
class TViewerWindow;

class TTreeTextLink : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kInlineIndexLimit = 4 * 1024 * 1024;
  // How long the cursor rests before the tree follows it.
  static constexpr int kFollowDelayMs = 100;

  // The text the tree shows while the input pane holds it, else null.
  using TTreeText = std::function<const QString*()>;
  // Puts the breadcrumb above the window's tree.
  TTreeTextLink(TViewerWindow& window, TTreeText tree_text, QObject* parent);
  ~TTreeTextLink() override;

  QLabel* Breadcrumb() const { return FBreadcrumb; }
  // Follows the pane's cursor now rather than after the delay (tests, and nothing else).
  void FollowCursorNow();
  // Whether the tree's text is linked, its index being there (tests, and nothing else).
  bool IndexReady() { return LinkedText() != nullptr; }
  // Builds every index on its thread (tests, and nothing else).
  void IndexEveryTextOnItsThread() { FInlineIndexLimit = -1; }

 private:
  void TreeItemChanged(const QModelIndex& item);
  void FollowCursor();
  void ShowPath(const QModelIndex& item);
  void ClearPath();
  void BreadcrumbLinkActivated(const QString& link);
  // The tree's text when it may be linked and its index is there, else null; builds the
  // index of a small text, and starts that of a large one.
  const QString* LinkedText();
  void StartIndex(const QString& text);
  void DropIndex();

  TViewerWindow& FWindow;
  TTreeText FTreeText;
  QLabel* FBreadcrumb;
  QTimer FFollowTimer;
  // The positions of the item the breadcrumb shows.
  std::vector<int> FShownPath;
  // Set while the link itself moves the pane's cursor or the tree's current item, so
  // that the other side does not follow back.
  bool FLinking = false;
  qsizetype FInlineIndexLimit = kInlineIndexLimit;
  // The text indexed (shared, so that its units stay where they are) with the JSON Lines it
  // was read as, its index once built, and the thread that builds it; another text or
  // another reading of it drops them.
  QString FIndexedText;
  std::shared_ptr<const TJsonLines> FIndexedLines;
  std::shared_ptr<const TSourceIndex> FIndex;
  std::uint64_t FIndexGeneration = 0;
  std::jthread FIndexThread;
};

}  // namespace quillmere::app
