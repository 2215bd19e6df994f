/*
 * Builds the viewer window's File and View menus, the tree's node actions with their context menu,
 * and the handlers behind them. Every action made by AddAction runs its handler through
 * RunHandler. Handlers reach the document, tree model, input pane and clipboard through FWindow;
 * copying a large value, saving a large text and comparing large files first stop the window's
 * running background work, then run on its background task and apply their result once it has
 * finished. The recent files list lives in FRecent and reaches QSettings on a single-shot timer,
 * or at destruction if that save is still pending. File choices and yes/no questions go through
 * FFileChooser and FConfirmer, which the constructor sets to real dialogs.
 */
#include "app/widgets/viewer_actions.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "app/core/background_work.h"
#include "app/core/compare_rows.h"
#include "app/core/json_tree_model.h"
#include "app/core/node_text.h"
#include "app/core/qt_text.h"
#include "app/core/tree_finder.h"
#include "app/core/viewer_document.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/busy_panel.h"
#include "app/widgets/compare_window.h"
#include "app/widgets/file_drop.h"
#include "app/widgets/find_bar.h"
#include "app/widgets/memo.h"
#include "app/widgets/path_box_results.h"
#include "app/widgets/view_settings.h"
#include "app/widgets/viewer_window.h"
#include "model/json_base.h"
#include "model/json_value.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::app {

namespace {

// An action whose handler runs through RunHandler.
template <typename Handler>
QAction* AddAction(QWidget* owner, const QString& text, const char* name,
                   const QKeySequence& shortcut, Handler handler) {
  // The owner is the action's parent, so the action is deleted with it.
  auto* action = new QAction(text, owner);
  action->setObjectName(QLatin1String(name));
  // An empty sequence, as the menus pass with {}, leaves the action without a shortcut.
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  // The handler is copied into the connected lambda; the inner lambda refers to that copy only
  // during the call. The owner as context ends the connection when the owner goes.
  QObject::connect(action, &QAction::triggered, owner,
                   [handler] { RunHandler([&handler] { handler(); }); });
  return action;
}

// Builds a key sequence from its portable text, such as "Ctrl+Shift+S".
QKeySequence Keys(const char* text) {
  return QKeySequence(QLatin1String(text));
}

// A text for the clipboard and the size of its UTF-8 form, in which it leaves the program.
struct TClipboardText {
  QString Text;
  // Zero until the background work measures Text, so the window's thread compares it with
  // FCopyAskBytes without encoding the text again.
  qint64 Bytes = 0;
};

}  // namespace

