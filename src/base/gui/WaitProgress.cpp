/*
 * Puts up a progress window for each wait that outlasts a delay and holds back other input while
 * waits run. waitStarted adds an entry with a timer, whose first timeout builds the window and
 * whose later ones refresh the seconds; waitEnded takes both down. One event filter on the
 * application serves all entries: it goes in with the first and comes out with the last, and uses
 * shown() to decide which window may have input.
 */
#include "base/gui/WaitProgress.h"

#include "base/gui/Accessibility.h"
#include "base/gui/Controls.h"
#include "base/gui/Modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace kestro::gui {

using namespace controls;

frmWaitProgress::frmWaitProgress(OperatorWait& wait, QWidget* parent)
    : QDialog(parent), m_wait(wait)
{
    setObjectName(QStringLiteral("frmWaitProgress"));
    setWindowTitle(QStringLiteral("Please wait"));
    setWindowModality(Qt::ApplicationModal);
    lblWaiting = label(this, "lblWaiting", QString());
    lblWaiting->setWordWrap(false);
    cmdCancel = button(this, "cmdCancel", QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWaiting);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Cancel, Escape and the close box all end the wait.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { m_wait.cancel(); });
    connect(this, &QDialog::rejected, this, [this] { m_wait.cancel(); });
    refresh();
}

void frmWaitProgress::refresh()
{
    // Whole seconds, rounded down: 4900 ms shows as 4 s.
    lblWaiting->setText(QStringLiteral("Waiting for %1 ... %2 s")
                            .arg(m_wait.what())
                            .arg(m_wait.elapsedMs() / 1000));
}

// The state of one running wait. The window stays null until the timer first fires, so a short
// wait never builds one.
struct WaitProgress::Shown {
    OperatorWait* wait;
    QTimer timer;
    QPointer<frmWaitProgress> window;
    bool arrowPointer = false;
};

WaitProgress::WaitProgress(int showAfterMs) : m_showAfterMs(showAfterMs) {}

WaitProgress::~WaitProgress()
{
    if (!m_waits.empty())
        qApp->removeEventFilter(this);
}

// Searches from the innermost wait outwards, passing over waits whose window is not built yet or
// has been hidden.
frmWaitProgress* WaitProgress::shown() const
{
    for (auto it = m_waits.rbegin(); it != m_waits.rend(); ++it)
        if ((*it)->window && (*it)->window->isVisible())
            return (*it)->window;
    return nullptr;
}

void WaitProgress::waitStarted(OperatorWait& wait)
{
    if (m_waits.empty())
        qApp->installEventFilter(this);
    auto entry = std::make_unique<Shown>();
    entry->wait = &wait;
    // The entry lives on the heap, so this pointer stays good when m_waits grows or erases others;
    // the timer that uses it dies with the entry.
    Shown* raw = entry.get();
    entry->timer.setInterval(m_showAfterMs);
    connect(&entry->timer, &QTimer::timeout, this, [raw] {
        if (!raw->window) {
            raw->window = new frmWaitProgress(*raw->wait, mainWindow());
            // Closing must only hide the window: the entry keeps it until waitEnded deletes it,
            // and a later timeout must not build a second one.
            raw->window->setAttribute(Qt::WA_DeleteOnClose, false);
            nameInputsByLabels(raw->window);
            raw->window->show();
            raw->window->raise();
            raw->window->activateWindow();
            // The operator points at Cancel with the normal pointer, not the hourglass.
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            raw->arrowPointer = true;
            // The first timeout came after m_showAfterMs; from here on the timer only keeps the
            // seconds current, four times a second.
            raw->timer.setInterval(250);
        }
        raw->window->refresh();
    });
    entry->timer.start();
    m_waits.push_back(std::move(entry));
}

void WaitProgress::waitEnded(OperatorWait& wait)
{
    for (auto it = m_waits.begin(); it != m_waits.end(); ++it) {
        if ((*it)->wait != &wait)
            continue;
        Shown& entry = **it;
        entry.timer.stop();
        // Override cursors form a stack, so only an entry that pushed the arrow may pop one.
        if (entry.arrowPointer)
            QGuiApplication::restoreOverrideCursor();
        delete entry.window.data();
        m_waits.erase(it);
        break;
    }
    if (m_waits.empty())
        qApp->removeEventFilter(this);
}

// Answering true swallows the event, false lets it through. Event types not listed, such as paint
// and timer events, pass, so windows keep drawing during a wait.
bool WaitProgress::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        break;
    case QEvent::Close:
        // The window manager's close box; the program closing its own windows goes on.
        if (event->spontaneous())
            break;
        return false;
    default:
        return false;
    }
    // Input is for the progress window of the innermost wait only.
    const frmWaitProgress* progress = shown();
    // Before a progress window is up, progress is null and neither test below can match, so all
    // listed input is dropped.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (progress && widget && (widget == progress || progress->isAncestorOf(widget)))
        return false;
    // Input reaches the native QWindow before Qt hands it to a widget, so the progress window's
    // own handle must pass as well.
    if (auto* window = qobject_cast<QWindow*>(watched);
        window && progress && progress->windowHandle() == window)
        return false;
    event->ignore();
    return true;
}

} // namespace kestro::gui
