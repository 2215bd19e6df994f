/*
 * Builds the find bar: a text box with previous, next and close buttons, five option boxes
 * remembered in QSettings, and a count label. Any change to the text or an option calls Restart,
 * which starts the TTreeFinder on the model's current document root with the options read from the
 * widgets. Match and finish signals from the finder refresh the count. Step walks the matches that
 * have arrived so far and reveals each one in the tree. Model resets stop the finder before the
 * document changes and restart it afterwards if the bar is shown.
 */
#include "app/widgets/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include "app/core/json_tree_model.h"
#include "app/core/tree_finder.h"
#include "app/core/tree_search.h"
#include "app/widgets/view_settings.h"

namespace quillmere::app {

namespace {

// The dynamic property on each option box that holds its default state for ResetOptions.
const char* const kDefaultProperty = "defaultChecked";

// A search option, checked as it was left last time (else `checked`, its default, which
// it keeps as a property for ResetOptions), remembered as it changes.
QCheckBox* OptionBox(const QString& text, const char* name, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QLatin1String(name));
  box->setProperty(kDefaultProperty, checked);
  const QString key = kFindOptionPrefix + box->objectName();
  // The saved value wins, keyed by the prefix plus the object name; the default applies only when
  // no value has been saved. The box is set before the connect below, so restoring writes nothing
  // back.
  box->setChecked(QSettings().value(key, checked).toBool());
  QObject::connect(box, &QCheckBox::toggled, box,
                   [key](bool on) { QSettings().setValue(key, on); });
  // A click does not take focus away from the text box; Tab still reaches the option.
  box->setFocusPolicy(Qt::TabFocus);
  return box;
}

QToolButton* BarButton(const QString& text, const char* name, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(text);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

void RevealTreeItem(QTreeView* tree, const QModelIndex& item) {
  if (!item.isValid()) return;
  // Every ancestor is expanded, nearest first, so the item is visible before scrollTo.
  for (QModelIndex parent = item.parent(); parent.isValid(); parent = parent.parent()) {
    tree->expand(parent);
  }
  tree->setCurrentIndex(item);
  tree->scrollTo(item);
}

TFindBar::TFindBar(QTreeView* tree, TJsonTreeModel* model, QWidget* parent)
    : QWidget(parent), FTree(tree), FModel(model), FFinder(new TTreeFinder(this)) {
  setObjectName(QStringLiteral("FindBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(4);

  FindEdit = new QLineEdit(this);
  FindEdit->setObjectName(QStringLiteral("FindEdit"));
  FindEdit->setPlaceholderText(QStringLiteral("Find in keys, values, paths"));
  FindEdit->setClearButtonEnabled(true);
  // The filter gives Return and Escape their meaning in the text box.
  FindEdit->installEventFilter(this);
  PreviousButton = BarButton(QStringLiteral("\u25B2"), "FindPrevious",
                             QStringLiteral("Previous match (Shift+F3)"), this);
  NextButton =
      BarButton(QStringLiteral("\u25BC"), "FindNext", QStringLiteral("Next match (F3)"), this);
  CountLabel = new QLabel(this);
  CountLabel->setObjectName(QStringLiteral("FindCount"));
  CountLabel->setMinimumWidth(90);
  CloseButton =
      BarButton(QStringLiteral("\u2715"), "FindClose", QStringLiteral("Close (Esc)"), this);

  RegexBox = OptionBox(QStringLiteral(".*"), "FindRegex", false, this);
  RegexBox->setToolTip(QStringLiteral("Regular expression"));
  CaseBox = OptionBox(QStringLiteral("Aa"), "FindCase", false, this);
  CaseBox->setToolTip(QStringLiteral("Case sensitive"));
  KeysBox = OptionBox(QStringLiteral("Keys"), "FindKeys", true, this);
  ValuesBox = OptionBox(QStringLiteral("Values"), "FindValues", true, this);
  PathsBox = OptionBox(QStringLiteral("Paths"), "FindPaths", false, this);

  // Two rows: the text with its buttons, then the options, so the bar fits a narrow tree.
  auto* rows = new QVBoxLayout();
  rows->setSpacing(2);
  auto* top = new QHBoxLayout();
  top->addWidget(FindEdit, 1);
  top->addWidget(PreviousButton);
  top->addWidget(NextButton);
  top->addWidget(CloseButton);
  auto* bottom = new QHBoxLayout();
  for (QWidget* option : {static_cast<QWidget*>(RegexBox), static_cast<QWidget*>(CaseBox),
                          static_cast<QWidget*>(KeysBox), static_cast<QWidget*>(ValuesBox),
                          static_cast<QWidget*>(PathsBox)}) {
    bottom->addWidget(option);
  }
  bottom->addStretch(1);
  bottom->addWidget(CountLabel);
  rows->addLayout(top);
  rows->addLayout(bottom);
  layout->addLayout(rows);

  connect(FindEdit, &QLineEdit::textChanged, this, &TFindBar::Restart);
  for (QCheckBox* box : {RegexBox, CaseBox, KeysBox, ValuesBox, PathsBox}) {
    connect(box, &QCheckBox::toggled, this, &TFindBar::Restart);
  }
  connect(PreviousButton, &QToolButton::clicked, this, &TFindBar::FindPrevious);
  connect(NextButton, &QToolButton::clicked, this, &TFindBar::FindNext);
  connect(CloseButton, &QToolButton::clicked, this, &TFindBar::Close);
  connect(FFinder, &TTreeFinder::MatchesAdded, this, &TFindBar::UpdateCount);
  connect(FFinder, &TTreeFinder::Finished, this, &TFindBar::UpdateCount);
  // The shown document may be released right after the reset begins: stop reading it.
  connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    FFinder->Clear();
    FCurrent = -1;
  });
  // A hidden bar does not search; Open restarts it when it is next shown.
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
    if (isVisible()) Restart();
  });
  hide();
}

