// The progress row shown while work runs off the user-interface thread: what runs, a
// progress bar and a Cancel button. Hidden while its task is idle.
//
// The row appears only once the work has run for a moment (ShowDelayMs): work that ends
// sooner (a 10 MB file parses in a few hundredths of a second) leaves the window as it
// was, with nothing repainted, where a row shown and hidden again would only flicker and
// take time from the work. Until the row appears the window takes no input from the
// mouse or the keyboard, as if the controls that the row's Appeared disables were
// disabled already.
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

  static constexpr int kShowDelayMs = 250;
  // 0 shows the row as the work starts.
  void SetShowDelay(int ms) { FShowDelay = ms; }

  QLabel* Caption() const { return FCaption; }
  QProgressBar* Bar() const { return FBar; }
  QPushButton* CancelButton() const { return FCancel; }

 signals:
  // The row has appeared: the work has run for the show delay and goes on.
  void Appeared();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Appear();
  void HoldInput(bool hold);
  void Poll();

  TBackgroundTask* FTask;
  QLabel* FCaption;
  QProgressBar* FBar;
  QPushButton* FCancel;
  QTimer* FTimer;
  QTimer* FShowTimer;
  int FShowDelay = kShowDelayMs;
  bool FHolding = false;  // the window's input is held until the row appears
};

}  // namespace quillmere::app
