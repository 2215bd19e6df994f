// The progress row shown while work runs off the user-interface thread: what runs, a
// progress bar and a Cancel button. Hidden while its task is idle.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quillmere::app {

class TBackgroundTask;

class TBusyPanel : public QWidget {
  Q_OBJECT

 public:
  // Watches `task` (not owned; must outlive this panel): shown when it starts, hidden when it
  // stops; Cancel cancels it.
  TBusyPanel(TBackgroundTask* task, QWidget* parent = nullptr);

  // What the next work is called ("Parsing"); `determinate` false shows a busy bar instead of
  // a percentage (work whose length is not known ahead).
  void Describe(const QString& caption, bool determinate);

  QLabel* Caption() const { return FCaption; }
  QProgressBar* Bar() const { return FBar; }
  QPushButton* CancelButton() const { return FCancel; }

 private:
  void Poll();

  TBackgroundTask* FTask;
  QLabel* FCaption;
  QProgressBar* FBar;
  QPushButton* FCancel;
  QTimer* FTimer;
};

}  // namespace quillmere::app
