#include "app/widgets/find_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "app/core/json_tree_model.h"
#include "app/core/tree_finder.h"
#include "app/widgets/application.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"
#include "app/widgets/viewer_actions.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::TApplication;
using quillmere::app::TFindBar;
using quillmere::app::TForm1;
using quillmere::app::TJsonTreeModel;
using quillmere::app::TTreeFinder;
using quillmere::testing::Ui;

namespace {

constexpr int kSearchTimeout = 120000;

// `count` records [{"id": 0, "name": "n0", "tags": ["a", "b"]}, ...] on separate lines,
// with "needle" as the name of the records listed in `needles`.
QString Records(int count, const QList<int>& needles) {
  QString text = QStringLiteral("[\n");
  for (int i = 0; i < count; ++i) {
    const QString name =
        needles.contains(i) ? QStringLiteral("needle") : QStringLiteral("n%1").arg(i);
    text +=
        QStringLiteral("{\"id\": %1, \"name\": \"%2\", \"tags\": [\"a\", \"b\"]}").arg(i).arg(name);
    text += i + 1 < count ? u",\n" : u"\n";
  }
  text += u']';
  return text;
}

// Records in the large documents: some megabytes, yet below the size that Parse hands to a
// worker thread, so the tree and the search start as soon as Parse returns.
constexpr int kLargeRecords = 60000;

}  // namespace

