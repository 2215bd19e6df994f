/*
 * Builds the fixed-size About window: three centred labels stacked in a column with stretches
 * between them, and the window centred on its screen's available area. The address label works as
 * a link: this window filters the label's events and turns a left-button release inside it into
 * Label3Click, which passes the label's text through OpenUrl to the replaceable opener.
 */
#include "app/widgets/about_window.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/about_settings.h"
#include "app/widgets/application.h"

namespace quillmere::app {

TForm2::TForm2(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      FUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(228, 102);

  Label2 = new QLabel(QStringLiteral("Quillmere"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignCenter);
  QFont name_font = Label2->font();
  name_font.setPointSize(20);
  Label2->setFont(name_font);

  Label1 = new QLabel(QString::fromUtf16(kVersionLine), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);

  Label3 = new QLabel(ProductUrlText(), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setAlignment(Qt::AlignCenter);
  // Plain text, so the address is shown as it stands and is the exact string later handed to
  // OpenUrl.
  Label3->setTextFormat(Qt::PlainText);
  Label3->setCursor(Qt::PointingHandCursor);
  QPalette link_palette = Label3->palette();
  link_palette.setColor(QPalette::WindowText, QColor(0x5B, 0x66, 0xFF, 0xFF));
  Label3->setPalette(link_palette);
  Label3->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 15, 0, 10);
  layout->setSpacing(0);
  layout->addWidget(Label2);
  layout->addStretch(1);
  layout->addWidget(Label1);
  layout->addStretch(1);
  layout->addWidget(Label3);

  // geometry() already has the fixed size here, so centring its rectangle centres the window; with
  // no screen the position is left to Qt.
  if (const QScreen* screen = this->screen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void TForm2::Label3Click() {
  OpenUrl(Label3->text());
}

void TForm2::OpenUrl(const QString& address) {
  const QUrl url = OpenableWebUrl(address);
  // An address that OpenableWebUrl turns into an invalid URL is dropped, and so is every address
  // while the opener is empty.
  if (!url.isValid() || !FUrlOpener) return;
  FUrlOpener(url);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && Label3->rect().contains(mouse->position().toPoint())) {
      RunHandler([this] { Label3Click(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quillmere::app
