#include "app/widgets/memo.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QSizeGrip>
#include <QVBoxLayout>

#include "app/core/large_text.h"
#include "app/core/pane_text.h"
#include "app/widgets/large_text_view.h"

namespace quillmere::app {

namespace {

// The editor of a pane of ordinary size: gaining the focus selects the whole text.
class TMemoEdit final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusInEvent(event);
    selectAll();
  }
};

}  // namespace

TMemo::TMemo(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  FBanner = new QLabel(tr("Large text: editing is off"), this);
  FBanner->setObjectName(QStringLiteral("LargeTextBanner"));
  FBanner->setContentsMargins(4, 2, 4, 2);
  FBanner->setAutoFillBackground(true);
  FBanner->setBackgroundRole(QPalette::ToolTipBase);
  FBanner->setForegroundRole(QPalette::ToolTipText);
  FBanner->hide();
  layout->addWidget(FBanner);

  FEditor = new TMemoEdit(this);
  FEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
  FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FEditor->setCornerWidget(new QSizeGrip(FEditor));
  FEditor->setTabChangesFocus(false);
  // Indented documents use TABs: show them four characters wide.
  FEditor->setTabStopDistance(kAnyTabColumns *
                              QFontMetricsF(FEditor->font()).horizontalAdvance(u' '));
  layout->addWidget(FEditor, 1);
  setFocusProxy(FEditor);
}

QString TMemo::Text() const {
  if (FLarge) return FLargeView->Text();
  QString text = FEditor->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

void TMemo::SetText(const QString& text) {
  const QString normalized = NormalizePaneText(text);
  const bool large = IsLargePaneText(normalized);
  if (large) {
    if (FLargeView == nullptr) {
      FLargeView = new TLargeTextView(this);
      FLargeView->setCornerWidget(new QSizeGrip(FLargeView));
      layout()->addWidget(FLargeView);
      static_cast<QVBoxLayout*>(layout())->setStretchFactor(FLargeView, 1);
    }
    // The editor lets go of its old text, which may be large too.
    FEditor->clear();
    FLargeView->SetText(normalized);
  } else {
    if (FLargeView != nullptr) FLargeView->SetText(QString());
    FEditor->setPlainText(normalized);
  }
  if (large != FLarge) {
    const bool had_focus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    FLarge = large;
    FEditor->setVisible(!large);
    FLargeView->setVisible(large);
    FBanner->setVisible(large);
    setFocusProxy(large ? static_cast<QWidget*>(FLargeView) : FEditor);
    if (had_focus) focusProxy()->setFocus();
  }
}

}  // namespace quillmere::app
