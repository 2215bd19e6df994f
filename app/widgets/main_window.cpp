#include "app/widgets/main_window.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/background_work.h"
#include "app/core/format_actions.h"
#include "app/core/import_file.h"
#include "app/core/json_highlight.h"
#include "app/core/json_lines.h"
#include "app/core/json_tree_model.h"
#include "app/core/path_box_query.h"
#include "app/core/path_query.h"
#include "app/core/prepared_text.h"
#include "app/core/tree_size.h"
#include "app/core/viewer_document.h"
#include "app/core/window_placement.h"
#include "app/widgets/about_window.h"
#include "app/widgets/anchored_panel.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/busy_panel.h"
#include "app/widgets/json_tree_delegate.h"
#include "app/widgets/memo.h"
#include "app/widgets/path_box_results.h"
#include "app/widgets/tree_text_link.h"
#include "app/widgets/view_settings.h"
#include "app/widgets/viewer_actions.h"
#include "app/widgets/window_access.h"
#include "model/json_reader.h"

namespace quillmere::app {

namespace {

constexpr int kClientWidth = 841;
constexpr int kClientHeight = 635;
constexpr int kSplitterMinimum = 20;

// What the window remembers between runs.
const QString kWindowSizeKey = QStringLiteral("Window/Size");
const QString kSplitter1Key = QStringLiteral("Window/Splitter1");
const QString kSplitter2Key = QStringLiteral("Window/Splitter2");

const char16_t* const kInitialMemo1Text =
    u"{\n"
    u"    \"foo\": \"bar\",\n"
    u"    \"bar\": {\n"
    u"        \"key\": \"value\"\n"
    u"    },\n"
    u"    \"array\": [10, 20, {\n"
    u"        \"key1\": \"value1\",\n"
    u"        \"subarray\": [100, 200],\n"
    u"        \"key2\": \"value2\"         \n"
    u"    }]\n"
    u"}";

QWidget* NamedPanel(const char* name, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QLatin1String(name));
  return panel;
}

QVBoxLayout* StackLayout(QWidget* panel) {
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

QPushButton* NamedButton(const char* name, const QString& text, TAnchoredPanel* panel, QRect rect,
                         unsigned anchors = akLeft | akTop) {
  auto* button = new QPushButton(text, panel);
  button->setObjectName(QLatin1String(name));
  panel->Place(button, rect, anchors);
  return button;
}

QSplitter* NamedSplitter(const char* name, Qt::Orientation orientation, QWidget* parent) {
  auto* splitter = new QSplitter(orientation, parent);
  splitter->setObjectName(QLatin1String(name));
  splitter->setHandleWidth(5);
  splitter->setChildrenCollapsible(false);
  splitter->setOpaqueResize(true);
  return splitter;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), FDocument(std::make_unique<TViewerDocument>()) {
  setObjectName(QStringLiteral("Form1"));
  BuildLayout();
  BuildMenu();
  BuildStatusBar();
  BuildEditActions();
  SetCurrentFile(QString());
  FFileChooser = [this] { return RunOpenDialog(); };
  FExpandConfirm = [this] { return AskExpandAll(); };

  FForm2 = new TForm2(this);
  FActions = new TViewerActions(*this);
  connect(this, &TForm1::FileImported, FActions, &TViewerActions::RememberFile);
  // The tree and Memo1 follow each other while the tree shows Memo1's text.
  new TTreeTextLink(
      *this,
      [this]() -> const QString* { return FTreeStale || !FTreeText ? nullptr : &*FTreeText; },
      this);
  SetUpKeyboardAccess(*this);
  PlaceOnScreen();
}

TForm1::~TForm1() {
  // The find bar's search thread reads the document, which goes before the child widgets.
  FActions->StopSearch();
  // Work still running reads the document or the panes' texts: stop it before they go.
  StopBackgroundWork();
}

void TForm1::PlaceOnScreen() {
  // The client area (below the menu bar) is 841 x 635 unless the window was left at another
  // size last time; centred on the screen, and no larger than its free area.
  centralWidget()->resize(kClientWidth, kClientHeight);
  QSize wanted = DesignedSize();
  const QSettings settings;
  const QSize saved = settings.value(kWindowSizeKey).toSize();
  if (saved.isValid()) wanted = saved;
  FSavedSplitters = {settings.value(kSplitter1Key).toByteArray(),
                     settings.value(kSplitter2Key).toByteArray()};
  // The platform window, made now, knows its frame if the platform draws one itself; a
  // window manager's frame is known only once it has taken the window.
  create();
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  const QScreen* screen = this->screen();
  const QRect available =
      screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), wanted);
  const QRect placed = PlaceWindow(wanted, minimumSizeHint(), available, frame);
  resize(placed.size());
  // move() places the frame.
  move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

QSize TForm1::DesignedSize() const {
  return {kClientWidth,
          kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height()};
}

void TForm1::RestoreDefaultLayout() {
  if (isMaximized() || isFullScreen()) showNormal();
  FSavedSplitters.reset();
  const QScreen* screen = this->screen();
  const QSize wanted = DesignedSize();
  const QRect available =
      screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), wanted);
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  resize(PlaceWindow(wanted, minimumSizeHint(), available, frame).size());
  // The size may be the same, which moves no splitter: apply the rule all the same.
  Panel_mainResize();
}

