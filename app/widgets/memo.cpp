#include "app/widgets/memo.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QSizeGrip>

#include "app/core/pane_text.h"

namespace quillmere::app {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setCornerWidget(new QSizeGrip(this));
  setTabChangesFocus(false);
  // Indented documents use TABs: show them four characters wide.
  setTabStopDistance(4 * QFontMetricsF(font()).horizontalAdvance(u' '));
}

QString TMemo::Text() const {
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

void TMemo::SetText(const QString& text) {
  setPlainText(NormalizePaneText(text));
}

void TMemo::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  selectAll();
}

}  // namespace quillmere::app
