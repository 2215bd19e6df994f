// A plain-text pane whose whole text is read and replaced (the input and output panes).
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace quillmere::app {

class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The whole text, lines joined with LF. Unlike toPlainText() it keeps no-break spaces.
  QString Text() const;
  // Replaces the whole text; CR LF and lone CR become LF and NUL characters are dropped.
  void SetText(const QString& text);

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace quillmere::app