// Parented to the main window, so it lives as long as that window does.
TViewerActions::TViewerActions(TViewerWindow& window) : QObject(window.Window()), FWindow(window) {
  setObjectName(QStringLiteral("ViewerActions"));
  // ChooseFile returns an empty name when FFileChooser is unset, so replacing or clearing these
  // two functions changes every dialog and question below.
  FFileChooser = [this](TFileRequest request) { return RunFileDialog(request); };
  // No is the default button, so Enter without a choice answers no.
  FConfirmer = [this](const QString& question) {
    return QMessageBox::question(FWindow.Window(), QStringLiteral("Quillmere"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  // Loaded before BuildFileMenu, whose RebuildRecentMenu lists these files.
  FRecent = TRecentFiles(QSettings().value(kRecentFilesKey).toStringList());
  FSaveRecent = new QTimer(this);
  FSaveRecent->setSingleShot(true);
  // Each change restarts the timer, so a burst of changes is written once, kSaveDelayMs after the
  // last of them.
  FSaveRecent->setInterval(kSaveDelayMs);
  connect(FSaveRecent, &QTimer::timeout, this, &TViewerActions::SaveRecentFiles);

  // The tree's second column holds the values in short.
  QTreeView* tree = FWindow.Tree();
  tree->header()->setStretchLastSection(true);
  // The name column fits its contents while the last (value) column takes the remaining width.
  tree->header()->setSectionResizeMode(TJsonTreeModel::kLabelColumn, QHeaderView::ResizeToContents);

  // The find bar searches the tree's model and lives in the tree's top panel.
  FFindBar = new TFindBar(tree, FWindow.TreeModel(), FWindow.TreeTop());
  // Above the tree, below the (empty) top strip of its panel; hidden until Find.
  if (auto* layout = qobject_cast<QVBoxLayout*>(FWindow.TreeTop()->layout())) {
    // Inserted at the tree's own position, so it sits directly above the tree.
    layout->insertWidget(layout->indexOf(tree), FFindBar);
  }

  // Each menu is inserted before FWindow.LastMenu(), so File, built first, ends up left of View;
  // the node actions come last because they connect to the tree's selection model and model.
  BuildFileMenu();
  BuildViewMenu();
  BuildNodeActions();

  // A dropped file is opened as Open would, through DropFile.
  FFileDrop =
      new TFileDrop(FWindow.Window(), [this](const QString& file_name) { DropFile(file_name); });
}

TViewerActions::~TViewerActions() {
  // A change still waiting on the timer is written now rather than lost with the window.
  if (FSaveRecent->isActive()) SaveRecentFiles();
}

void TViewerActions::StopSearch() noexcept {
  // Only asks the find bar's finder to cancel its running search.
  FFindBar->Finder()->Cancel();
}

void TViewerActions::BuildFileMenu() {
  QMenuBar* bar = FWindow.Window()->menuBar();
  FileMenu = new QMenu(QStringLiteral("&File"), FWindow.Window());
  FileMenu->setObjectName(QStringLiteral("FileMenu"));
  // Placed before the window's last menu rather than appended, so that menu keeps its place at the
  // end.
  bar->insertMenu(FWindow.LastMenu(), FileMenu);

  OpenAction = AddAction(FWindow.Window(), QStringLiteral("&Open..."), "OpenAction",
                         QKeySequence::Open, [this] { OpenClick(); });
  SaveAction = AddAction(FWindow.Window(), QStringLiteral("Save"), "SaveAction", QKeySequence::Save,
                         [this] { SaveClick(); });
  SaveAsAction = AddAction(FWindow.Window(), QStringLiteral("Save As\u2026"), "SaveAsAction",
                           Keys("Ctrl+Shift+S"), [this] { SaveAsClick(); });
  // Quit closes the main window; what happens next is up to that window's close handling.
  QuitAction = AddAction(FWindow.Window(), QStringLiteral("Quit"), "QuitAction", Keys("Ctrl+Q"),
                         [this] { FWindow.Window()->close(); });
  ImportBsonAction = AddAction(FWindow.Window(), QStringLiteral("&Import BSON..."),
                               "ImportBsonAction", {}, [this] { ImportBsonClick(); });
  ExportBsonAction = AddAction(FWindow.Window(), QStringLiteral("&Export BSON..."),
                               "ExportBsonAction", {}, [this] { ExportBsonClick(); });
  CompareAction = AddAction(FWindow.Window(), QStringLiteral("Compare &With\u2026"),
                            "CompareAction", {}, [this] { CompareClick(); });
  // The three Copy as Code actions differ only in the TCodeForm they pass to CopyCodeClick.
  CodeWriterAction =
      AddAction(FWindow.Window(), QStringLiteral("&Writer Calls"), "CodeWriterAction", {},
                [this] { CopyCodeClick(TCodeForm::WriterCalls); });
  CodeBuilderAction =
      AddAction(FWindow.Window(), QStringLiteral("&Builder Chain"), "CodeBuilderAction", {},
                [this] { CopyCodeClick(TCodeForm::BuilderChain); });
  CodeStringAction =
      AddAction(FWindow.Window(), QStringLiteral("&String Constant"), "CodeStringAction", {},
                [this] { CopyCodeClick(TCodeForm::StringConstant); });

  FileMenu->addAction(OpenAction);
  // Filled by RebuildRecentMenu below and again after each change to FRecent.
  RecentMenu = FileMenu->addMenu(QStringLiteral("Open &Recent"));
  RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
  FileMenu->addAction(SaveAction);
  FileMenu->addAction(SaveAsAction);
  FileMenu->addSeparator();
  FileMenu->addAction(ImportBsonAction);
  FileMenu->addAction(ExportBsonAction);
  FileMenu->addSeparator();
  FileMenu->addAction(CompareAction);
  FileMenu->addSeparator();
  CodeMenu = FileMenu->addMenu(QStringLiteral("Copy as &Code"));
  CodeMenu->setObjectName(QStringLiteral("CodeMenu"));
  CodeMenu->addAction(CodeWriterAction);
  CodeMenu->addAction(CodeBuilderAction);
  CodeMenu->addAction(CodeStringAction);
  FileMenu->addSeparator();
  FileMenu->addAction(QuitAction);
  RebuildRecentMenu();
}

void TViewerActions::BuildViewMenu() {
  QMenuBar* bar = FWindow.Window()->menuBar();
  ViewMenu = new QMenu(QStringLiteral("&View"), FWindow.Window());
  ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
  bar->insertMenu(FWindow.LastMenu(), ViewMenu);

  FindAction = AddAction(FWindow.Window(), QStringLiteral("&Find..."), "FindAction",
                         QKeySequence::Find, [this] { FFindBar->Open(); });
  FindNextAction = AddAction(FWindow.Window(), QStringLiteral("Find &Next"), "FindNextAction",
                             QKeySequence::FindNext, [this] { FindNext(); });
  FindPreviousAction =
      AddAction(FWindow.Window(), QStringLiteral("Find &Previous"), "FindPreviousAction",
                QKeySequence::FindPrevious, [this] { FindPrevious(); });
  ViewMenu->addAction(FindAction);
  ViewMenu->addAction(FindNextAction);
  ViewMenu->addAction(FindPreviousAction);
  // The path box results own this checkable action; the View menu only lists it.
  ViewMenu->addAction(FWindow.PathBoxResults()->OnlyMatchesAction);
  ViewMenu->addSeparator();
  ResetSettingsAction = AddAction(FWindow.Window(), QStringLiteral("&Reset Settings\u2026"),
                                  "ResetSettingsAction", {}, [this] { ResetSettingsClick(); });
  auto* expand_all = AddAction(FWindow.Window(), QStringLiteral("&Expand All"), "ExpandAllAction",
                               {}, [this] { FWindow.ExpandAll(); });
  auto* collapse_all = AddAction(FWindow.Window(), QStringLiteral("&Collapse All"),
                                 "CollapseAllAction", {}, [this] { FWindow.CollapseAll(); });
  ViewMenu->addAction(expand_all);
  ViewMenu->addAction(collapse_all);
  LevelMenu = ViewMenu->addMenu(QStringLiteral("Expand to &Level"));
  LevelMenu->setObjectName(QStringLiteral("LevelMenu"));
  // Level 1 to 9 on Ctrl+1 to Ctrl+9; for example Ctrl+3 calls ExpandToLevel(3), which expands
  // down to depth 2 below the invisible root.
  for (int level = 1; level <= 9; ++level) {
    // The name is kept in a QByteArray because AddAction takes a char pointer; it only needs to
    // live through the call, which copies it into the object name.
    const QByteArray name = QStringLiteral("Level%1Action").arg(level).toLatin1();
    QAction* action =
        AddAction(FWindow.Window(), QStringLiteral("Level &%1").arg(level), name.constData(),
                  QKeySequence(QStringLiteral("Ctrl+%1").arg(level)),
                  [this, level] { ExpandToLevel(level); });
    LevelMenu->addAction(action);
    // Slot level - 1, so LevelActions holds the nine actions at 0 to 8.
    LevelActions[static_cast<std::size_t>(level - 1)] = action;
  }
  ViewMenu->addSeparator();
  ViewMenu->addAction(ResetSettingsAction);
  // The menu bar's actions take their shortcuts with them; the window holds them too, so
  // they work while the menus are closed.
  FWindow.Window()->addActions({FindAction, FindNextAction, FindPreviousAction, OpenAction,
                                SaveAction, SaveAsAction, QuitAction});
  // The level shortcuts are added to the window as well, for the same reason as the actions above.
  for (QAction* action : LevelActions) FWindow.Window()->addAction(action);
}

void TViewerActions::BuildNodeActions() {
  QTreeView* tree = FWindow.Tree();
  // Returns a handler bound to one TCopy kind, so each copy action differs only in that value.
  const auto copy = [this](TCopy what) { return [this, what] { CopyNode(what); }; };
  CopyValueAction = AddAction(tree, QStringLiteral("Copy &Value"), "CopyValueAction",
                              QKeySequence::Copy, copy(TCopy::Value));
  CopyCompactAction = AddAction(tree, QStringLiteral("Copy Value &Compact"), "CopyCompactAction",
                                Keys("Ctrl+Shift+C"), copy(TCopy::CompactValue));
  CopyStringAction = AddAction(tree, QStringLiteral("Copy &String Text"), "CopyStringAction",
                               Keys("Ctrl+Alt+C"), copy(TCopy::StringText));
  CopyNameAction = AddAction(tree, QStringLiteral("Copy &Name"), "CopyNameAction",
                             Keys("Ctrl+Shift+N"), copy(TCopy::Name));
  CopyPathAction = AddAction(tree, QStringLiteral("Copy &Path"), "CopyPathAction",
                             Keys("Ctrl+Shift+P"), copy(TCopy::Path));
  CopyNormalizedAction =
      AddAction(tree, QStringLiteral("Copy Normali&zed Path"), "CopyNormalizedAction",
                Keys("Ctrl+Alt+P"), copy(TCopy::NormalizedPath));
  CopyPointerAction = AddAction(tree, QStringLiteral("Copy JSON &Pointer"), "CopyPointerAction",
                                Keys("Ctrl+Shift+J"), copy(TCopy::JsonPointer));
  CopyBracketAction = AddAction(tree, QStringLiteral("Copy &Bracket Path"), "CopyBracketAction",
                                Keys("Ctrl+Shift+B"), copy(TCopy::BracketPath));
  ExpandSubtreeAction = AddAction(tree, QStringLiteral("&Expand Subtree"), "ExpandSubtreeAction",
                                  Keys("Ctrl+E"), [this] { ExpandSubtree(); });
  CollapseSubtreeAction =
      AddAction(tree, QStringLiteral("C&ollapse Subtree"), "CollapseSubtreeAction",
                Keys("Ctrl+Shift+E"), [this] { CollapseSubtree(); });
  for (QAction* action : {CopyValueAction, CopyCompactAction, CopyStringAction, CopyNameAction,
                          CopyPathAction, CopyNormalizedAction, CopyPointerAction,
                          CopyBracketAction, ExpandSubtreeAction, CollapseSubtreeAction}) {
    // Only while the tree has the focus: Ctrl+C in a pane stays the pane's copy.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setShortcutVisibleInContextMenu(true);
    // Added to the tree, so their WidgetWithChildrenShortcut context is the tree and its children.
    tree->addAction(action);
  }

  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& at) {
    const QModelIndex item = tree->indexAt(at);
    // A click outside any row shows no menu.
    if (!item.isValid()) return;
    // The row under the pointer becomes current first, so UpdateNodeActions enables the actions
    // for it and they act on it.
    tree->setCurrentIndex(item);
    // The menu has no parent and is deleted when this lambda returns, after exec has closed it.
    const std::unique_ptr<QMenu> menu = NodeMenu();
    menu->exec(tree->viewport()->mapToGlobal(at));
  });
  // Updated on each change of the current item and on a model reset, which leaves a new tree
  // without a current item and so disables the item actions.
  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TViewerActions::UpdateNodeActions);
  connect(FWindow.TreeModel(), &QAbstractItemModel::modelReset, this,
          &TViewerActions::UpdateNodeActions);
  UpdateNodeActions();
}

