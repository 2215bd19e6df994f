// The tree and the input pane follow each other while the tree shows the pane's text.
//
// Tree to text: when the tree's current item changes (a click, the keys, Find, a query,
// the breadcrumb), the item's text is selected in the input pane, from its member name's
// opening quote (or first unit) to the value's end, and scrolled into view.
// Text to tree: a short while after the pane's cursor last moved, the innermost value under
// it becomes the tree's current item. The breadcrumb above the tree shows the path of the
// item linked last, each step a link that makes its item current.
//
// Both look the place up in the parsed text (source_spans.h: one scan from the start up
// to the place), so a text of more than kLinkedTextLimit units is not linked: each look-up
// would hold the window. Neither does anything while the pane holds another text than the
// tree shows (after an edit, before the next Parse).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class QLabel;
class QModelIndex;

namespace quillmere::app {

class TViewerWindow;

class TTreeTextLink : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kLinkedTextLimit = 32 * 1024 * 1024;
  // How long the cursor rests before the tree follows it.
  static constexpr int kFollowDelayMs = 100;

  // The text the tree shows while the input pane holds it, else null.
  using TTreeText = std::function<const QString*()>;
  // Puts the breadcrumb above the window's tree.
  TTreeTextLink(TViewerWindow& window, TTreeText tree_text, QObject* parent);

  QLabel* Breadcrumb() const { return FBreadcrumb; }
  // Follows the pane's cursor now rather than after the delay (tests, and nothing else).
  void FollowCursorNow();

 private:
  void TreeItemChanged(const QModelIndex& item);
  void FollowCursor();
  void ShowPath(const QModelIndex& item);
  void ClearPath();
  void BreadcrumbLinkActivated(const QString& link);
  // The tree's text when it may be linked, else null.
  const QString* LinkedText() const;

  TViewerWindow& FWindow;
  TTreeText FTreeText;
  QLabel* FBreadcrumb;
  QTimer FFollowTimer;
  // The positions of the item the breadcrumb shows.
  std::vector<int> FShownPath;
  // Set while the link itself moves the pane's cursor or the tree's current item, so
  // that the other side does not follow back.
  bool FLinking = false;
};

}  // namespace quillmere::app
