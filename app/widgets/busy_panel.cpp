#include "app/widgets/busy_panel.h"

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

}  // namespace

TBusyPanel::TBusyPanel(TBackgroundTask* task, QWidget* parent)
    : QWidget(parent), FTask(task), FTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("BusyPanel"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  FCaption = new QLabel(this);
  FCaption->setObjectName(QStringLiteral("BusyCaption"));
  layout->addWidget(FCaption);
  FBar = new QProgressBar(this);
  FBar->setObjectName(QStringLiteral("ProgressBar"));
  FBar->setRange(0, 100);
  FBar->setTextVisible(true);
  layout->addWidget(FBar, 1);
  FCancel = new QPushButton(tr("Cancel"), this);
  FCancel->setObjectName(QStringLiteral("ButtonCancel"));
  layout->addWidget(FCancel);
  hide();

  FTimer->setInterval(kPollMs);
  connect(FTimer, &QTimer::timeout, this, &TBusyPanel::Poll);
  connect(FCancel, &QPushButton::clicked, FTask, &TBackgroundTask::Cancel);
  connect(FTask, &TBackgroundTask::Started, this, [this] {
    FBar->setValue(0);
    show();
    FTimer->start();
  });
  connect(FTask, &TBackgroundTask::Stopped, this, [this] {
    FTimer->stop();
    hide();
  });
}

void TBusyPanel::Describe(const QString& caption, bool determinate) {
  FCaption->setText(caption);
  // A range of 0..0 makes the bar a busy indicator.
  FBar->setRange(0, determinate ? 100 : 0);
}

void TBusyPanel::Poll() {
  if (FBar->maximum() > 0) FBar->setValue(FTask->Percentage());
}

}  // namespace quillmere::app
