// The list of recently opened files, most recent first.
#pragma once

#include <QString>
#include <QStringList>

namespace quillmere::app {

class TRecentFiles {
 public:
  static constexpr int kMaxFiles = 10;

  TRecentFiles() = default;
  // A list as stored before; empty entries and repeats are dropped, the rest cut to
  // kMaxFiles.
  explicit TRecentFiles(const QStringList& files);

  // Puts `file_name` (made absolute and clean) first; an earlier entry for the same file
  // is removed and the oldest entry beyond kMaxFiles dropped.
  void Add(const QString& file_name);
  void Remove(const QString& file_name);
  void Clear() { FFiles.clear(); }
  const QStringList& Files() const noexcept { return FFiles; }

 private:
  QStringList FFiles;
};

// The text of a Recent Files entry: "&1 name  (folder)" for the first nine, "1&0 ..." for
// the tenth, so each has a keyboard accelerator; "&" in the file name is doubled.
QString RecentFileLabel(int position, const QString& file_name);

}  // namespace quillmere::app
