// Driver of bench/viewer_big: generates the large twitter-like documents and measures one
// of them in the real main window (run it under QT_QPA_PLATFORM=offscreen).
//
//   viewer_big_driver generate TWITTER_JSON TARGET_BYTES INDENTED_OUT MINIFIED_OUT
//   viewer_big_driver measure FILE
//   viewer_big_driver window FILE
//   viewer_big_driver actions FILE
//
// measure prints "KEY VALUE" lines: file_bytes, import_ms, parse_ms (the model parse of the
// UTF-16 text alone, best of three), set_text_ms (the text into Memo1), parse_to_root_ms
// (Button2Click until the tree has painted its root item), peak_bytes (VmHWM of the process
// with the document shown), rss_bytes (VmRSS then), document_bytes (what the first parse added to
// VmRSS: the memory the document holds), expand_items and expand_ms (expanding the node
// $.related_users, whose 1,000 items are then painted), expand_statuses_items and
// expand_statuses_ms (the same for $.statuses).
//
// window measures what a user sees, in a fresh process: Import of FILE through the window
// (off the user-interface thread above the background threshold) and Parse, until the
// tree has painted its root item. It prints file_bytes, import_ms (until the text is in
// Memo1), parse_ms (Parse until the root item is painted), import_to_tree_ms (both),
// longest_stall_ms (the longest time the user-interface thread did not serve its event
// loop meanwhile), peak_bytes (VmHWM with the document shown), file_pages_bytes (RssFile
// then: the part of the resident pages that map files, the program and its libraries) and
// scroll_paint_ms (the slowest repaint of Memo1 scrolled to the middle, the end and the far
// right).
//
// actions imports and parses FILE through the window as window does, then runs each action
// of the window on it in turn, as a user would, and prints for each the longest time the
// user-interface thread did not serve its event loop from the action until its work (off
// that thread or not) has ended, as stall_<action>_ms, and how long it took in all, as
// <action>_ms: find (Find of a frequent text until all matches are counted), copy_root and
// copy_root_compact (Copy Value and Copy Value Compact of the root item, questions answered
// yes), save (Save As to a new file), expand_levels (Expand All, answered "Expand 2
// Levels"), collapse_levels (Collapse All after it), expand_all (Expand All, answered
// "Expand All"), collapse_all (Collapse All after it), format and minify (the input pane's
// text).
#include <malloc.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/import_file.h"
#include "app/core/json_tree_model.h"
#include "app/core/tree_finder.h"
#include "app/core/viewer_document.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/find_bar.h"
#include "app/widgets/large_text_view.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"
#include "app/widgets/tree_text_link.h"
#include "app/widgets/viewer_actions.h"
#include "model/json.h"
#include "platform/large_pages.h"
#include "platform/utf.h"

namespace {

using quillmere::json::TJsonArray;
using quillmere::json::TJsonBaseObject;
using quillmere::json::TJsonObject;

// A "VmHWM:" (peak) or "VmRSS:" (current) figure of /proc/self/status, in bytes.
long long StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key))) * 1024;
  }
  return -1;
}

