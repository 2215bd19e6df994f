// Files dropped onto a window: the first local file of a drop is handed to a callback.
//
// Drops anywhere in the window count, also over the panes, which would otherwise take a
// dropped file's name as text; drops of plain text still reach the panes. The filter
// watches the application's events (it sees a drag before the widget under the cursor does)
// and acts only on drags over its window.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace quillmere::app {

class TFileDrop : public QObject {
  Q_OBJECT

 public:
  using TFileHandler = std::function<void(const QString& file_name)>;

  // Accepts drops on `window` (and everything in it) from now on; `window` owns the filter.
  TFileDrop(QWidget* window, TFileHandler handler);
  ~TFileDrop() override;

  // The first local file named by `mime`, or "" when it names none.
  static QString DroppedFile(const QMimeData* mime);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* FWindow;
  TFileHandler FHandler;
};

}  // namespace quillmere::app