std::unique_ptr<QMenu> TViewerActions::NodeMenu() const {
  auto menu = std::make_unique<QMenu>();
  menu->setObjectName(QStringLiteral("NodeMenu"));
  menu->addActions({CopyValueAction, CopyCompactAction, CopyStringAction});
  menu->addSeparator();
  menu->addActions(
      {CopyNameAction, CopyPathAction, CopyNormalizedAction, CopyPointerAction, CopyBracketAction});
  menu->addSeparator();
  menu->addActions({ExpandSubtreeAction, CollapseSubtreeAction});
  return menu;
}

void TViewerActions::UpdateNodeActions() {
  const QModelIndex item = FWindow.Tree()->currentIndex();
  const TJsonTreeModel* model = FWindow.TreeModel();
  const json::TJsonDataValue* cell = model->Cell(item);
  // A null Cell falls back to the document root, as CopyNode does, so copying the value is
  // possible when either exists.
  const bool has_value = item.isValid() && (cell != nullptr || model->DocumentRoot() != nullptr);
  for (QAction* action : {CopyValueAction, CopyCompactAction}) action->setEnabled(has_value);
  // Copy String Text needs a string cell; other cells and the root leave it disabled.
  CopyStringAction->setEnabled(cell != nullptr && cell->FTyp == json::jdtString);
  for (QAction* action : {CopyNameAction, CopyPathAction, CopyNormalizedAction, CopyPointerAction,
                          CopyBracketAction, ExpandSubtreeAction, CollapseSubtreeAction}) {
    action->setEnabled(item.isValid());
  }
}

