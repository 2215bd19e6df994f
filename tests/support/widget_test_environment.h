// The surroundings of a widget test run: a screen of a known size on the offscreen
// platform, and settings kept in a folder of the run.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

namespace quillmere::testing {

// Made before the application object. When the tests run on the offscreen platform
// (QT_QPA_PLATFORM=offscreen, as ctest runs them), gives it one screen of `size` device
// pixels, `scale` the factor of QT_SCALE_FACTOR (logical pixels are device pixels / scale).
// The offscreen platform's own screen is 800 x 800, smaller than the main window; a real
// display is left as it is.
class TOffscreenScreen {
 public:
  explicit TOffscreenScreen(QSize size, double scale = 1) {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" || !FDir.isValid()) return;
    const QString config = FDir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QStringLiteral("{\"screens\": [{\"name\": \"Test\", \"x\": 0, \"y\": 0, "
                              "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                   .arg(size.width())
                   .arg(size.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    if (scale != 1) qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
  }

 private:
  QTemporaryDir FDir;
};

// Made after the application object: QSettings() of this process reads and writes a file
// in a temporary folder, named after `application`, instead of the user's settings.
class TTemporarySettings {
 public:
  explicit TTemporarySettings(const QString& application) {
    QCoreApplication::setOrganizationName(QStringLiteral("QuillmereTest"));
    QCoreApplication::setApplicationName(application);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.path());
  }

 private:
  QTemporaryDir FDir;
};

}  // namespace quillmere::testing
