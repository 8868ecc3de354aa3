#include "base/gui/WindowFit.h"

#include "base/gui/Modal.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kestro::gui {

namespace {

// The page's size hint when its window was last fitted to its content.
constexpr const char* fittedHint = "kestroFittedHint";

// A scroll area whose size hint is its page's whole natural size, so that the window around it
// asks for all the room its content needs; it still shrinks to a little, and then scrolls.
class PageScrollArea final : public QScrollArea {
public:
    explicit PageScrollArea(QWidget* parent) : QScrollArea(parent) {}

    QSize sizeHint() const override
    {
        const QWidget* page = widget();
        if (!page)
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return page->sizeHint().expandedTo(page->minimumSizeHint()) + QSize(frame, frame);
    }
};

// The MDI frame that hosts the window, if it is a child window.
QMdiSubWindow* hostingFrame(QWidget* window)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    return frame && frame->widget() == window ? frame : nullptr;
}

// A window given back the place and size the operator left it at keeps that size: what no
// longer fits scrolls inside (a smaller window shows scroll bars, which alone widen the hint).
bool sizedByOperator(QWidget* window)
{
    const QWidget* frame = hostingFrame(window);
    return window->property("kestroRememberedGeometry").toBool() ||
           (frame && frame->property("kestroRememberedGeometry").toBool());
}