void TForm1::closeEvent(QCloseEvent* event) {
  QSettings settings;
  settings.setValue(kWindowSizeKey,
                    isMaximized() || isFullScreen() ? normalGeometry().size() : size());
  settings.setValue(kSplitter1Key, Splitter1->saveState());
  settings.setValue(kSplitter2Key, Splitter2->saveState());
  QMainWindow::closeEvent(event);
}

void TForm1::BuildLayout() {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  QVBoxLayout* client_layout = StackLayout(client);

  // The button row.
  auto* panel_top = new TAnchoredPanel(QSize(kClientWidth, 41), client);
  panel_top->setObjectName(QStringLiteral("Panel_top"));
  panel_top->setFixedHeight(41);
  Button5 = NamedButton("Button5", QStringLiteral("Import"), panel_top, {8, 8, 57, 22});
  Button_format =
      NamedButton("Button_format", QStringLiteral("Format"), panel_top, {73, 8, 64, 22});
  Button_minify =
      NamedButton("Button_minify", QStringLiteral("Minify"), panel_top, {145, 8, 64, 22});
  Button6 = NamedButton("Button6", QStringLiteral("Clear"), panel_top, {216, 8, 57, 22});
  Button2 = NamedButton("Button2", QStringLiteral("Parse"), panel_top, {289, 8, 64, 22});
  Button3 = NamedButton("Button3", QStringLiteral("Expand"), panel_top, {656, 8, 80, 22},
                        akTop | akRight);
  Button4 = NamedButton("Button4", QStringLiteral("Collapse"), panel_top, {752, 8, 80, 22},
                        akTop | akRight);
  client_layout->addWidget(panel_top);

  // The central area: input pane | splitter | tree over path row and output pane.
  Panel_main = NamedPanel("Panel_main", client);
  Panel_main->installEventFilter(this);
  client_layout->addWidget(Panel_main, 1);
  // Panel_main and Panel_right place their splitters themselves (eventFilter), so that the
  // resize rule sees the splitters at their new size and nothing redistributes it after.
  Splitter1 = NamedSplitter("Splitter1", Qt::Horizontal, Panel_main);

  Panel_left = NamedPanel("Panel_left", Splitter1);
  QVBoxLayout* left_layout = StackLayout(Panel_left);
  QWidget* panel_left_top = NamedPanel("Panel_left_top", Panel_left);
  panel_left_top->setFixedHeight(0);
  left_layout->addWidget(panel_left_top);
  FNoticeLabel = new QLabel(Panel_left);
  FNoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
  FNoticeLabel->setWordWrap(true);
  FNoticeLabel->setContentsMargins(4, 2, 4, 2);
  FNoticeLabel->setAutoFillBackground(true);
  FNoticeLabel->setBackgroundRole(QPalette::ToolTipBase);
  FNoticeLabel->setForegroundRole(QPalette::ToolTipText);
  FNoticeLabel->setTextFormat(Qt::PlainText);
  FNoticeLabel->hide();
  left_layout->addWidget(FNoticeLabel);
  Memo1 = new TMemo(Panel_left);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->SetText(QString::fromUtf16(kInitialMemo1Text));
  left_layout->addWidget(Memo1, 1);

  Panel_right = NamedPanel("Panel_right", Splitter1);
  Panel_right->installEventFilter(this);
  Splitter2 = NamedSplitter("Splitter2", Qt::Vertical, Panel_right);

  Panel_right_top = NamedPanel("Panel_right_top", Splitter2);
  QVBoxLayout* right_top_layout = StackLayout(Panel_right_top);
  QWidget* panel_right_top_1 = NamedPanel("Panel_right_top_1", Panel_right_top);
  panel_right_top_1->setFixedHeight(0);
  right_top_layout->addWidget(panel_right_top_1);
  TreeViewJson = new QTreeView(Panel_right_top);
  TreeViewJson->setObjectName(QStringLiteral("TreeViewJson"));
  TreeViewJson->setHeaderHidden(true);
  TreeViewJson->setUniformRowHeights(true);
  // A long string shows its start and its end (ValueSummary cuts it so too).
  TreeViewJson->setTextElideMode(Qt::ElideMiddle);
  TreeViewJson->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTreeModel = new TJsonTreeModel(TreeViewJson);
  TreeViewJson->setModel(FTreeModel);
  TreeViewJson->setItemDelegate(new TJsonTreeDelegate(TreeViewJson));
  right_top_layout->addWidget(TreeViewJson, 1);

  QWidget* panel_right_bottom = NamedPanel("Panel_right_bottom", Splitter2);
  QVBoxLayout* right_bottom_layout = StackLayout(panel_right_bottom);
  auto* path_row = new TAnchoredPanel(QSize(499, 41), panel_right_bottom);
  path_row->setObjectName(QStringLiteral("Panel_right_bottom_1"));
  path_row->setFixedHeight(41);
  Label1 = new QLabel(QStringLiteral("JsonPath:"), path_row);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  path_row->Place(Label1, {0, 12, 81, 17});
  EditPath = new QLineEdit(path_row);
  EditPath->setObjectName(QStringLiteral("EditPath"));
  path_row->Place(EditPath, {86, 11, 283, 22}, akLeft | akTop | akRight | akBottom);
  SearchEditButton1 = EditPath->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                          QLineEdit::TrailingPosition);
  SearchEditButton1->setObjectName(QStringLiteral("SearchEditButton1"));
  SearchEditButton1->setToolTip(QStringLiteral("Search"));
  for (QObject* associated : SearchEditButton1->associatedObjects()) {
    if (auto* button = qobject_cast<QToolButton*>(associated)) {
      button->setFocusPolicy(Qt::NoFocus);
      button->setCursor(Qt::ArrowCursor);
    }
  }
  right_bottom_layout->addWidget(path_row);
  FPathBoxResults = new TPathBoxResults(*this, path_row);
  Memo2 = new TMemo(panel_right_bottom);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  right_bottom_layout->addWidget(Memo2, 1);

  for (QWidget* pane : {Panel_left, Panel_right, Panel_right_top, panel_right_bottom}) {
    pane->setMinimumSize(kSplitterMinimum, kSplitterMinimum);
  }
  // The splitters are placed by hand (eventFilter), so their minimum is not a layout's.
  Panel_main->setMinimumSize(2 * kSplitterMinimum + Splitter1->handleWidth(),
                             2 * kSplitterMinimum + Splitter2->handleWidth());
  Splitter1->setSizes({337, kClientWidth - 337 - Splitter1->handleWidth()});
  Splitter2->setSizes({361, 228});
  SetUpBackgroundWork(panel_top);

  connect(Button5, &QPushButton::clicked, this, [this] { RunHandler([this] { Button5Click(); }); });
  connect(Button6, &QPushButton::clicked, this, [this] { RunHandler([this] { Button6Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { RunHandler([this] { Button3Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { RunHandler([this] { Button2Click(); }); });
  connect(Button_format, &QPushButton::clicked, this,
          [this] { RunHandler([this] { Button_formatClick(); }); });
  connect(Button_minify, &QPushButton::clicked, this,
          [this] { RunHandler([this] { Button_minifyClick(); }); });
  // The current item shows its path and value however it became current: a click, the
  // keys, Find or a handler. A click on the item that is current already, and Enter, show it
  // again (the panes may show a typed path's value since); a click that made the item
  // current has shown it.
  FTreeViewport = TreeViewJson->viewport();
  FTreeViewport->installEventFilter(this);
  TreeViewJson->installEventFilter(this);
  connect(TreeViewJson->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            FShownSincePress = true;
            if (FKeepingCurrent) return;
            RunHandler([this, current] { ItemClick(current); });
          });
  connect(TreeViewJson, &QTreeView::clicked, this, [this](const QModelIndex& item) {
    if (std::exchange(FShownSincePress, true)) return;
    RunHandler([this, item] { ItemClick(item); });
  });
  // Return and Enter run the query as they go down. Not on their release: the release of the
  // Return that dismisses an error report reaches the path box and would report it again.
  connect(EditPath, &QLineEdit::returnPressed, this,
          [this] { RunHandler([this] { EditPathReturnPressed(); }); });
  connect(SearchEditButton1, &QAction::triggered, this,
          [this] { RunHandler([this] { SearchEditButton1Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { RunHandler([this] { Button4Click(); }); });
}

void TForm1::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  Menu = bar->addMenu(QStringLiteral("Menu"));
  Menu->setObjectName(QStringLiteral("Menu"));
  About = Menu->addAction(QStringLiteral("About Quillmere"));
  About->setObjectName(QStringLiteral("About"));
  Preferences = Menu->addAction(QStringLiteral("Preferences..."));
  Preferences->setObjectName(QStringLiteral("Preferences"));
  Preferences->setVisible(false);
  MenuItem5 = bar->addMenu(QStringLiteral("Language"));
  MenuItem5->setObjectName(QStringLiteral("MenuItem5"));
  MenuItem5->menuAction()->setVisible(false);
  connect(About, &QAction::triggered, this, [this] { RunHandler([this] { AboutClick(); }); });
}

void TForm1::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  FColouringNotice = new QLabel(bar);
  FColouringNotice->setObjectName(QStringLiteral("ColouringNotice"));
  bar->addWidget(FColouringNotice, 1);
  FColouringNotice->hide();
  for (TMemo* pane : {Memo1, Memo2}) {
    connect(pane, &TMemo::ColouringOffForSizeChanged, this, &TForm1::UpdateColouringNotice);
  }
  FChangedNotice = new QLabel(QStringLiteral("Changed since Parse"), bar);
  FChangedNotice->setObjectName(QStringLiteral("ChangedNotice"));
  FChangedNotice->setToolTip(
      QStringLiteral("The tree shows the input as it was at the last Parse; Parse to update it."));
  bar->addPermanentWidget(FChangedNotice);
  FChangedNotice->hide();
  connect(Memo1, &TMemo::TextMayHaveChanged, this, &TForm1::UpdateChangedNotice);
}

QAction* TForm1::LastMenu() {
  return Menu->menuAction();
}

void TForm1::NoteParsedText(const QString& text) {
  FTreeText = text;
  FTreeStale = false;
  FChangedNotice->hide();
  UpdateChangedNotice();
}

void TForm1::UpdateChangedNotice() {
  // Once the texts differ the notice stays until the next Parse: no text compares on typing.
  if (FTreeStale || !FTreeText || *FTreeText == Memo1->Text()) return;
  FTreeStale = true;
  FTreeText.reset();
  FChangedNotice->show();
}

void TForm1::BuildEditActions() {
  // The title's mark follows the input pane's text.
  connect(Memo1, &TMemo::ModificationChanged, this, &QWidget::setWindowModified);
  // Format, Minify and Clear are single edits of the input pane: Ctrl+Z takes them back
  // wherever the focus is, unless a text box takes the key for its own undo.
  FUndoAction = new QAction(QStringLiteral("Undo"), this);
  FUndoAction->setObjectName(QStringLiteral("UndoAction"));
  FUndoAction->setShortcut(QKeySequence::Undo);
  FRedoAction = new QAction(QStringLiteral("Redo"), this);
  FRedoAction->setObjectName(QStringLiteral("RedoAction"));
  FRedoAction->setShortcut(QKeySequence::Redo);
  addActions({FUndoAction, FRedoAction});
  connect(FUndoAction, &QAction::triggered, Memo1->Editor(), &QPlainTextEdit::undo);
  connect(FRedoAction, &QAction::triggered, Memo1->Editor(), &QPlainTextEdit::redo);
}

void TForm1::UpdateColouringNotice() {
  const bool input = Memo1->IsColouringOffForSize();
  const bool output = Memo2->IsColouringOffForSize();
  if (!input && !output) {
    FColouringNotice->hide();
    return;
  }
  const QString panes = input && output ? QStringLiteral("input and output panes")
                        : input         ? QStringLiteral("input pane")
                                        : QStringLiteral("output pane");
  FColouringNotice->setText(
      QStringLiteral("Syntax colouring is off in the %1: texts longer than %2 characters are "
                     "not coloured.")
          .arg(panes, QLocale(QLocale::English).toString(kHighlightChars)));
  FColouringNotice->show();
}

void TForm1::SetCurrentFile(const QString& file_name) {
  FCurrentFile = file_name;
  // "[*]" is where the title shows "*" while Memo1 is modified; a name's own "[*]" is
  // written twice to stay as it is.
  QString name = QFileInfo(file_name).fileName();
  name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(file_name.isEmpty() ? QStringLiteral("Quillmere[*]")
                                     : QStringLiteral("%1[*] - Quillmere").arg(name));
}

QString TForm1::RunOpenDialog() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters({QStringLiteral("Json(*.json)"), QStringLiteral("All Files(*.*)")});
  dialog.setDefaultSuffix(QStringLiteral("json"));
  if (const QString folder = LastDialogFolder(); !folder.isEmpty()) dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  RememberDialogFolder(dialog.selectedFiles().constFirst());
  return dialog.selectedFiles().constFirst();
}

void TForm1::Button5Click() {
  const QString file_name = ChooseImportFile();
  if (file_name.isEmpty()) return;
  ImportFile(file_name);
}

void TForm1::ImportFile(const QString& file_name) {
  StopBackgroundWork();
  if (RunsInBackground(QFileInfo(file_name).size())) return ImportInBackground(file_name);
  // Read and decode first: a file that cannot be read leaves the pane as it was.
  TPreparedPaneText prepared = ReadImportedPaneText(file_name);
  const TTextFileForm form = prepared.Form;
  Memo1->SetPreparedText(std::move(prepared));
  SetImportedText(file_name, form);
  SetCurrentFile(file_name);
  emit FileImported(file_name);
}

void TForm1::OpenFile(const QString& file_name) {
  ImportFile(file_name);
  // A large file is still being read: the rest follows once it is in Memo1.
  if (FImporting) {
    FParseAfterImport = FOpenAfterImport = true;
    return;
  }
  StartNewDocument();
}

void TForm1::StartNewDocument() {
  // What the path box and the output pane show belongs to the previous document.
  EditPath->clear();
  Memo2->Clear();
  Button2Click();
}

void TForm1::SetImportedText(const QString& file_name, const TTextFileForm& form) {
  FImportedFile = file_name;
  FImportedForm = form;
  FImportNotice = ImportNotice(form);
  FParseNotice.clear();
  ShowNotices();
}

void TForm1::Button6Click() {
  StopBackgroundWork();
  SetImportedText({}, {});
  Memo1->ReplaceText(QString());
  Memo2->Clear();
  FTreeModel->Clear();
  EditPath->clear();
  // The tree shows no text now.
  FTreeText.reset();
  FTreeStale = false;
  FChangedNotice->hide();
}

TForm1::TExpandChoice TForm1::AskExpandAll() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Expand All"),
                  QStringLiteral("Expand all of more than %1 items? At most %2 rows are shown; "
                                 "items that would pass that stay collapsed.")
                      .arg(QLocale(QLocale::English).toString(qulonglong{kExpandAllAsk}),
                           QLocale(QLocale::English).toString(qulonglong{kExpandRowLimit})),
                  QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("ExpandAllQuestion"));
  const QAbstractButton* all = box.addButton(QStringLiteral("Expand All"), QMessageBox::AcceptRole);
  const QAbstractButton* levels = box.addButton(
      QStringLiteral("Expand %1 Levels").arg(kExpandAllFirstLevels), QMessageBox::ActionRole);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  if (box.clickedButton() == all) return TExpandChoice::All;
  if (box.clickedButton() == levels) return TExpandChoice::FirstLevels;
  return TExpandChoice::Cancel;
}

void TForm1::Button3Click() {
  // Counting stops past the limit, so the question costs no more than the limit's items.
  const json::TJsonBaseObject* root = FTreeModel->DocumentRoot();
  int depth = kMaxExpandDepth;
  if (root != nullptr && CountItemsUpTo(*root, kExpandAllAsk) > kExpandAllAsk) {
    switch (FExpandConfirm ? FExpandConfirm() : TExpandChoice::Cancel) {
      case TExpandChoice::All:
        break;
      case TExpandChoice::FirstLevels:
        Button4Click();
        depth = kExpandAllFirstLevels - 1;
        break;
      case TExpandChoice::Cancel:
        return;
    }
  }
  ExpandWithin(QModelIndex(), depth);
}

bool TForm1::ExpandWithin(const QModelIndex& top, int depth) {
  QTreeView* tree = TreeViewJson;
  const QAbstractItemModel* model = tree->model();
  std::vector<QModelIndex> tops{top};
  if (!top.isValid()) {
    tops.clear();
    for (int row = 0; row < model->rowCount(); ++row) tops.push_back(model->index(row, 0));
  }
  struct TLevel {
    QModelIndex Parent;
    int Next;        // row of the next child to look at
    int ChildDepth;  // levels from the top item to the children
  };
  bool complete = true;
  for (const QModelIndex& item : tops) {
    // expandRecursively schedules one layout of the whole view for later, and until then
    // expand() only records the items: the rows are laid out once, not item by item.
    tree->expandRecursively(item, 0);
    auto rows = static_cast<std::size_t>(model->rowCount(item));
    std::vector<TLevel> pending{{item, 0, 1}};
    while (!pending.empty()) {
      TLevel& level = pending.back();
      if (level.ChildDepth > depth || level.Next >= model->rowCount(level.Parent)) {
        pending.pop_back();
        continue;
      }
      const QModelIndex child = model->index(level.Next++, 0, level.Parent);
      const int child_depth = level.ChildDepth;
      if (!model->hasChildren(child)) continue;
      const auto count = static_cast<std::size_t>(model->rowCount(child));
      if (rows > kExpandRowLimit || count > kExpandRowLimit - rows) {
        complete = false;
        continue;
      }
      rows += count;
      tree->expand(child);
      pending.push_back({child, 0, child_depth + 1});
    }
  }
  if (!complete) {
    statusBar()->showMessage(
        QStringLiteral("Some items stayed collapsed: expanding shows at most %1 rows at once.")
            .arg(QLocale(QLocale::English).toString(qulonglong{kExpandRowLimit})),
        10000);
  }
  return complete;
}

void TForm1::Button4Click() {
  // QTreeView::collapseAll lets go of the expanded items one by one, which after an Expand
  // All of millions holds the window for seconds. A reset of the model forgets them all at
  // once and releases the items made (a query's marks and filter stay); the current item is
  // made again and stays current.
  const QModelIndex current = TreeViewJson->currentIndex().siblingAtColumn(0);
  if (!FTreeModel->HasRootItem()) return TreeViewJson->collapseAll();
  // Positions in the document, which a filtered tree's rows are not.
  std::vector<int> positions;
  for (const TJsonTreeModel::TPathStep& step : FTreeModel->PathSteps(current)) {
    positions.push_back(step.Index);
  }
  FTreeModel->ForgetItems();
  if (!current.isValid()) return;
  // The same item: what it shows stays as it is, and it is not scrolled to (which would
  // expand its parents again).
  const QScopedValueRollback<bool> keeping(FKeepingCurrent, true);
  const bool scrolls = TreeViewJson->hasAutoScroll();
  TreeViewJson->setAutoScroll(false);
  TreeViewJson->setCurrentIndex(FTreeModel->IndexAt(positions));
  TreeViewJson->setAutoScroll(scrolls);
}

void TForm1::Panel_mainResize() {
  // Half the width to the input pane, two thirds of the right-hand height to the tree.
  const int width = Panel_main->width();
  const int height = Panel_main->height();
  Splitter1->setGeometry(0, 0, width, height);
  // The first size of a run puts the splitters where they were left last time.
  if (std::optional<std::pair<QByteArray, QByteArray>> saved = std::exchange(FSavedSplitters, {})) {
    if (Splitter1->restoreState(saved->first) && Splitter2->restoreState(saved->second)) return;
  }
  const int left = static_cast<int>(static_cast<float>(width) / 2);
  Splitter1->setSizes({left, std::max(width - left - Splitter1->handleWidth(), 0)});
  // Panel_right has the full height of Panel_main.
  const int top = static_cast<int>(static_cast<float>(height) / 3 * 2);
  Splitter2->setSizes({top, std::max(height - top - Splitter2->handleWidth(), 0)});
}

void TForm1::AboutClick() {
  if (FForm2 == nullptr) FForm2 = new TForm2(this);
  FForm2->show();
  FForm2->raise();
}

void TForm1::Button2Click() {
  // The tree shows the root item alone until the new document is in place; a failed Parse
  // leaves it so, with the previous document still current.
  // Parse right after an Import that still runs (a drop, a script) parses what it imports.
  if (FImporting && FTask->IsRunning()) {
    FParseAfterImport = true;
    return;
  }
  StopBackgroundWork();
  Memo1->ClearMark();
  ClearParseNotice();
  const QString text = Memo1->Text();
  // A file named as JSON Lines is read so whatever its first lines look like.
  const TParseAs as = IsJsonLinesFileName(FCurrentFile) ? TParseAs::JsonLines : TParseAs::Detected;
  if (RunsInBackground(text.size())) return ParseInBackground(text, as);
  ApplyParse(text, [&text, as] { return TViewerDocument::ParseText(text, nullptr, as); });
}

void TForm1::ApplyParse(const QString& text, const std::function<TParsedText()>& parse) {
  FTreeModel->SetDocument(nullptr);
  // Memo1 may have been edited since `text` was taken from it (a Parse in the background).
  NoteParsedText(text);
  FDocument->StartParse();
  TParsedText parsed;
  try {
    parsed = parse();
  } catch (const json::EJsonParserException& error) {
    MarkParseError(text, error);
    throw;
  }
  std::unique_ptr<json::TJsonObject> previous = FDocument->Adopt(std::move(parsed));
  if (FDocument->TreeRoot() != nullptr) {
    FTreeModel->SetDocument(FDocument->TreeRoot(), FDocument->Lines());
  }
  ShowParseOutcome(text);
  // Nothing refers to the replaced document any more: release it elsewhere.
  FRelease->Release(std::move(previous));
}

void TForm1::ItemClick(const QModelIndex& item) {
  const json::TJsonDataValue* cell = FTreeModel->Cell(item);
  if (cell == nullptr) return;  // the root item has no click action
  EditPath->setText(FTreeModel->Path(item));
  // The item's own value, by its position in the document.
  ShowValue(json::TJsonPathValue::Reference(cell));
}

void TForm1::SearchEditButton1Click() {
  const QString typed = EditPath->text();
  const QString path = TrimTypedPath(typed);
  // A text the path syntax does not read but JSONPath does is a query.
  std::optional<query::TJsonPathQuery> query;
  try {
    query = PathBoxQuery(path, FDocument->WrappedArray());
  } catch (const query::EJsonPathError& error) {
    EditPath->setCursorPosition(static_cast<int>(QueryErrorCursor(typed, error.Offset())));
    throw;
  }
  if (query) {
    StopBackgroundWork();
    return FPathBoxResults->Run(std::move(*query), typed);
  }
  const json::TJsonPathValue value =
      EvaluatePath(FDocument->JsonRoot(), FDocument->WrappedArray(), path);
  FPathBoxResults->Clear();
  ShowValue(value);
}

void TForm1::EditPathReturnPressed() {
  SearchEditButton1Click();
}

void TForm1::Button_formatClick() {
  StopBackgroundWork();
  const QString text = Memo1->Text();
  if (RunsInBackground(text.size())) return ReformatInBackground(text, true);
  if (std::optional<QString> formatted = FormatAction(text)) {
    ApplyReformatted(PreparePaneText(*formatted));
  }
}

void TForm1::Button_minifyClick() {
  StopBackgroundWork();
  const QString text = Memo1->Text();
  if (RunsInBackground(text.size())) return ReformatInBackground(text, false);
  ApplyReformatted(PreparePaneText(MinifyAction(text)));
}

void TForm1::ApplyReformatted(TPreparedPaneText prepared) {
  Memo1->ReplacePreparedText(std::move(prepared));
  ClearParseNotice();  // its line and column were those of the old text
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FTreeViewport &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    FShownSincePress = false;
  }
  if (watched == TreeViewJson && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      RunHandler([this] { ItemClick(TreeViewJson->currentIndex()); });
    }
    // The view's own * expands the whole subtree, every level and row of it: on a deep
    // document its layout overflows the stack, on a large one it holds the window.
    if (key == Qt::Key_Asterisk) {
      const QModelIndex current = TreeViewJson->currentIndex().siblingAtColumn(0);
      if (current.isValid()) ExpandWithin(current, kMaxExpandDepth);
      return true;
    }
  }
  if (event->type() == QEvent::Resize) {
    if (watched == Panel_main) {
      RunHandler([this] { Panel_mainResize(); });
    } else if (watched == Panel_right) {
      Splitter2->setGeometry(Panel_right->rect());
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Large input off the user-interface thread
//
// Only what is read from the document or a pane runs on the worker: the result is applied
// here, in one step, when the work has finished, so a cancelled run changes nothing. While
// work runs, the actions that would change what it reads are disabled; a programmatic
// action (ImportFile, a handler called directly) cancels the work and waits for it first.

void TForm1::SetUpBackgroundWork(QWidget* panel_top) {
  FTask = new TBackgroundTask(this);
  FRelease = std::make_unique<TBackgroundRelease>();
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
    // Another program has taken the clipboard: the last text copied is the window's alone.
    if (FClipboardOwned && !QGuiApplication::clipboard()->ownsClipboard()) {
      FClipboardOwned = false;
      ReleaseText(std::exchange(FClipboardText, QString()));
    }
  });
  FBusyPanel = new TBusyPanel(FTask, panel_top);
  static_cast<TAnchoredPanel*>(panel_top)->Place(FBusyPanel, {361, 8, 287, 22},
                                                 akLeft | akTop | akRight);
  // The controls are disabled when the progress row appears; before that the row holds
  // the window's input.
  connect(FBusyPanel, &TBusyPanel::Appeared, this, [this] { SetBusy(true); });
  connect(FTask, &TBackgroundTask::Stopped, this, [this] { SetBusy(false); });
  Memo1->SetLineNumbers(true);
}

void TForm1::StopBackgroundWork() {
  if (FTask == nullptr) return;
  FImporting = FParseAfterImport = FOpenAfterImport = false;
  FTask->Cancel();
  FTask->Wait();
}

void TForm1::SetClipboardText(QString text) {
  QString previous = std::exchange(FClipboardText, text);
  QGuiApplication::clipboard()->setText(text);
  FClipboardOwned = QGuiApplication::clipboard()->ownsClipboard();
  ReleaseText(std::move(previous));
}

void TForm1::ReleaseText(QString text) {
  if (!text.isEmpty()) FRelease->Release(std::make_unique<QString>(std::move(text)));
}

void TForm1::SetBusy(bool busy) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{Button5, Button_format, Button_minify, Button6, Button2,
                                       Button3, Button4, TreeViewJson, EditPath}) {
    control->setEnabled(!busy);
  }
}

