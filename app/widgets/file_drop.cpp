#include "app/widgets/file_drop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace quillmere::app {

TFileDrop::TFileDrop(QWidget* window, TFileHandler handler)
    : QObject(window), FWindow(window), FHandler(std::move(handler)) {
  // A drag is delivered only to widgets that accept drops; the window does, so a drop over
  // the tree or the buttons reaches it.
  window->setAcceptDrops(true);
  qApp->installEventFilter(this);
}

TFileDrop::~TFileDrop() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

QString TFileDrop::DroppedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != FWindow) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  const QString file_name = DroppedFile(drop->mimeData());
  if (file_name.isEmpty()) return false;
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) FHandler(file_name);
  return true;
}

}  // namespace quillmere::app