void TViewerActions::CopyNode(TCopy what) {
  const QModelIndex item = FWindow.Tree()->currentIndex();
  if (!item.isValid()) return;
  const TJsonTreeModel* model = FWindow.TreeModel();
  const json::TJsonDataValue* cell = model->Cell(item);
  // Containers with members go to CopyContainerText, which may work in the background; an empty
  // one falls through to the one-line text below.
  if (what == TCopy::Value || what == TCopy::CompactValue) {
    const json::TJsonBaseObject* container =
        cell != nullptr ? cell->Container() : model->DocumentRoot();
    // An empty container is written as a scalar is, on one line.
    if (container != nullptr && container->Count() > 0) {
      return CopyContainerText(*container, what == TCopy::CompactValue);
    }
  }
  // Gives no text when there is neither a cell nor a document root; the clipboard then stays as it
  // was.
  const auto value_text = [&](TValueText form) -> std::optional<QString> {
    if (cell != nullptr) return ValueText(*cell, form);
    if (model->DocumentRoot() != nullptr) return ValueText(model->DocumentRoot(), form);
    return std::nullopt;
  };
  std::optional<QString> text;
  switch (what) {
    case TCopy::Value:
      text = value_text(TValueText::Indented);
      break;
    case TCopy::CompactValue:
      text = value_text(TValueText::Compact);
      break;
    case TCopy::StringText:
      // For a cell that is not a string, text stays empty and nothing is copied.
      if (cell != nullptr && cell->FTyp == json::jdtString)
        text = ValueText(*cell, TValueText::Raw);
      break;
    case TCopy::Name:
      text = NodeName(model->PathSteps(item));
      break;
    case TCopy::Path:
      text = model->Path(item);
      break;
    case TCopy::NormalizedPath:
      text = NormalizedPath(model->PathSteps(item));
      break;
    case TCopy::JsonPointer:
      text = JsonPointer(model->PathSteps(item));
      break;
    case TCopy::BracketPath:
      text = BracketPath(model->PathSteps(item));
      break;
  }
  // Only a produced text replaces the clipboard.
  if (text) FWindow.SetClipboardText(*text);
}