void TForm1::ImportInBackground(const QString& file_name) {
  FBusyPanel->Describe(tr("Importing"), true);
  FTask->Start<TPreparedPaneText>(
      [file_name](TWorkControl& control) { return ReadImportedPaneText(file_name, &control); },
      [this, file_name](const std::function<TPreparedPaneText()>& take) {
        const bool parse = FParseAfterImport;
        const bool open = FOpenAfterImport;
        FImporting = FParseAfterImport = FOpenAfterImport = false;
        // A failed Import raises here and leaves the pane as it was; a Parse asked for
        // meanwhile is dropped with it, as after an immediate Import that fails.
        TPreparedPaneText prepared = take();
        const TTextFileForm form = prepared.Form;
        Memo1->SetPreparedText(std::move(prepared));
        SetImportedText(file_name, form);
        SetCurrentFile(file_name);
        emit FileImported(file_name);
        if (open) return StartNewDocument();
        if (parse) Button2Click();
      });
  FImporting = true;
}

void TForm1::ParseInBackground(const QString& text, TParseAs as) {
  FBusyPanel->Describe(tr("Parsing"), true);
  FTask->Start<TParsedText>(
      [text, as](TWorkControl& control) { return TViewerDocument::ParseText(text, &control, as); },
      [this, text](const std::function<TParsedText()>& take) { ApplyParse(text, take); });
}