void TFindBar::ResetOptions() {
  for (QCheckBox* box : {RegexBox, CaseBox, KeysBox, ValuesBox, PathsBox}) {
    box->setChecked(box->property(kDefaultProperty).toBool());
  }
}

TFindBar::~TFindBar() {
  // The worker is cancelled before the finder, a child of this bar, is deleted with it.
  FFinder->Cancel();
}

TSearchOptions TFindBar::Options() const {
  TSearchOptions options;
  options.Text = FindEdit->text();
  options.RegularExpression = RegexBox->isChecked();
  options.CaseSensitive = CaseBox->isChecked();
  options.Keys = KeysBox->isChecked();
  options.Values = ValuesBox->isChecked();
  options.Paths = PathsBox->isChecked();
  return options;
}

void TFindBar::Open() {
  // Only a hidden bar restarts; opening one already shown keeps its matches and current match.
  const bool was_hidden = isHidden();
  show();
  FindEdit->setFocus(Qt::ShortcutFocusReason);
  FindEdit->selectAll();
  if (was_hidden) Restart();
}

void TFindBar::Close() {
  FFinder->Clear();
  FCurrent = -1;
  hide();
  FTree->setFocus(Qt::OtherFocusReason);
}

void TFindBar::Restart() {
  FCurrent = -1;
  // Restart always searches the document the model shows now, and the current match starts over.
  FFinder->Start(FModel->DocumentRoot(), Options());
  UpdateCount();
}

void TFindBar::FindNext() {
  Step(1);
}

void TFindBar::FindPrevious() {
  Step(-1);
}

void TFindBar::Step(int direction) {
  // The size counts only the matches that have arrived so far, and it can grow while the search
  // runs.
  const auto size = static_cast<std::ptrdiff_t>(FFinder->Matches().Size());
  if (size == 0) return;
  if (FCurrent < 0) {
    FCurrent = direction > 0 ? 0 : size - 1;
  } else {
    // Adding size keeps the value non-negative before the modulo. Example: size 4, FCurrent 0,
    // direction -1 gives (0 - 1 + 4) % 4 = 3.
    FCurrent = (FCurrent + direction + size) % size;
  }
  RevealTreeItem(FTree,
                 FModel->IndexAt(FFinder->Matches().RowVector(static_cast<std::size_t>(FCurrent))));
  UpdateCount();
}

void TFindBar::UpdateCount() {
  QString text;
  // A regex error takes precedence over the count, and empty search text leaves the label blank.
  if (!FFinder->ErrorString().isEmpty()) {
    text = QStringLiteral("Invalid regular expression: %1").arg(FFinder->ErrorString());
  } else if (!FindEdit->text().isEmpty()) {
    const std::uint64_t count = FFinder->Count();
    if (count == 0) {
      text =
          FFinder->IsRunning() ? QStringLiteral("Searching\u2026") : QStringLiteral("No matches");
    } else {
      text = count == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(count);
      // Example: with FCurrent 2 and five matches the label reads "3 of 5 matches"; a trailing
      // ellipsis is added while the search still runs.
      if (FCurrent >= 0) text = QStringLiteral("%1 of %2").arg(FCurrent + 1).arg(text);
      if (FFinder->IsRunning()) text += QStringLiteral("\u2026");
    }
  }
  CountLabel->setText(text);
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FindEdit && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Shift+Return steps backward. Returning true keeps the key from reaching the line edit.
      Step(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      Close();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quillmere::app
