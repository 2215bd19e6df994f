// What the viewer remembers between runs besides the window's size and splitters
// (TForm1) and the recent files (TViewerActions): the folder of the file dialogs, the
// find bar's options and Show Only Matches. All live in QSettings (on Linux
// ~/.config/Quillmere/Quillmere.conf); View > Reset Settings clears them.
#pragma once

#include <QString>

namespace quillmere::app {

inline const QString kRecentFilesKey = QStringLiteral("RecentFiles");
inline const QString kDialogFolderKey = QStringLiteral("Dialogs/LastFolder");
inline const QString kOnlyMatchesKey = QStringLiteral("View/OnlyMatches");
// The find bar's options: kFindOptionPrefix + the check box's object name.
inline const QString kFindOptionPrefix = QStringLiteral("Find/");

// The folder the file dialogs open in: the one of the file chosen last in any of them
// (Open, Import, Save As, Import and Export BSON, Compare With); empty before the first.
QString LastDialogFolder();
// Remembers the folder of `file_name`, a file just chosen in a file dialog.
void RememberDialogFolder(const QString& file_name);

// Removes every remembered setting except the recent files (a history, which File >
// Open Recent > Clear Recent Files empties).
void ClearRememberedSettings();

}  // namespace quillmere::app
