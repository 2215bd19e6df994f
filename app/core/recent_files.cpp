/*
 * Keeps the recent-file list as absolute, cleaned paths, newest first and capped at kMaxFiles, and
 * builds each menu entry's label with its keyboard accelerator.
 */
#include "app/core/recent_files.h"

#include <QDir>
#include <QFileInfo>

namespace quillmere::app {

namespace {

QString Normalised(const QString& file_name) {
  return QDir::cleanPath(QFileInfo(file_name).absoluteFilePath());
}

}  // namespace

TRecentFiles::TRecentFiles(const QStringList& files) {
  // Going from the last stored entry back, each Add puts it first, so the stored order comes out
  // unchanged.
  for (auto it = files.crbegin(); it != files.crend(); ++it) {
    if (!it->isEmpty()) Add(*it);
  }
}

void TRecentFiles::Add(const QString& file_name) {
  const QString name = Normalised(file_name);
  // Comparing normalised names keeps one entry per file when it is written in two ways.
  FFiles.removeAll(name);
  FFiles.prepend(name);
  while (FFiles.size() > kMaxFiles) FFiles.removeLast();
}

void TRecentFiles::Remove(const QString& file_name) {
  FFiles.removeAll(Normalised(file_name));
}

QString RecentFileLabel(int position, const QString& file_name) {
  const QFileInfo info(file_name);
  QString name = info.fileName();
  // Doubling keeps a literal & from being read as an accelerator marker.
  name.replace(u'&', QStringLiteral("&&"));
  QString folder = QDir::toNativeSeparators(info.absolutePath());
  folder.replace(u'&', QStringLiteral("&&"));
  // Position 3 gives "&3"; position 10 gives "1&0", so the accelerator falls on its last digit.
  const QString number = position < 10
                             ? QStringLiteral("&%1").arg(position)
                             : QStringLiteral("%1&%2").arg(position / 10).arg(position % 10);
  return QStringLiteral("%1 %2  (%3)").arg(number, name, folder);
}

}  // namespace quillmere::app
