#include "app/widgets/memo.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSizeGrip>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/json_highlight.h"
#include "app/core/large_text.h"
#include "app/core/pane_text.h"
#include "app/widgets/json_highlighter.h"
#include "app/widgets/large_text_view.h"

namespace quillmere::app {

namespace {

// The editor of a pane of ordinary size: gaining the focus selects the whole text (unless
// the focus comes with a cursor placed on purpose); optionally numbers its lines in a
// gutter on the left (the layout of Qt's code editor example: the gutter is a child
// painted by the editor, beside a viewport shifted by the gutter's width).
class TMemoEdit final : public QPlainTextEdit {
 public:
  explicit TMemoEdit(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateGutterWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
      if (FGutter == nullptr) return;
      if (dy != 0) {
        FGutter->scroll(0, dy);
      } else {
        FGutter->update(0, rect.y(), FGutter->width(), rect.height());
      }
    });
  }

  void SetLineNumbers(bool on) {
    if (on == (FGutter != nullptr)) return;
    if (on) {
      FGutter = new TGutter(this);
      FGutter->setObjectName(QStringLiteral("LineNumbers"));
      FGutter->show();
    } else {
      delete FGutter;
      FGutter = nullptr;
    }
    UpdateGutterWidth();
  }
  QWidget* Gutter() const { return FGutter; }

  void PlaceCursor(qsizetype position) {
    QTextCursor cursor(document());
    cursor.setPosition(static_cast<int>(
        std::clamp<qsizetype>(position, 0, std::max(document()->characterCount() - 1, 0))));
    FKeepCursor = true;
    setFocus(Qt::OtherFocusReason);
    setTextCursor(cursor);
    QTextEdit::ExtraSelection mark;
    mark.cursor = cursor;
    mark.cursor.clearSelection();
    mark.format.setBackground(MarkedLineColour(SchemeOf(palette())));
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    setExtraSelections({mark});
    FMarkedLine = cursor.blockNumber();
    centerCursor();
    UpdateGutter();
  }
  void ClearMark() {
    if (FMarkedLine < 0) return;
    FMarkedLine = -1;
    setExtraSelections({});
    // The editor repaints its text; the line numbers beside it are the gutter's own.
    UpdateGutter();
  }
  // The marked line follows the edits made since (the selection's cursor moves with them).
  qsizetype MarkedLine() const {
    if (FMarkedLine < 0 || extraSelections().isEmpty()) return -1;
    return extraSelections().constFirst().cursor.blockNumber();
  }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusInEvent(event);
    if (FKeepCursor) {
      FKeepCursor = false;
      return;
    }
    selectAll();
  }
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    PlaceGutter();
  }

 private:
  class TGutter final : public QWidget {
   public:
    explicit TGutter(TMemoEdit* editor) : QWidget(editor), FEditor(editor) {}

   protected:
    void paintEvent(QPaintEvent* event) override { FEditor->PaintGutter(this, event->rect()); }

   private:
    TMemoEdit* FEditor;
  };

  int GutterWidth() const {
    if (FGutter == nullptr) return 0;
    const int digits = std::max<int>(3, static_cast<int>(QString::number(blockCount()).size()));
    return 10 + fontMetrics().horizontalAdvance(u'9') * digits;
  }
  void UpdateGutter() {
    if (FGutter != nullptr) FGutter->update();
  }
  void UpdateGutterWidth() {
    setViewportMargins(GutterWidth(), 0, 0, 0);
    PlaceGutter();
  }
  void PlaceGutter() {
    if (FGutter == nullptr) return;
    const QRect area = contentsRect();
    FGutter->setGeometry(area.left(), area.top(), GutterWidth(), area.height());
  }
  void PaintGutter(QWidget* gutter, const QRect& dirty) {
    QPainter painter(gutter);
    painter.fillRect(dirty, palette().color(QPalette::AlternateBase));
    painter.setFont(font());
    const int marked = static_cast<int>(MarkedLine());
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= dirty.bottom()) {
      const qreal height = blockBoundingRect(block).height();
      if (block.isVisible() && top + height >= dirty.top()) {
        if (block.blockNumber() == marked) {
          painter.fillRect(QRectF(0, top, gutter->width(), height),
                           MarkedLineColour(SchemeOf(palette())));
        }
        painter.setPen(palette().color(block.blockNumber() == marked ? QPalette::Text
                                                                     : QPalette::PlaceholderText));
        painter.drawText(QRectF(0, top, gutter->width() - 5, fontMetrics().height()),
                         Qt::AlignRight, QString::number(block.blockNumber() + 1));
      }
      top += height;
      block = block.next();
    }
  }

  QWidget* FGutter = nullptr;
  bool FKeepCursor = false;
  int FMarkedLine = -1;
};

