/*
 * Follows its task through the Started and Stopped signals. On Started it either appears at once
 * or holds the window's input and arms a one-shot timer for the show delay. Appear lifts the hold,
 * shows the row and starts a timer that polls the task's percentage every kPollMs. Stopped stops
 * both timers, lifts the hold and hides the row, so work that ends within the delay is never seen.
 */
#include "app/widgets/busy_panel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/widgets/background_task.h"

namespace quillmere::app {

namespace {

// How often the bar reads the work's progress: often enough to look live, and the work
// itself never waits for the bar.
constexpr int kPollMs = 50;
constexpr int kMinimumBarWidth = 24;

}  // namespace

TBusyPanel::TBusyPanel(TBackgroundTask* task, QWidget* parent)
    : QWidget(parent), FTask(task), FTimer(new QTimer(this)), FShowTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("BusyPanel"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  FCaption = new QLabel(this);
  FCaption->setObjectName(QStringLiteral("BusyCaption"));
  // The caption and the bar give way in a narrow window; Cancel keeps its size.
  FCaption->setMinimumWidth(1);
  layout->addWidget(FCaption);
  FBar = new QProgressBar(this);
  FBar->setObjectName(QStringLiteral("ProgressBar"));
  FBar->setRange(0, 100);
  FBar->setTextVisible(true);
  FBar->setMinimumWidth(kMinimumBarWidth);
  layout->addWidget(FBar, 1);
  FCancel = new QPushButton(tr("Cancel"), this);
  FCancel->setObjectName(QStringLiteral("ButtonCancel"));
  layout->addWidget(FCancel);
  hide();

  FTimer->setInterval(kPollMs);
  FShowTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &TBusyPanel::Poll);
  connect(FShowTimer, &QTimer::timeout, this, &TBusyPanel::Appear);
  // Cancel goes straight to the task, whose Stopped signal then hides this row.
  connect(FCancel, &QPushButton::clicked, FTask, &TBackgroundTask::Cancel);
  connect(FTask, &TBackgroundTask::Started, this, [this] {
    // A delay of 0 or less skips the hold and shows the row at once.
    if (FShowDelay <= 0) return Appear();
    HoldInput(true);
    FShowTimer->start(FShowDelay);
  });
  connect(FTask, &TBackgroundTask::Stopped, this, [this] {
    FShowTimer->stop();
    HoldInput(false);
    FTimer->stop();
    hide();
  });
}

void TBusyPanel::Appear() {
  HoldInput(false);
  FBar->setValue(FBar->maximum() > 0 ? FTask->Percentage() : 0);
  show();
  FTimer->start();
  emit Appeared();
}

void TBusyPanel::HoldInput(bool hold) {
  // The guard keeps the filter from being installed twice, or removed when it never was.
  if (hold == FHolding) return;
  FHolding = hold;
  if (hold) {
    // A filter on the application sees the events of every object before they reach it.
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool TBusyPanel::eventFilter(QObject* watched, QEvent* event) {
  if (FHolding) {
    switch (event->type()) {
      case QEvent::Shortcut:
        return true;  // a menu's or the tree's shortcut
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ContextMenu:
        // Input is swallowed only in this panel's window, so other windows stay usable; the
        // shortcuts above are swallowed wherever they arise.
        if (const auto* widget = qobject_cast<QWidget*>(watched);
            widget != nullptr && widget->window() == window()) {
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TBusyPanel::Describe(const QString& caption, bool determinate) {
  FCaption->setText(caption);
  // A range of 0..0 makes the bar a busy indicator.
  FBar->setRange(0, determinate ? 100 : 0);
}

void TBusyPanel::Poll() {
  // A busy bar (range 0..0) has no value to update.
  if (FBar->maximum() > 0) FBar->setValue(FTask->Percentage());
}

}  // namespace quillmere::app
