#pragma once

#include "base/Wait.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace kestro::gui {

// The small modal window of a wait: "Waiting for the broker at 127.0.0.1:7251 ... 4 s" and a
// Cancel that ends the wait.
class frmWaitProgress : public QDialog {
    Q_OBJECT
public:
    frmWaitProgress(OperatorWait& wait, QWidget* parent);
    void refresh();
    QLabel* lblWaiting;
    QPushButton* cmdCancel;

private:
    OperatorWait& m_wait;
};

// Shows the operator every wait that lasts longer than a blink (showAfterMs), over the main
// window, modal: while a wait runs, the thread's events keep windows painting, but input reaches
// only its progress window, so nothing else starts meanwhile.
class WaitProgress final : public QObject, public WaitObserver {
    Q_OBJECT
public:
    explicit WaitProgress(int showAfterMs = 300);
    ~WaitProgress() override;
    void waitStarted(OperatorWait& wait) override;
    void waitEnded(OperatorWait& wait) override;

    // The progress window shown now, nullptr when none (tests press its Cancel).
    frmWaitProgress* shown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown;
    std::vector<std::unique_ptr<Shown>> m_waits; // innermost last
    int m_showAfterMs;
};

} // namespace kestro::gui