void TViewerActions::FindNext() {
  TPathBoxResults* results = FWindow.PathBoxResults();
  // F3 steps through the path box's matches only while the find bar is hidden and there are
  // matches; otherwise the find bar searches, as it does whenever it is open.
  if (FFindBar->isHidden() && results->HasMatches()) return results->Step(1);
  FFindBar->FindNext();
}

void TViewerActions::FindPrevious() {
  TPathBoxResults* results = FWindow.PathBoxResults();
  if (FFindBar->isHidden() && results->HasMatches()) return results->Step(-1);
  FFindBar->FindPrevious();
}

void TViewerActions::CopyContainerText(const json::TJsonBaseObject& container, bool compact) {
  // Written here up to 256 Ki characters: the writer makes 30 to 60 MB of text a second,
  // so that takes a few milliseconds; and far fewer bytes than those that ask.
  constexpr qsizetype kImmediateChars = qsizetype{1} << 18;
  // A UTF-16 unit takes at most 3 bytes in UTF-8, so an immediate copy of at most 262144
  // characters stays below the size that asks before copying.
  static_assert(kImmediateChars * 3 < kCopyAskBytes);
  FWindow.StopBackgroundWork();
  // A value that fits within kImmediateChars is copied at once; a larger one is built again, in
  // full, on the background task.
  if (std::optional<QString> text = ContainerTextWithin(container, compact, kImmediateChars)) {
    FWindow.SetClipboardText(*text);
    return;
  }
  FWindow.Busy()->Describe(tr("Copying the value"), false);
  // Parse and Clear stop the work before the document may go.
  FWindow.BackgroundTask()->Start<TClipboardText>(
      [source = &container, compact](TWorkControl& control) {
        TClipboardText copied{ContainerTextCancellable(*source, compact, control)};
        // Checked once more after the text is built, so a cancel that came during it stops before
        // the UTF-8 length is measured.
        control.CheckCancelled();
        copied.Bytes = static_cast<qint64>(utf::Utf8Length(U16View(copied.Text)));
        return copied;
      },
      [this](const std::function<TClipboardText()>& take) {
        TClipboardText copied = take();
        // Above FCopyAskBytes the user confirms; without a confirmer or on No the text is handed
        // to ReleaseText and the clipboard keeps its content.
        if (copied.Bytes > FCopyAskBytes) {
          const QString question =
              QStringLiteral("Copy %1 MB to the clipboard?")
                  .arg(QLocale(QLocale::English)
                           .toString(static_cast<double>(copied.Bytes) / 1e6, 'f', 0));
          if (!FConfirmer || !FConfirmer(question))
            return FWindow.ReleaseText(std::move(copied.Text));
        }
        FWindow.SetClipboardText(std::move(copied.Text));
      });
}