class TstFindBar : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    errors.clear();
    // Each test starts as a first run: the find options and Show Only Matches are remembered.
    QSettings().clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    form = std::make_unique<TForm1>();
    bar = form->Actions()->FindBar();
    model = form->TreeModel();
    tree = Ui(*form).TreeViewJson;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() {
    QVERIFY(errors.isEmpty());
    form.reset();
  }

  void ctrlFOpensTheBarAndEscapeClosesIt() {
    QVERIFY(bar->isHidden());
    Ui(*form).Memo1->Editor()->setFocus();
    QTest::keySequence(form.get(), QKeySequence::Find);
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), bar->FindEdit);
    // The bar sits between the panel's empty top strip and the tree.
    QVERIFY(bar->geometry().bottom() < tree->geometry().top());
    QTest::keyClick(bar->FindEdit, Qt::Key_Escape);
    QVERIFY(bar->isHidden());
    QCOMPARE(QApplication::focusWidget(), tree);
  }

  void nextAndPreviousWalkTheMatches() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    bar->Open();
    QTest::keyClicks(bar->FindEdit, QStringLiteral("key"));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->Finder()->IsRunning(), kSearchTimeout);
    QCOMPARE(bar->CountLabel->text(), QStringLiteral("3 matches"));
    QVERIFY(!tree->isExpanded(model->index(0, 0)));

    const auto current = [&] { return model->Path(tree->currentIndex()); };
    QTest::keyClick(bar->FindEdit, Qt::Key_Return);
    QCOMPARE(current(), QStringLiteral("$.bar.key"));
    QVERIFY(tree->isExpanded(model->index(0, 0)));
    QVERIFY(tree->isExpanded(model->IndexAt({1})));
    QVERIFY(tree->selectionModel()->isSelected(tree->currentIndex()));
    QCOMPARE(bar->CountLabel->text(), QStringLiteral("1 of 3 matches"));

    QTest::keySequence(form.get(), QKeySequence::FindNext);
    QCOMPARE(current(), QStringLiteral("$.array[2].key1"));
    QVERIFY(tree->isExpanded(model->IndexAt({2, 2})));
    QTest::mouseClick(bar->NextButton, Qt::LeftButton);
    QCOMPARE(current(), QStringLiteral("$.array[2].key2"));
    QTest::mouseClick(bar->NextButton, Qt::LeftButton);  // wraps around
    QCOMPARE(current(), QStringLiteral("$.bar.key"));
    QTest::keyClick(bar->FindEdit, Qt::Key_Return, Qt::ShiftModifier);  // and back
    QCOMPARE(current(), QStringLiteral("$.array[2].key2"));
    QTest::keySequence(form.get(), QKeySequence::FindPrevious);
    QCOMPARE(current(), QStringLiteral("$.array[2].key1"));
    QCOMPARE(bar->CountLabel->text(), QStringLiteral("2 of 3 matches"));
    // The match found is shown as a click shows it.
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.array[2].key1"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("value1"));
  }

  void optionsChangeWhatIsFound_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("options");  // object names of the boxes to toggle
    QTest::addColumn<QString>("count");
    QTest::newRow("keys and values") << "bar" << QStringList{} << "3 matches";
    QTest::newRow("values only") << "bar" << QStringList{"FindKeys"} << "1 match";
    QTest::newRow("case") << "VALUE" << QStringList{"FindCase"} << "No matches";
    QTest::newRow("any case") << "VALUE" << QStringList{} << "3 matches";
    QTest::newRow("regex") << "^value\\d$" << QStringList{"FindRegex"} << "2 matches";
    QTest::newRow("paths") << "subarray[" << QStringList{"FindPaths", "FindKeys", "FindValues"}
                           << "2 matches";
    QTest::newRow("nothing") << "zzz" << QStringList{} << "No matches";
  }
  void optionsChangeWhatIsFound() {
    QFETCH(QString, text);
    QFETCH(QStringList, options);
    QFETCH(QString, count);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    bar->Open();
    for (const QString& name : options) bar->findChild<QCheckBox*>(name)->toggle();
    bar->FindEdit->setText(text);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->Finder()->IsRunning(), kSearchTimeout);
    QCOMPARE(bar->CountLabel->text(), count);
  }

  void badExpressionIsShownInTheBar() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    bar->Open();
    bar->RegexBox->setChecked(true);
    bar->FindEdit->setText(QStringLiteral("a("));
    QVERIFY2(bar->CountLabel->text().startsWith(QStringLiteral("Invalid regular expression: ")),
             qPrintable(bar->CountLabel->text()));
    bar->FindNext();  // nothing to go to
    QVERIFY(!tree->currentIndex().isValid());
    bar->FindEdit->setText(QStringLiteral("a\\("));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->Finder()->IsRunning(), kSearchTimeout);
    QCOMPARE(bar->CountLabel->text(), QStringLiteral("No matches"));
  }

  // A document of some megabytes: the search runs beside the event loop, its matches
  // arrive before it ends, and the last match lies deep in a long array.
  void findSpansALargeDocument() {
    const int count = kLargeRecords;
    Ui(*form).Memo1->SetText(Records(count, {7, 50000, count - 1}));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QSignalSpy added(bar->Finder(), &TTreeFinder::MatchesAdded);
    QSignalSpy finished(bar->Finder(), &TTreeFinder::Finished);
    bar->Open();
    // Every member "name" matches by its key and most by their value too; each counts once.
    bar->FindEdit->setText(QStringLiteral("n"));
    QVERIFY(finished.wait(kSearchTimeout));
    QVERIFY(added.count() > 1);
    QCOMPARE(bar->Finder()->Count(), std::uint64_t{count});
    QCOMPARE(bar->CountLabel->text(), QStringLiteral("%1 matches").arg(count));

    bar->FindEdit->setText(QStringLiteral("needle"));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->Finder()->IsRunning(), kSearchTimeout);
    QCOMPARE(bar->CountLabel->text(), QStringLiteral("3 matches"));
    bar->FindPrevious();
    QCOMPARE(model->Path(tree->currentIndex()), QStringLiteral("$[%1].name").arg(count - 1));
    QVERIFY(tree->isExpanded(model->IndexAt({count - 1})));
    // The match is scrolled into view.
    QVERIFY(tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())));
    bar->FindPrevious();
    QCOMPARE(model->Path(tree->currentIndex()), QStringLiteral("$[50000].name"));
  }

  // Parse and Clear replace or drop the document while a search reads it: the search
  // stops first, and an open bar searches the new document.
  void newDocumentDuringASearch() {
    Ui(*form).Memo1->SetText(Records(kLargeRecords, {}));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    bar->Open();
    bar->FindEdit->setText(QStringLiteral("tags"));
    QVERIFY(bar->Finder()->IsRunning());
    Ui(*form).Memo1->SetText(Records(3, {}));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->Finder()->IsRunning(), kSearchTimeout);
    QCOMPARE(bar->CountLabel->text(), QStringLiteral("3 matches"));

    Ui(*form).Memo1->SetText(Records(kLargeRecords, {}));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(bar->Finder()->IsRunning());
    QTest::mouseClick(Ui(*form).Button6, Qt::LeftButton);  // Clear
    QTRY_VERIFY_WITH_TIMEOUT(!bar->Finder()->IsRunning(), kSearchTimeout);
    QCOMPARE(bar->CountLabel->text(), QStringLiteral("No matches"));

    // Closing the window mid-search waits for the search.
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    Ui(*form).Memo1->SetText(Records(kLargeRecords, {}));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(bar->Finder()->IsRunning());
    form.reset();
  }

 private:
  std::unique_ptr<TForm1> form;
  TFindBar* bar = nullptr;
  TJsonTreeModel* model = nullptr;
  QTreeView* tree = nullptr;
  QStringList errors;
};

int main(int argc, char** argv) {
  const quillmere::testing::TOffscreenScreen screen(QSize(1280, 800));
  TApplication app(argc, argv);
  const quillmere::testing::TTemporarySettings settings(QStringLiteral("tst_find_bar"));
  TstFindBar test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_find_bar.moc"
