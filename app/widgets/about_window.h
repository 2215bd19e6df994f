// The About window: the product name, the version line and the web address as a link.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QUrl;

namespace quillmere::app {

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  // Created hidden; `owner` is the main window, which it stays beside.
  explicit TForm2(QWidget* owner = nullptr);

  // Opens a web address; the default hands it to QDesktopServices. Tests record it.
  using TUrlOpener = std::function<void(const QUrl& url)>;
  void SetUrlOpener(TUrlOpener opener) { FUrlOpener = std::move(opener); }

  // Opens `address` with the desktop's default browser when it is an http or https
  // address; anything else is ignored. Failures are not reported.
  void OpenUrl(const QString& address);

  void Label3Click();

  QLabel* Label1;  // version line
  QLabel* Label2;  // product name
  QLabel* Label3;  // web address

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TUrlOpener FUrlOpener;
};

}  // namespace quillmere::app