void TViewerActions::ExpandToLevel(int level) {
  // Collapses everything first, so a lower level than the one shown takes effect too.
  FWindow.CollapseAll();
  // Level 1 passes depth 0 to ExpandWithin from the invisible root; a level of 0 or below only
  // collapses.
  if (level > 0) FWindow.ExpandWithin(QModelIndex(), level - 1);
}

void TViewerActions::ExpandSubtree() {
  // The current index may be in the value column; expansion works on column 0.
  const QModelIndex item = FWindow.Tree()->currentIndex().siblingAtColumn(0);
  if (item.isValid()) FWindow.ExpandWithin(item, TViewerWindow::kMaxExpandDepth);
}

void TViewerActions::CollapseSubtree() {
  QTreeView* tree = FWindow.Tree();
  const QModelIndex item = tree->currentIndex().siblingAtColumn(0);
  if (!item.isValid()) return;
  // Only items that were made can be expanded, so the walk never makes new ones.
  std::vector<QModelIndex> pending{item};
  while (!pending.empty()) {
    const QModelIndex next = pending.back();
    pending.pop_back();
    // A collapsed item is skipped with all below it, so the walk stays within the expanded part of
    // the tree.
    if (!tree->isExpanded(next)) continue;
    for (const QModelIndex& child : FWindow.TreeModel()->MadeChildren(next))
      pending.push_back(child);
    // Items are taken from the back of a stack, so each item collapses before its children are
    // reached.
    tree->collapse(next);
  }
}

void TViewerActions::OpenClick() {
  // Open chooses through the window, not through FFileChooser, and an empty name means it was
  // cancelled.
  const QString file_name = FWindow.ChooseImportFile();
  if (file_name.isEmpty()) return;
  FWindow.OpenFile(file_name);
}

void TViewerActions::SaveClick() {
  // A document without a file of its own, such as imported BSON, goes to Save As.
  if (FWindow.CurrentFile().isEmpty()) return SaveAsClick();
  SaveTo(FWindow.CurrentFile());
}

void TViewerActions::SaveAsClick() {
  const QString file_name = ChooseFile(TFileRequest::SaveText);
  if (file_name.isEmpty()) return;
  SaveTo(file_name);
}

void TViewerActions::SaveTo(const QString& file_name) {
  // MaySaveTo may ask the user, and a refusal writes nothing.
  if (!MaySaveTo(file_name)) return;
  const QString text = FWindow.InputPane()->Text();
  // A text too small for the background is encoded in the imported file's form and written on this
  // thread.
  if (!RunsInBackground(text.size())) {
    WriteFileBytes(file_name, SavedTextBytes(text, FWindow.ImportedForm()));
    return Saved(file_name);
  }
  // A large text is encoded and written off the user-interface thread. Cancel stops it
  // before the file is written; the file is replaced whole (WriteFileBytes) or not at all.
  FWindow.StopBackgroundWork();
  FWindow.Busy()->Describe(tr("Saving"), false);
  FWindow.BackgroundTask()->Start<bool>(
      [text, form = FWindow.ImportedForm(), file_name](TWorkControl& control) {
        const QByteArray bytes = SavedTextBytes(text, form);
        control.CheckCancelled();
        WriteFileBytes(file_name, bytes);
        return true;
      },
      [this, file_name](const std::function<bool()>& take) {
        // take() hands over the finished work; Saved runs only after the file has been written.
        take();
        Saved(file_name);
      });
}

void TViewerActions::Saved(const QString& file_name) {
  FWindow.SetCurrentFile(file_name);
  // The pane counts as unmodified, and the file joins the recent list.
  FWindow.InputPane()->SetModified(false);
  RememberFile(file_name);
}