TMemoEdit* EditOf(QPlainTextEdit* editor) {
  return static_cast<TMemoEdit*>(editor);
}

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
  FEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
  FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FEditor->setCornerWidget(new QSizeGrip(FEditor));
  // Tab moves the focus on: typed into the pane, it would replace the text that gaining the
  // focus selects.
  FEditor->setTabChangesFocus(true);
  layout->addWidget(FEditor, 1);
  setFocusProxy(FEditor);

  FHighlighter = new TJsonHighlighter(this);
  FHighlighter->setDocument(FEditor->document());
  ApplyDesktopFont();
  ApplyDesktopColours();
  // Typing past the limit switches colouring off, and back on below it.
  connect(FEditor->document(), &QTextDocument::contentsChanged, this, &TMemo::UpdateHighlighting);
  connect(FEditor->document(), &QTextDocument::modificationChanged, this,
          &TMemo::ModificationChanged);
  connect(FEditor->document(), &QTextDocument::contentsChanged, this, [this] {
    // Setting a text passes through the editor; it reports once it is in place.
    if (!FSettingText) emit TextMayHaveChanged();
  });
  connect(FEditor, &QPlainTextEdit::cursorPositionChanged, this, &TMemo::CursorMoved);
}

QString TMemo::Text() const {
  if (FLarge) return FLargeView->Text();
  QString text = FEditor->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

void TMemo::SetText(const QString& text) {
  SetPreparedText(PreparePaneText(text));
}

void TMemo::SetPreparedText(TPreparedPaneText prepared) {
  ClearMark();
  const QScopedValueRollback<bool> setting(FSettingText, true);
  const bool large = prepared.Large;
  if (large) {
    if (FLargeView == nullptr) {
      FLargeView = new TLargeTextView(this);
      connect(FLargeView, &TLargeTextView::CursorMoved, this, &TMemo::CursorMoved);
      FLargeView->setCornerWidget(new QSizeGrip(FLargeView));
      FLargeView->SetLineNumbers(FLineNumbers);
      FLargeView->setFont(FEditor->font());
      FLargeView->setAccessibleName(accessibleName());
      layout()->addWidget(FLargeView);
      static_cast<QVBoxLayout*>(layout())->setStretchFactor(FLargeView, 1);
    }
    // The editor lets go of its old text, which may be large too.
    FEditor->clear();
    FLargeView->SetText(std::move(prepared.Text), std::move(prepared.Index));
  } else {
    if (FLargeView != nullptr) FLargeView->SetText(QString());
    DetachHighlightingFor(prepared.Text);
    FEditor->setPlainText(prepared.Text);
    UpdateHighlighting();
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
  ReportColouring();
  emit TextMayHaveChanged();
}

void TMemo::ReplaceText(const QString& text) {
  ReplacePreparedText(PreparePaneText(text));
}

void TMemo::ReplacePreparedText(TPreparedPaneText prepared) {
  if (FLarge || prepared.Large) {
    SetPreparedText(std::move(prepared));
    SetModified(true);
    return;
  }
  ClearMark();
  // The same text again (Format of a formatted text) is no edit.
  if (prepared.Text == Text()) return;
  DetachHighlightingFor(prepared.Text);
  QTextCursor cursor(FEditor->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  cursor.insertText(prepared.Text);
  cursor.endEditBlock();
  // As after SetText: the cursor at the start, the start in view.
  FEditor->moveCursor(QTextCursor::Start);
  FEditor->ensureCursorVisible();
  UpdateHighlighting();
}

bool TMemo::IsModified() const {
  return FEditor->document()->isModified();
}

void TMemo::SetModified(bool modified) {
  FEditor->document()->setModified(modified);
}

void TMemo::DetachHighlightingFor(const QString& text) {
  // A text not to colour (too long, or not JSON) is set with the colouring detached, so
  // that it is not coloured once in passing; a short one is coloured as it is set.
  if (FColouring && text.size() <= kHighlightChars) return;
  FUpdatingHighlighting = true;
  FHighlighter->setDocument(nullptr);
  FUpdatingHighlighting = false;
}

void TMemo::ReportColouring() {
  const bool off = IsColouringOffForSize();
  if (off == FColouringOffForSize) return;
  FColouringOffForSize = off;
  emit ColouringOffForSizeChanged(off);
}

bool TMemo::IsHighlighting() const {
  return !FLarge && FHighlighter->document() != nullptr;
}

void TMemo::UpdateHighlighting() {
  // Attaching and detaching the highlighter changes the document's formats, which reports
  // a change of contents again.
  if (FUpdatingHighlighting) return;
  FUpdatingHighlighting = true;
  // characterCount counts a final paragraph separator as well.
  const bool wanted = FColouring && FEditor->document()->characterCount() - 1 <= kHighlightChars;
  const bool attached = FHighlighter->document() != nullptr;
  if (wanted && !attached) FHighlighter->setDocument(FEditor->document());
  if (!wanted && attached) FHighlighter->setDocument(nullptr);
  ReportColouring();
  FUpdatingHighlighting = false;
}

void TMemo::SetColouring(bool on) {
  if (on == FColouring) return;
  FColouring = on;
  UpdateHighlighting();
}

void TMemo::SetLineNumbers(bool on) {
  FLineNumbers = on;
  EditOf(FEditor)->SetLineNumbers(on);
  if (FLargeView != nullptr) FLargeView->SetLineNumbers(on);
}

void TMemo::MarkPosition(qsizetype position) {
  if (FLarge) {
    FLargeView->setFocus(Qt::OtherFocusReason);
    FLargeView->MarkPosition(position);
  } else {
    EditOf(FEditor)->PlaceCursor(position);
  }
}

void TMemo::ClearMark() {
  EditOf(FEditor)->ClearMark();
  if (FLargeView != nullptr) FLargeView->ClearMark();
}

qsizetype TMemo::MarkedLine() const {
  return FLarge ? FLargeView->MarkedLine() : EditOf(FEditor)->MarkedLine();
}

qsizetype TMemo::CursorPosition() const {
  return FLarge ? FLargeView->CursorPosition() : FEditor->textCursor().position();
}

void TMemo::SelectRange(qsizetype start, qsizetype end) {
  if (FLarge) return FLargeView->SelectRange(end, start);
  QTextCursor cursor(FEditor->document());
  const auto last = static_cast<qsizetype>(FEditor->document()->characterCount() - 1);
  cursor.setPosition(static_cast<int>(std::clamp<qsizetype>(end, 0, last)));
  cursor.setPosition(static_cast<int>(std::clamp<qsizetype>(start, 0, last)),
                     QTextCursor::KeepAnchor);
  FEditor->setTextCursor(cursor);
  FEditor->ensureCursorVisible();
}

void TMemo::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) ApplyDesktopFont();
  if (event->type() == QEvent::PaletteChange) ApplyDesktopColours();
}

void TMemo::ApplyDesktopFont() {
  QFont pane_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFont own = font();
  if (own.pointSizeF() > 0) {
    pane_font.setPointSizeF(own.pointSizeF());
  } else if (own.pixelSize() > 0) {
    pane_font.setPixelSize(own.pixelSize());
  }
  FEditor->setFont(pane_font);
  // Indented documents use TABs: show them four characters wide.
  FEditor->setTabStopDistance(kAnyTabColumns * QFontMetricsF(pane_font).horizontalAdvance(u' '));
  if (FLargeView != nullptr) FLargeView->setFont(pane_font);
}

void TMemo::ApplyDesktopColours() {
  FHighlighter->SetScheme(SchemeOf(palette()));
}

}  // namespace quillmere::app