void WriteUtf8(const std::string& file_name, const TJsonBaseObject& document, bool compact) {
  const std::string bytes = quillmere::utf::Utf16ToUtf8(document.ToJSON(compact).View());
  std::ofstream(file_name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::printf("%s %zu bytes\n", file_name.c_str(), bytes.size());
}

// The statuses of twitter.json repeated until the text has about `target` bytes, with
// "related_users": 1,000 user objects, and the search metadata.
std::unique_ptr<TJsonObject> TwitterLike(const TJsonObject& sample, std::size_t target,
                                         bool compact) {
  auto source = sample.Clone();
  TJsonArray* statuses = source->GetArray(u"statuses");
  const std::size_t round = quillmere::utf::Utf16ToUtf8(statuses->ToJSON(compact).View()).size();
  const std::size_t rounds = std::max<std::size_t>(1, target / round);
  auto document = std::make_unique<TJsonObject>();
  TJsonArray* out = document->GetArray(u"statuses");
  for (std::size_t r = 0; r < rounds; ++r) {
    for (std::int32_t i = 0; i < statuses->Count(); ++i)
      out->AddObject(statuses->GetObject(i)->Clone());
  }
  TJsonArray* users = document->GetArray(u"related_users");
  for (std::int32_t i = 0; users->Count() < 1000; i = (i + 1) % statuses->Count()) {
    users->AddObject(statuses->GetObject(i)->GetObject(u"user")->Clone());
  }
  document->SetObject(u"search_metadata", source->GetObject(u"search_metadata")->Clone());
  return document;
}

int Generate(char** argv) {
  QFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  const QByteArray bytes = file.readAll();
  auto parsed = TJsonBaseObject::ParseUtf8(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  const auto& sample = static_cast<const TJsonObject&>(*parsed);
  const auto target = static_cast<std::size_t>(std::stoll(argv[3]));
  WriteUtf8(argv[4], *TwitterLike(sample, target, false), false);
  WriteUtf8(argv[5], *TwitterLike(sample, target, true), true);
  return 0;
}

double Ms(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Expands the root's child whose label starts with `name` and waits until it has painted.
void MeasureExpand(quillmere::app::TForm1& form, const QString& name, const char* key) {
  quillmere::app::TJsonTreeModel* model = form.TreeModel();
  const QModelIndex root = model->index(0, 0);
  for (int row = 0; row < model->rowCount(root); ++row) {
    const QModelIndex item = model->index(row, 0, root);
    if (!model->Label(item).startsWith(name)) continue;
    form.Tree()->scrollTo(item, QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    form.Tree()->viewport()->repaint();
    QElapsedTimer timer;
    timer.start();
    form.Tree()->expand(item);
    QCoreApplication::processEvents();
    form.Tree()->viewport()->repaint();
    std::printf("%s_items %d\n%s_ms %.2f\n", key, model->rowCount(item), key, Ms(timer));
    return;
  }
}

// Runs the event loop until the window's background work is done.
// (A loop that sleeps until the work's result arrives, as the application's own does.)
void WaitForWork(quillmere::app::TForm1& form) {
  quillmere::app::TBackgroundTask* task = form.BackgroundTask();
  if (task->IsRunning()) {
    QEventLoop loop;
    QObject::connect(task, &quillmere::app::TBackgroundTask::Stopped, &loop, &QEventLoop::quit);
    loop.exec();
  }
  QCoreApplication::processEvents();
}

// Measures the longest time the user-interface thread does not serve its event loop: a
// timer that should fire every 10 ms, and the longest gap between two of its ticks.
class TStallMeter {
 public:
  TStallMeter() {
    FTicker.setInterval(10);
    QObject::connect(&FTicker, &QTimer::timeout, [this] {
      FLongest = std::max(FLongest, Ms(FSinceTick));
      FSinceTick.start();
    });
  }
  void Start() {
    FLongest = 0;
    FSinceTick.start();
    FTicker.start();
  }
  // The longest stall since Start.
  double Stop() {
    FTicker.stop();
    FLongest = std::max(FLongest, Ms(FSinceTick));
    return FLongest;
  }

 private:
  QTimer FTicker;
  QElapsedTimer FSinceTick;
  double FLongest = 0;
};

int Measure(int argc, char** argv) {
  quillmere::app::TApplication app(argc, argv);
  const QString file_name = QString::fromLocal8Bit(argv[2]);
  std::printf("file_bytes %lld\n", static_cast<long long>(QFile(file_name).size()));

  QElapsedTimer timer;
  timer.start();
  const QString text = quillmere::app::ReadImportedFile(file_name);
  std::printf("import_ms %.1f\n", Ms(timer));

  double parse_ms = 1e300;
  long long document_bytes = 0;
  for (int run = 0; run < 3; ++run) {
    const long long rss_before = StatusBytes("VmRSS:");
    timer.start();
    auto document = TJsonBaseObject::Parse(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    parse_ms = std::min(parse_ms, Ms(timer));
    if (run == 0) document_bytes = StatusBytes("VmRSS:") - rss_before;
  }
  std::printf("parse_ms %.1f\n", parse_ms);
  std::printf("document_bytes %lld\n", document_bytes);
  // The parses above freed their documents into this thread's heap; Parse in the window
  // builds its document on a worker, whose heap is another. Hand the freed memory back,
  // so that the peak below is that of the document shown, not of the runs before it.
  malloc_trim(0);

  quillmere::app::TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  timer.start();
  form.InputPane()->SetText(text);
  QCoreApplication::processEvents();
  std::printf("set_text_ms %.1f\n", Ms(timer));

  timer.start();
  form.Button2Click();
  WaitForWork(form);
  form.Tree()->viewport()->repaint();
  std::printf("parse_to_root_ms %.1f\n", Ms(timer));
  if (form.TreeModel()->rowCount() != 1 || form.Document().JsonRoot() == nullptr) {
    std::fprintf(stderr, "viewer_big_driver: the document was not shown\n");
    return 1;
  }
  std::printf("peak_bytes %lld\n", StatusBytes("VmHWM:"));
  std::printf("rss_bytes %lld\n", StatusBytes("VmRSS:"));

  form.Tree()->expand(form.TreeModel()->index(0, 0));
  MeasureExpand(form, QStringLiteral("related_users"), "expand");
  MeasureExpand(form, QStringLiteral("statuses"), "expand_statuses");
  return 0;
}

int Window(int argc, char** argv) {
  quillmere::app::TApplication app(argc, argv);
  const QString file_name = QString::fromLocal8Bit(argv[2]);
  std::printf("file_bytes %lld\n", static_cast<long long>(QFile(file_name).size()));
  quillmere::app::TForm1 form;
  form.show();
  QCoreApplication::processEvents();

  TStallMeter stall;
  QElapsedTimer total;
  total.start();
  stall.Start();
  form.ImportFile(file_name);
  WaitForWork(form);
  const double import_ms = Ms(total);
  QElapsedTimer parse;
  parse.start();
  form.Button2Click();
  WaitForWork(form);
  form.Tree()->viewport()->repaint();
  const double parse_ms = Ms(parse);
  const double import_to_tree_ms = Ms(total);
  const double longest_stall = stall.Stop();
  if (form.TreeModel()->rowCount() != 1 || form.Document().JsonRoot() == nullptr) {
    std::fprintf(stderr, "viewer_big_driver: the document was not shown\n");
    return 1;
  }
  std::printf("import_ms %.1f\nparse_ms %.1f\nimport_to_tree_ms %.1f\nlongest_stall_ms %.1f\n",
              import_ms, parse_ms, import_to_tree_ms, longest_stall);
  std::printf("peak_bytes %lld\n", StatusBytes("VmHWM:"));
  // Of which pages of files (the program and its libraries: Qt alone about 15 MB), shared
  // with every other process that maps them and given back at will.
  std::printf("file_pages_bytes %lld\n", StatusBytes("RssFile:"));

  // Scrolling the input pane: each position repainted once, the slowest counted.
  double scroll_ms = 0;
  if (quillmere::app::TLargeTextView* view = form.InputPane()->LargeView();
      form.InputPane()->IsLarge()) {
    QScrollBar* vertical = view->verticalScrollBar();
    QScrollBar* horizontal = view->horizontalScrollBar();
    const std::pair<int, int> positions[] = {{vertical->maximum() / 2, 0},
                                             {vertical->maximum(), 0},
                                             {vertical->maximum() / 2, horizontal->maximum()},
                                             {0, horizontal->maximum() / 2}};
    for (const auto& [line, column] : positions) {
      QElapsedTimer timer;
      timer.start();
      vertical->setValue(line);
      horizontal->setValue(column);
      view->viewport()->repaint();
      scroll_ms = std::max(scroll_ms, Ms(timer));
    }
  }
  std::printf("scroll_paint_ms %.2f\n", scroll_ms);
  return 0;
}

// Runs `action` as the event loop would and waits until the window's work for it has
// ended (`done` true); prints its longest stall and its whole time.
template <class Action, class Done>
void MeasureAction(const char* name, quillmere::app::TForm1& form, Action action, Done done) {
  TStallMeter stall;
  QElapsedTimer total;
  total.start();
  stall.Start();
  quillmere::app::RunHandler(action);
  WaitForWork(form);
  while (!done()) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  QCoreApplication::processEvents();
  const double whole = Ms(total);
  std::printf("stall_%s_ms %.1f\n%s_ms %.1f\n", name, stall.Stop(), name, whole);
  std::fflush(stdout);
}

int Actions(int argc, char** argv) {
  using quillmere::app::TForm1;
  using quillmere::app::TViewerActions;
  quillmere::app::TApplication app(argc, argv);
  app.SetErrorReporter(
      [](const QString& message) { std::fprintf(stderr, "error: %s\n", qPrintable(message)); });
  const QString file_name = QString::fromLocal8Bit(argv[2]);
  std::printf("file_bytes %lld\n", static_cast<long long>(QFile(file_name).size()));
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  form.ImportFile(file_name);
  WaitForWork(form);
  form.Button2Click();
  WaitForWork(form);
  if (form.TreeModel()->rowCount() != 1 || form.Document().JsonRoot() == nullptr) {
    std::fprintf(stderr, "viewer_big_driver: the document was not shown\n");
    return 1;
  }
  TViewerActions* actions = form.Actions();
  actions->SetConfirmer([](const QString&) { return true; });
  const QTemporaryDir folder;
  actions->SetFileChooser(
      [&folder](TViewerActions::TFileRequest) { return folder.filePath(QStringLiteral("saved")); });
  const auto idle = [] { return true; };

  quillmere::app::TTreeFinder* finder = actions->FindBar()->Finder();
  MeasureAction(
      "find", form,
      [&] {
        actions->FindBar()->Open();
        actions->FindBar()->FindEdit->setText(QStringLiteral("Mozilla"));
      },
      [finder] { return !finder->IsRunning(); });
  actions->FindBar()->Close();

  form.Tree()->setCurrentIndex(form.TreeModel()->index(0, 0));
  MeasureAction(
      "copy_root", form, [&] { actions->CopyNode(TViewerActions::TCopy::Value); }, idle);
  MeasureAction(
      "copy_root_compact", form, [&] { actions->CopyNode(TViewerActions::TCopy::CompactValue); },
      idle);
  MeasureAction(
      "save", form, [&] { actions->SaveAsClick(); }, idle);

  form.SetExpandConfirm([] { return TForm1::TExpandChoice::FirstLevels; });
  MeasureAction(
      "expand_levels", form, [&] { form.Button3Click(); }, idle);
  MeasureAction(
      "collapse_levels", form, [&] { form.Button4Click(); }, idle);
  form.SetExpandConfirm([] { return TForm1::TExpandChoice::All; });
  MeasureAction(
      "expand_all", form, [&] { form.Button3Click(); }, idle);
  MeasureAction(
      "collapse_all", form, [&] { form.Button4Click(); }, idle);

  // The tree and the text linked: the index of the text (built on its thread after Parse),
  // then a look-up each way near the text's end.
  auto* link = form.findChild<quillmere::app::TTreeTextLink*>(QStringLiteral("TreeTextLink"));
  MeasureAction(
      "link_index", form, [] {}, [link] { return link->IndexReady(); });
  MeasureAction(
      "link_tree_to_text", form,
      [&] {
        QModelIndex item = form.TreeModel()->index(0, 0);
        for (int level = 0; level < 3 && form.TreeModel()->rowCount(item) > 0; ++level) {
          item = form.TreeModel()->index(form.TreeModel()->rowCount(item) - 1, 0, item);
        }
        form.Tree()->setCurrentIndex(item);
      },
      idle);
  MeasureAction(
      "link_text_to_tree", form,
      [&] {
        const qsizetype at = form.InputPane()->Text().size() - 100;
        form.InputPane()->SelectRange(at, at);
        link->FollowCursorNow();
      },
      idle);
  MeasureAction(
      "format", form, [&] { form.Button_formatClick(); }, idle);
  MeasureAction(
      "minify", form, [&] { form.Button_minifyClick(); }, idle);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the viewer does: large pages where the system gives them on request, which saves
  // page faults and the user-interface thread's waits on the memory map while a worker
  // fills gigabytes (Copy Value of a 1 GB document stalled 185 ms without, 61 ms with).
  quillmere::platform::RestartWithLargePages(argv);
  try {
    if (argc == 6 && std::string(argv[1]) == "generate") return Generate(argv);
    if (argc == 3 && std::string(argv[1]) == "measure") return Measure(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "window") return Window(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "actions") return Actions(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "viewer_big_driver: %s\n", e.what());
    return 1;
  }
  std::fprintf(
      stderr,
      "usage: viewer_big_driver generate TWITTER_JSON TARGET_BYTES INDENTED_OUT MINIFIED_OUT\n"
      "       viewer_big_driver measure FILE\n"
      "       viewer_big_driver window FILE\n"
      "       viewer_big_driver actions FILE\n");
  return 2;
}