void TForm1::ReformatInBackground(const QString& text, bool indented) {
  FBusyPanel->Describe(indented ? tr("Formatting") : tr("Minifying"), true);
  // No result (Format's text formatter out of memory) leaves Memo1 as it is.
  FTask->Start<std::optional<TPreparedPaneText>>(
      [text, indented](TWorkControl& control) -> std::optional<TPreparedPaneText> {
        std::optional<QString> result =
            indented ? FormatAction(text, &control) : MinifyAction(text, &control);
        if (!result) return std::nullopt;
        return PreparePaneText(*std::move(result));
      },
      [this](const std::function<std::optional<TPreparedPaneText>()>& take) {
        if (std::optional<TPreparedPaneText> prepared = take()) {
          ApplyReformatted(*std::move(prepared));
        }
      });
}

void TForm1::ShowValue(const json::TJsonPathValue& value) {
  StopBackgroundWork();
  // Only a container's text is JSON; a scalar is shown as it is and not coloured.
  const json::TJsonBaseObject* container = RenderedContainer(value);
  // Immediate unless the text outgrows the limit; only then is it written off this thread.
  if (std::optional<QString> text = RenderValueWithin(value, kBackgroundThreshold)) {
    Memo2->SetColouring(container != nullptr);
    Memo2->SetText(*text);
    return;
  }
  FBusyPanel->Describe(tr("Writing the value"), false);
  FTask->Start<TPreparedPaneText>(
      [container](TWorkControl& control) {
        return PreparePaneText(IndentedTextCancellable(*container, control));
      },
      [this](const std::function<TPreparedPaneText()>& take) {
        TPreparedPaneText prepared = take();
        Memo2->SetColouring(true);
        Memo2->SetPreparedText(std::move(prepared));
      });
}

void TForm1::MarkParseError(const QString& text, const json::EJsonParserException& error) {
  Memo1->MarkPosition(ErrorPosition(text, error.LineNum(), error.Column()));
}

void TForm1::ShowParseOutcome(const QString& text) {
  FParseNotice = ParseNotice(text, *FDocument);
  ShowNotices();
  if (FDocument->UnreadFrom() >= 0) Memo1->MarkPosition(FDocument->UnreadFrom());
}

void TForm1::ShowNotices() {
  QStringList notices;
  for (const QString* notice : {&FImportNotice, &FParseNotice}) {
    if (!notice->isEmpty()) notices.append(*notice);
  }
  FNoticeLabel->setText(notices.join(u'\n'));
  FNoticeLabel->setVisible(!notices.isEmpty());
}

void TForm1::ClearParseNotice() {
  FParseNotice.clear();
  ShowNotices();
}

}  // namespace quillmere::app