bool TViewerActions::MaySaveTo(const QString& file_name) {
  const TTextFileForm& form = FWindow.ImportedForm();
  const QString& imported = FWindow.ImportedFile();
  // A form that saves alike, or a text that was not imported from a file, may be written anywhere
  // without asking.
  if (form.SavesAlike() || imported.isEmpty()) return true;
  const QFileInfo target(file_name);
  const QFileInfo source(imported);
  // When both files exist, their canonical paths are compared, so a link to the imported file
  // counts as that file; otherwise the absolute paths are compared.
  const bool same = target.exists() && source.exists()
                        ? target.canonicalFilePath() == source.canonicalFilePath()
                        : target.absoluteFilePath() == source.absoluteFilePath();
  // Saving over the imported file needs a yes from FConfirmer; without a confirmer it is refused.
  return !same || (FConfirmer && FConfirmer(LossySaveQuestion(imported, form)));
}

void TViewerActions::ExportBsonClick() {
  // Converted before the dialog: without a document there is nothing to ask for.
  const QByteArray bson = DocumentBson(FWindow.Document());
  const QString file_name = ChooseFile(TFileRequest::ExportBson);
  if (file_name.isEmpty()) return;
  WriteFileBytes(file_name, bson);
}

void TViewerActions::ImportBsonClick() {
  const QString file_name = ChooseFile(TFileRequest::ImportBson);
  if (file_name.isEmpty()) return;
  // Read and converted first: a file that fails leaves the pane as it was.
  const QString text = ReadBsonFileAsJson(file_name);
  FWindow.InputPane()->SetText(text);
  // The text is the BSON file's, as JSON: Save asks where to write it.
  FWindow.SetImportedText({}, {});
  // With no current file, the next Save goes to Save As.
  FWindow.SetCurrentFile(QString());
  FWindow.InputPane()->SetModified(true);
}

void TViewerActions::CompareClick() {
  const json::TJsonBaseObject* current = FWindow.TreeModel()->DocumentRoot();
  // The error comes before the dialog, so nothing is chosen in vain.
  if (current == nullptr) throw Exception(u"Parse the document first");
  const QString file_name = ChooseFile(TFileRequest::Compare);
  if (file_name.isEmpty()) return;
  // Both sides small: the comparison runs on this thread; either side large: on the background
  // task.
  if (!RunsInBackground(QFileInfo(file_name).size()) &&
      !RunsInBackground(FWindow.Document().SourceChars())) {
    return OpenCompareWindow(CompareWithFile(*current, file_name), file_name);
  }
  // The work reads the window's document: Parse and Clear stop it before the document may
  // go, and the compare window keeps a copy of its own.
  FWindow.StopBackgroundWork();
  FWindow.Busy()->Describe(tr("Comparing"), false);
  FWindow.BackgroundTask()->Start<TComparison>(
      [current, file_name](TWorkControl& control) {
        return CompareWithFile(*current, file_name, &control);
      },
      [this, file_name](const std::function<TComparison()>& take) {
        OpenCompareWindow(take(), file_name);
      });
}

void TViewerActions::OpenCompareWindow(TComparison comparison, const QString& file_name) {
  const QString& current_file = FWindow.CurrentFile();
  // An unsaved document is named "the document" in the compare window; a saved one by its file
  // name without folder.
  const QString left_name =
      current_file.isEmpty() ? tr("the document") : QFileInfo(current_file).fileName();
  // Owned by the main window, deleted when closed (TCompareWindow).
  auto* window = new TCompareWindow(
      std::move(comparison), left_name, file_name,
      [this](QString text) { FWindow.SetClipboardText(std::move(text)); }, FWindow.Window());
  window->show();
}

void TViewerActions::CopyCodeClick(TCodeForm form) {
  // The code is generated from the input pane's text, not from the tree.
  FWindow.SetClipboardText(GenerateCode(FWindow.InputPane()->Text(), form));
}

void TViewerActions::OpenRecentFile(const QString& file_name) {
  // A file that has gone is dropped from the list, yet OpenFile still runs for it.
  if (!QFileInfo::exists(file_name)) {
    FRecent.Remove(file_name);
    SaveRecentFilesLater();
    RebuildRecentMenu();
  }
  FWindow.OpenFile(file_name);
}

void TViewerActions::ClearRecentFiles() {
  FRecent.Clear();
  SaveRecentFilesLater();
  RebuildRecentMenu();
}

void TViewerActions::DropFile(const QString& file_name) {
  // A dropped file goes through RunHandler like a menu action.
  RunHandler([this, &file_name] { FWindow.OpenFile(file_name); });
}