// Follows the page's layout: the window's size hint changes with it, and a child window grows
// (within the area) to show what was added.
class PageWatcher final : public QObject {
public:
    PageWatcher(QWidget* window, QScrollArea* area, QWidget* page)
        : QObject(page), m_window(window), m_area(area)
    {
        page->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && !m_pending && m_window) {
            m_pending = true;
            QMetaObject::invokeMethod(
                this, [this] { follow(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow()
    {
        m_pending = false;
        if (!m_window || !m_area)
            return;
        m_area->updateGeometry();
        // The window grows when what it shows grows (a frame appears, rows are added) past what
        // it was last fitted to, not back over a size the operator chose for the same content.
        const QSize fitted = m_area->property(fittedHint).toSize();
        const QSize hint = m_area->sizeHint();
        if (!fitted.isValid())
            m_area->setProperty(fittedHint, hint);
        else if ((hint.width() > fitted.width() || hint.height() > fitted.height()) &&
                 !sizedByOperator(m_window))
            growChildToContent(m_window);
    }

    QPointer<QWidget> m_window;
    QPointer<QScrollArea> m_area;
    bool m_pending = false;
};

// The child window's natural size within `room`: where its page must scroll one way, the scroll
// bar's room is added the other way, so the page scrolls only the way it has to.
QSize naturalSizeIn(QMdiSubWindow* frame, const QSize& room)
{
    QSize wanted = frame->sizeHint();
    const int bar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, frame);
    if (wanted.height() > room.height())
        wanted.rwidth() += bar;
    if (wanted.width() > room.width())
        wanted.rheight() += bar;
    return wanted.boundedTo(room);
}

} // namespace

void growChildToContent(QWidget* window)
{
    QMdiSubWindow* frame = window ? hostingFrame(window) : nullptr;
    if (!frame || !frame->isVisible() || frame->isMaximized() || frame->isMinimized() ||
        !frame->mdiArea())
        return;
    // What the page shows may have changed a moment ago: its size is asked afresh.
    if (auto* area = window->findChild<QScrollArea*>(QStringLiteral("scrollPage"),
                                                     Qt::FindDirectChildrenOnly))
        area->updateGeometry();
    window->updateGeometry();
    if (QLayout* layout = window->layout())
        layout->activate();
    const QSize room = frame->mdiArea()->viewport()->size();
    const QSize wanted = frame->size().expandedTo(naturalSizeIn(frame, room));
    if (wanted != frame->size())
        frame->resize(wanted);
    fitChildInArea(frame);
    markContentFitted(window);
}

void markContentFitted(QWidget* window)
{
    if (auto* area = window ? window->findChild<PageScrollArea*>(QStringLiteral("scrollPage"),
                                                                  Qt::FindDirectChildrenOnly)
                            : nullptr) {
        // Rows added a moment ago count: the layouts settle before the size is taken.
        if (QWidget* page = area->widget(); page && page->layout())
            page->layout()->activate();
        area->updateGeometry();
        area->setProperty(fittedHint, area->sizeHint());
    }
}

QSize textWindowSize(const QWidget& window, int columns, int lines)
{
    const QFontMetrics metrics = window.fontMetrics();
    return {metrics.averageCharWidth() * columns, metrics.lineSpacing() * lines};
}

QWidget* scrollingPage(QWidget* window, PageGrowth growth)
{
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new PageScrollArea(window);
    area->setObjectName(QStringLiteral("scrollPage"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The page's controls take the focus, not the area around them; the area scrolls to the
    // control that has it.
    area->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget(area);
    page->setObjectName(QStringLiteral("page"));
    // A compact page never grows past its natural size, so the scroll area leaves it at the top
    // left of a larger window.
    if (growth == PageGrowth::Compact)
        page->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    area->setWidget(page);
    // The page takes the window's background, not the viewport's.
    area->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    outer->addWidget(area);
    new PageWatcher(window, area, page);
    return page;
}

void tabInOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous && control)
            QWidget::setTabOrder(previous, control);
        if (control)
            previous = control;
    }
}

void focusFirstField(QWidget* window)
{
    if (!window)
        return;
    if (QLayout* layout = window->layout())
        layout->activate();
    // The first field as the window is read: on the top-most line of fields, the left-most. A
    // window with no field starts on its first control in tab order.
    QWidget* first = nullptr;
    QRect firstPlace;
    QWidget* firstControl = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!window->isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(window) ||
            !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractSpinBox*>(w) ||
                           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w);
        if (!field) {
            if (!firstControl)
                firstControl = w;
            continue;
        }
        if (qobject_cast<QComboBox*>(w->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        const QRect place(w->mapTo(window, QPoint()), w->size());
        const bool sameLine =
            first && place.top() < firstPlace.bottom() && firstPlace.top() < place.bottom();
        if (!first ||
            (sameLine ? place.left() < firstPlace.left() : place.top() < firstPlace.top())) {
            first = w;
            firstPlace = place;
        }
    }
    if (!first)
        first = firstControl;
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

void fitChildInArea(QMdiSubWindow* frame)
{
    if (!frame || frame->isMaximized() || frame->isMinimized() || !frame->mdiArea())
        return;
    const QSize room = frame->mdiArea()->viewport()->size();
    if (room.isEmpty())
        return;
    const QSize size = frame->size().boundedTo(room);
    if (size != frame->size())
        frame->resize(size);
    const int x = std::clamp(frame->x(), 0, std::max(0, room.width() - frame->width()));
    const int y = std::clamp(frame->y(), 0, std::max(0, room.height() - frame->height()));
    if (QPoint(x, y) != frame->pos())
        frame->move(x, y);
}

void centreOnMainWindow(QWidget& dialog)
{
    QWidget* main = mainWindow();
    // A message box sizes itself to its text when shown, and Qt centres it on its owner.
    if (!main || &dialog == main || !main->isVisible() || qobject_cast<QMessageBox*>(&dialog))
        return;
    const QRect outer = main->frameGeometry();
    const QSize decoration = outer.size() - main->size();
    QRect screen = outer;
    if (const QScreen* shown = main->screen())
        screen = shown->availableGeometry();
    // Where the operator left it last time, it opens again (within the screen); else on the
    // middle of the main window, no larger than it.
    const bool remembered = dialog.property("kestroRememberedGeometry").toBool();
    QSize size = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
    if (!remembered)
        size = size.boundedTo(main->size());
    size = size.boundedTo(screen.size() - decoration).expandedTo(dialog.minimumSize());
    dialog.resize(size);
    const QSize framed = size + decoration;
    QPoint topLeft = remembered ? dialog.pos()
                                : outer.center() - QPoint(framed.width() / 2, framed.height() / 2);
    topLeft.setX(std::clamp(topLeft.x(), screen.left(),
                            std::max(screen.left(), screen.right() + 1 - framed.width())));
    topLeft.setY(std::clamp(topLeft.y(), screen.top(),
                            std::max(screen.top(), screen.bottom() + 1 - framed.height())));
    dialog.move(topLeft);
}

} // namespace kestro::gui
