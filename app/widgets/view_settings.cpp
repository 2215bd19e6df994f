/*
 * Keeps the file dialogs' last folder and resets remembered settings, each call through a default
 * QSettings.
 */
#include "app/widgets/view_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace quillmere::app {

QString LastDialogFolder() {
  return QSettings().value(kDialogFolderKey).toString();
}

void RememberDialogFolder(const QString& file_name) {
  if (file_name.isEmpty()) return;
  QSettings().setValue(kDialogFolderKey, QFileInfo(file_name).absolutePath());
}

void ClearRememberedSettings() {
  QSettings settings;
  // Read before clear(), so the recent files survive the reset.
  const QVariant kept = settings.value(kRecentFilesKey);
  settings.clear();
  if (kept.isValid()) settings.setValue(kRecentFilesKey, kept);
}

}  // namespace quillmere::app