void TViewerActions::RememberFile(const QString& file_name) {
  FRecent.Add(file_name);
  SaveRecentFilesLater();
  RebuildRecentMenu();
}

void TViewerActions::SaveRecentFilesLater() {
  FSaveRecent->start();
}

void TViewerActions::SaveRecentFiles() {
  // Stopping the timer first makes a direct call cancel any pending delayed save.
  FSaveRecent->stop();
  QSettings().setValue(kRecentFilesKey, FRecent.Files());
}

void TViewerActions::RebuildRecentMenu() {
  RecentMenu->clear();
  // Positions start at 1, so the first file's label is built with 1.
  int position = 1;
  for (const QString& file_name : FRecent.Files()) {
    QAction* action = RecentMenu->addAction(RecentFileLabel(position++, file_name));
    // Each action keeps its file name as data and in its own captured copy.
    action->setData(file_name);
    connect(action, &QAction::triggered, this,
            [this, file_name] { RunHandler([this, &file_name] { OpenRecentFile(file_name); }); });
  }
  // The separator only sits between files and Clear; with no files, Clear is the only entry and is
  // disabled.
  if (!FRecent.Files().isEmpty()) RecentMenu->addSeparator();
  QAction* clear = RecentMenu->addAction(QStringLiteral("&Clear Recent Files"));
  clear->setObjectName(QStringLiteral("ClearRecentAction"));
  clear->setEnabled(!FRecent.Files().isEmpty());
  connect(clear, &QAction::triggered, this, [this] { RunHandler([this] { ClearRecentFiles(); }); });
}

void TViewerActions::ResetSettingsClick() {
  // Nothing is reset unless the user answers yes.
  if (!FConfirmer(QStringLiteral("Reset the window's size, the splitters, the find options and "
                                 "the other view settings to their defaults?"))) {
    return;
  }
  FFindBar->ResetOptions();
  // Show Only Matches is turned off only when it is on.
  if (FWindow.PathBoxResults()->OnlyMatchesAction->isChecked()) {
    FWindow.PathBoxResults()->ShowOnlyMatches(false);
  }
  FWindow.RestoreDefaultLayout();
  // Last, so that nothing the reset changed is remembered.
  ClearRememberedSettings();
}

QString TViewerActions::ChooseFile(TFileRequest request) {
  return FFileChooser ? FFileChooser(request) : QString();
}

QString TViewerActions::RunFileDialog(TFileRequest request) {
  QFileDialog dialog(FWindow.Window());
  // BSON requests use the BSON filter and suffix; Save and Compare use JSON.
  const bool bson = request == TFileRequest::ExportBson || request == TFileRequest::ImportBson;
  dialog.setNameFilters({bson ? QStringLiteral("BSON(*.bson)") : QStringLiteral("Json(*.json)"),
                         QStringLiteral("All Files(*.*)")});
  // The default suffix is appended to a typed name that has none, for example "data" becomes
  // "data.json".
  dialog.setDefaultSuffix(bson ? QStringLiteral("bson") : QStringLiteral("json"));
  // Opens in the folder chosen last in any of these dialogs; before the first, in the dialog's own
  // default.
  if (const QString folder = LastDialogFolder(); !folder.isEmpty()) dialog.setDirectory(folder);
  if (request == TFileRequest::ImportBson || request == TFileRequest::Compare) {
    const bool compare = request == TFileRequest::Compare;
    dialog.setObjectName(compare ? QStringLiteral("CompareDialog")
                                 : QStringLiteral("ImportBsonDialog"));
    dialog.setWindowTitle(compare ? QStringLiteral("Compare With") : QStringLiteral("Import BSON"));
    // Import BSON and Compare open an existing file; Save and Export BSON accept any name and
    // save.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
  } else {
    dialog.setObjectName(bson ? QStringLiteral("ExportBsonDialog") : QStringLiteral("SaveDialog"));
    dialog.setWindowTitle(bson ? QStringLiteral("Export BSON") : QStringLiteral("Save"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
  }
  // A cancelled dialog or an empty selection gives an empty name, which every caller takes as
  // cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // The folder is remembered only for an accepted choice.
  RememberDialogFolder(dialog.selectedFiles().constFirst());
  return dialog.selectedFiles().constFirst();
}

}  // namespace quillmere::app
