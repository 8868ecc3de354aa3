// Walks every window of the console with representative content, in the default font and in a
// wider one, normal and maximized, in the main window's size at start-up. It fails on any visible
// text wider than its control (label, button, check box, group title, column header, a value that
// cannot be scrolled), any control outside its window or out of reach of the window's scrolling,
// any child window beyond the main window's area or modal window beyond the main window, a
// maximized form that spreads its content, a window that does not start in its first field, Tab
// that does not follow reading order, and any visible input that a screen reader could not name.
// ctest runs it in three presentations: the default, a 144 DPI font without scaling, and a scale
// factor of 1.5. With KESTRO_WALK_SHOTS naming a folder it leaves a picture of every window there.
#include "../config/BrokerFileState.h"
#include "ShellFixture.h"
#include "access/gui/frmInputPwd.h"
#include "app/WidgetPrompter.h"
#include "app/mdiBoiList.h"
#include "base/ApplicationState.h"
#include "base/Prompter.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/Modal.h"
#include "base/gui/WindowMemory.h"
#include "broker/BrokerFiles.h"
#include "config/gui/SavePreview.h"
#include "config/gui/frmConfig.h"
#include "config/gui/frmERPParams.h"
#include "config/gui/frmHistory.h"
#include "monitor/gui/RecordViewer.h"
#include "monitor/gui/frmEventViewer.h"
#include "requests/gui/frmPeriodic.h"
#include "support/DevBroker.h"
#include "support/EventDb.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <algorithm>

using namespace kestro;
using kestro::test::child;

namespace {

// The text as it shows: without accelerator marks.
QString shown(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

int widestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// What is wrong with the window as it shows now, one line per control.
QStringList problems(QWidget* window, const QString& where)
{
    QStringList found;
    const auto name = [&](const QWidget* w) {
        return where + QStringLiteral(": ") +
               (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                          : w->objectName());
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->wordWrap() ||
            Qt::mightBeRichText(label->text()) || label->inherits("QTipLabel"))
            continue;
        const int needed = widestLine(label->fontMetrics(), shown(label->text()));
        if (label->contentsRect().width() < needed)
            found << QStringLiteral("%1 \"%2\" is %3 wide, its text %4")
                         .arg(name(label), label->text())
                         .arg(label->contentsRect().width())
                         .arg(needed);
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        const QStyle* style = button->style();
        int room = button->contentsRect().width();
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        else
            room -= style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const int needed = widestLine(button->fontMetrics(), shown(button->text()));
        if (room < needed)
            found << QStringLiteral("%1 \"%2\" has room for %3, its text needs %4")
                         .arg(name(button), button->text())
                         .arg(room)
                         .arg(needed);
    }
    // Inputs a screen reader names: by a label tied to them, or an accessible name of their own.
    QList<QWidget*> inputs;
    for (QLineEdit* w : window->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(w->parentWidget()) &&
            !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            inputs << w;
    for (QComboBox* w : window->findChildren<QComboBox*>())
        inputs << w;
    for (QAbstractSpinBox* w : window->findChildren<QAbstractSpinBox*>())
        inputs << w;
    // A list's header belongs to the list; a combo box's popup to the combo box.
    for (QAbstractItemView* w : window->findChildren<QAbstractItemView*>())
        if (!w->inherits("QHeaderView") && !w->inherits("QComboBoxListView"))
            inputs << w;
    for (QWidget* input : inputs)
        if (input->isVisibleTo(window) && input->accessibleName().isEmpty())
            found << name(input) + QStringLiteral(" has no label and no accessible name");

    // Group titles and column headers.
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
        if (!group->isVisibleTo(window) || group->title().isEmpty())
            continue;
        const int needed = group->fontMetrics().horizontalAdvance(shown(group->title())) + 16;
        if (group->width() < needed)
            found << QStringLiteral("%1 title \"%2\" has %3, needs %4")
                         .arg(name(group), group->title())
                         .arg(group->width())
                         .arg(needed);
    }
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        if (!header->isVisibleTo(window) || !header->model())
            continue;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const QString text =
                header->model()->headerData(section, header->orientation()).toString();
            const int needed = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
            if (!text.isEmpty() && header->sectionSize(section) < needed)
                found << QStringLiteral("%1 column \"%2\" is %3 wide, its header needs %4")
                             .arg(name(header->parentWidget()), text)
                             .arg(header->sectionSize(section))
                             .arg(needed);
        }
    }
    // A value that cannot be edited cannot be scrolled either: it must show whole.
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (!box->isVisibleTo(window) || box->text().isEmpty() ||
            (box->isEnabled() && !box->isReadOnly()) || box->echoMode() != QLineEdit::Normal)
            continue;
        const QMargins margins = box->textMargins();
        const int frame =
            box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box)
                            : 0;
        const int room = box->width() - 2 * frame - 4 - margins.left() - margins.right();
        const int needed = box->fontMetrics().horizontalAdvance(box->text());
        if (room < needed)
            found << QStringLiteral("%1 \"%2\" has room for %3, its value needs %4")
                         .arg(name(box), box->text())
                         .arg(room)
                         .arg(needed);
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (!combo->isVisibleTo(window) || combo->isEditable() || combo->currentText().isEmpty())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = combo->hasFrame();
        const int room =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                .width();
        const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
        if (room < needed)
            found << QStringLiteral("%1 \"%2\" has room for %3, its choice needs %4")
                         .arg(name(combo), combo->currentText())
                         .arg(room)
                         .arg(needed);
    }
    return found;
}

bool insideScrolledContent(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
            area && area->viewport() == w)
            return true;
    return false;
}

// Controls out of reach: outside their parent (cut off), or a scrolled page whose scroll bars do
// not reach its end.
QStringList placementProblems(QWidget* window, const QString& where)
{
    QStringList found;
    const auto name = [&](const QWidget* w) {
        return where + QStringLiteral(": ") +
               (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                          : w->objectName());
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || w->inherits("QTipLabel") ||
            insideScrolledContent(w, window))
            continue;
        QWidget* parent = w->parentWidget();
        if (auto* area =
                qobject_cast<QAbstractScrollArea*>(parent ? parent->parentWidget() : nullptr);
            area && area->viewport() == parent) {
            // The page of a scroll area may be larger than its viewport, as far as it scrolls.
            if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget() == w) {
                const QSize beyond = w->size() - parent->size();
                if (beyond.width() > scroll->horizontalScrollBar()->maximum() ||
                    beyond.height() > scroll->verticalScrollBar()->maximum())
                    found << QStringLiteral("%1 is %2x%3 in a %4x%5 view that scrolls %6x%7")
                                 .arg(name(w))
                                 .arg(w->width())
                                 .arg(w->height())
                                 .arg(parent->width())
                                 .arg(parent->height())
                                 .arg(scroll->horizontalScrollBar()->maximum())
                                 .arg(scroll->verticalScrollBar()->maximum());
            }
            continue;
        }
        if (!parent->rect().contains(w->geometry()))
            found << QStringLiteral("%1 at %2,%3 %4x%5 lies outside its %6x%7 parent %8")
                         .arg(name(w))
                         .arg(w->x())
                         .arg(w->y())
                         .arg(w->width())
                         .arg(w->height())
                         .arg(parent->width())
                         .arg(parent->height())
                         .arg(name(parent));
    }
    return found;
}

bool isField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// The controls Tab reaches, in the order it reaches them, from the first in reading order (the
// top-most, then left-most).
QList<QWidget*> tabChain(QWidget* window)
{
    QList<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (chain.contains(w))
            break;
        if (!window->isAncestorOf(w) || !w->isVisibleTo(window) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() ||
            qobject_cast<QComboBox*>(w->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        chain << w;
    }
    if (chain.isEmpty())
        return chain;
    // The first line is that of the top-most control; its left-most control is read first.
    const auto place = [window](const QWidget* w) {
        return QRect(w->mapTo(window, QPoint()), w->size());
    };
    const QWidget* top = *std::min_element(chain.begin(), chain.end(), [&](QWidget* a, QWidget* b) {
        return place(a).top() < place(b).top();
    });
    QWidget* first = nullptr;
    for (QWidget* w : std::as_const(chain))
        if (place(w).top() < place(top).bottom() &&
            (!first || place(w).left() < place(first).left()))
            first = w;
    std::rotate(chain.begin(), std::find(chain.begin(), chain.end(), first), chain.end());
    return chain;
}

// Tab must follow reading order: each control is further right on the same line as the one
// before it, on a later line, or at the top of a column further right (a form in two columns is
// read down the first, then down the second).
// Where a control counts for reading order: a control in a scrolled list of its own (not the
// window's page) is read where that list is, when compared with a control outside it.
QRect readingPlace(QWidget* w, QWidget* other, QWidget* window)
{
    QWidget* place = w;
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p && area->objectName() != QLatin1String("scrollPage") &&
            !p->isAncestorOf(other))
            place = area;
    }
    return {place->mapTo(window, QPoint()), place->size()};
}

// Tab must follow reading order: each control is further right on the same line as the one
// before it, on a later line, or at the top of a column further right (a form in two columns is
// read down the first, then down the second).
QStringList tabOrderProblems(QWidget* window, const QString& where)
{
    QStringList found;
    const QList<QWidget*> chain = tabChain(window);
    for (qsizetype i = 1; i < chain.size(); ++i) {
        const QRect a = readingPlace(chain[i - 1], chain[i], window);
        const QRect b = readingPlace(chain[i], chain[i - 1], window);
        if (a == b)
            continue;
        const bool sameLine = b.top() < a.bottom() && a.top() < b.bottom();
        const bool later =
            sameLine ? b.left() >= a.left() : (b.top() >= a.top() || b.left() > a.right());
        if (!later)
            found << QStringLiteral("%1: Tab goes from %2 back to %3")
                         .arg(where, chain[i - 1]->objectName(), chain[i]->objectName());
    }
    return found;
}

QString presentation()
{
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        return QStringLiteral("scale") + qEnvironmentVariable("QT_SCALE_FACTOR");
    if (!qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        return QStringLiteral("dpi") + qEnvironmentVariable("QT_FONT_DPI");
    return QStringLiteral("default");
}

// A picture of the window for the eye, when asked for.
void keepPicture(QWidget* window, const QString& where)
{
    const QString folder = qEnvironmentVariable("KESTRO_WALK_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString file = presentation() + QLatin1Char('-') + where;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]+")), QStringLiteral("_"));
    // On a real display (Xvfb) the whole screen as the X server shows it, else the window drawn.
    const QPixmap picture = QGuiApplication::platformName() == QLatin1String("xcb")
                                ? window->screen()->grabWindow(0)
                                : window->grab();
    picture.save(QDir(folder).filePath(file + QStringLiteral(".png")));
}

const QString lonParameters = QStringLiteral("finance-parameters.xml");

// A parameter document with one section "Test" of the given number of rows.
QString sectionOfSize(int rows)
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\"?><Parameters><Test><InterfaceName>Test</InterfaceName>");
    for (int i = 1; i < rows; ++i)
        text += QStringLiteral("<SocialChargesAccount%1>v%1</SocialChargesAccount%1>").arg(i);
    return text + QStringLiteral("</Test></Parameters>");
}

} // namespace

class WindowWalkTest : public QObject {
    Q_OBJECT
private:
    // How a child window's content behaves when the window is maximized.
    enum class Content {
        Compact, // a form: stays at its natural size at the top left
        Fill,    // a list: grows with the window
    };

    std::unique_ptr<test::DevBroker> m_broker;
    std::unique_ptr<gui::mdiBoiList> m_main;
    QStringList m_found;
    QFont m_defaultFont;
    QString m_font; // which font the row uses, in the windows' names

    // Texts set by a load that finished a moment ago are laid out first, as the operator sees them.
    static void settle()
    {
        for (int pass = 0; pass < 3; ++pass) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }
    // Where the controls sit on their page (the content of a scrolling window).
    static QHash<QString, QPoint> positions(QWidget* window)
    {
        QWidget* page = window->findChild<QWidget*>(QStringLiteral("page"));
        if (!page)
            page = window;
        QHash<QString, QPoint> where;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && w->isVisibleTo(page) && !w->isWindow())
                where.insert(w->objectName(), w->mapTo(page, QPoint()));
        return where;
    }
    void startsInFirstField(QWidget* window, QWidget* focus, const QString& where)
    {
        for (QWidget* w : tabChain(window)) {
            if (!isField(w))
                continue;
            if (focus != w)
                m_found << QStringLiteral("%1: starts in %2, not in its first field %3")
                               .arg(where, focus ? focus->objectName() : QStringLiteral("nothing"),
                                    w->objectName());
            return;
        }
    }
    void checkChild(QMdiSubWindow* frame, const QString& where)
    {
        QWidget* window = frame->widget();
        const QRect area = frame->mdiArea()->viewport()->rect();
        if (!area.contains(frame->geometry()))
            m_found << QStringLiteral("%1: the window at %2,%3 %4x%5 is beyond the %6x%7 area")
                           .arg(where)
                           .arg(frame->x())
                           .arg(frame->y())
                           .arg(frame->width())
                           .arg(frame->height())
                           .arg(area.width())
                           .arg(area.height());
        if (!frame->rect().contains(window->geometry()))
            m_found << QStringLiteral("%1: the content %2x%3 is cut by its %4x%5 window")
                           .arg(where)
                           .arg(window->width())
                           .arg(window->height())
                           .arg(frame->width())
                           .arg(frame->height());
        // A window that scrolls while the area has room for all of it opened too small.
        if (!frame->isMaximized() && frame->sizeHint().width() <= area.width() &&
            frame->sizeHint().height() <= area.height() &&
            (frame->width() < frame->sizeHint().width() || frame->height() < frame->sizeHint().height()))
            m_found << QStringLiteral("%1: the window is %2x%3, its content needs %4x%5 and the area has room")
                           .arg(where)
                           .arg(frame->width())
                           .arg(frame->height())
                           .arg(frame->sizeHint().width())
                           .arg(frame->sizeHint().height());
        m_found << problems(window, where) << placementProblems(window, where)
                << tabOrderProblems(window, where);
        keepPicture(m_main.get(), where);
    }
    // The child window just opened, normal, then maximized, then normal again.
    void look(const QString& name, Content content = Content::Compact, bool justOpened = true)
    {
        const QString where = name + m_font;
        QMdiSubWindow* frame = gui::activeChild();
        QVERIFY2(frame && frame->widget(), qPrintable(where));
        settle();
        if (justOpened)
            startsInFirstField(frame->widget(), frame->widget()->focusWidget(), where);
        checkChild(frame, where);
        const QHash<QString, QPoint> normal = positions(frame->widget());
        // A window smaller than its content has its page squeezed or scrolled: compared with
        // the maximized one only when it shows its content at its natural size.
        const QWidget* page = frame->widget()->findChild<QWidget*>(QStringLiteral("page"));
        const bool natural = page && page->size() == page->sizeHint();
        frame->showMaximized();
        settle();
        checkChild(frame, where + QStringLiteral(", maximized"));
        if (content == Content::Compact && !page)
            m_found << where + QStringLiteral(": a form that does not scroll");
        if (content == Content::Compact && natural) {
            const QHash<QString, QPoint> maximized = positions(frame->widget());
            for (auto it = normal.cbegin(); it != normal.cend(); ++it)
                if ((maximized.value(it.key()) - it.value()).manhattanLength() > 2)
                    m_found << QStringLiteral("%1, maximized: %2 moves from %3,%4 to %5,%6")
                                   .arg(where, it.key())
                                   .arg(it.value().x())
                                   .arg(it.value().y())
                                   .arg(maximized.value(it.key()).x())
                                   .arg(maximized.value(it.key()).y());
        }
        frame->showNormal();
        settle();
    }
    void checkDialog(QWidget& dialog, const QString& where, bool withinMain)
    {
        const QRect outer = m_main->frameGeometry();
        if (withinMain && !outer.contains(dialog.frameGeometry()))
            m_found << QStringLiteral("%1: the window at %2,%3 %4x%5 is beyond the main window at "
                                      "%6,%7 %8x%9")
                           .arg(where)
                           .arg(dialog.frameGeometry().x())
                           .arg(dialog.frameGeometry().y())
                           .arg(dialog.frameGeometry().width())
                           .arg(dialog.frameGeometry().height())
                           .arg(outer.x())
                           .arg(outer.y())
                           .arg(outer.width())
                           .arg(outer.height());
        m_found << problems(&dialog, where) << placementProblems(&dialog, where)
                << tabOrderProblems(&dialog, where);
        keepPicture(&dialog, where);
    }
    // A window of its own (modal or not): as it opens, then maximized.
    void lookAtWindow(QWidget& dialog, const QString& where, bool firstField = true)
    {
        settle();
        if (firstField)
            startsInFirstField(&dialog, dialog.focusWidget(), where);
        checkDialog(dialog, where, true);
        dialog.showMaximized();
        settle();
        checkDialog(dialog, where + QStringLiteral(", maximized"), false);
        dialog.showNormal();
        settle();
    }
    // The modal window that the action opens is looked at while it is shown, then closed.
    void lookAtModal(const QString& name, const std::function<void()>& open,
                     const std::function<void(QDialog&)>& then = {}, bool firstField = true)
    {
        const QString where = name + m_font;
        bool shown = false;
        gui::queueModalHook([&, where, firstField](QDialog& dialog) {
            shown = true;
            lookAtWindow(dialog, where, firstField);
            if (then)
                then(dialog);
        });
        open();
        if (!shown)
            m_found << where + QStringLiteral(": did not open");
    }
    // Each login starts with no child window open, so the one looked at is the one just opened.
    void login(const QString& interfaceName)
    {
        gui::childArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Every window opens as it does the first time.
        QFile::remove(gui::windowMemoryPath());
        appState() = ApplicationState{};
        appState().userId = QStringLiteral("op");
        appState().interfaceName = interfaceName;
        appState().location = QStringLiteral("Sweden");
        m_broker->applyToState();
        m_main->showInterfaceMenus();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_defaultFont = QApplication::font();
        m_broker = std::make_unique<test::DevBroker>();
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
    }
    void init()
    {
        m_found.clear();
        m_main = std::make_unique<gui::mdiBoiList>();
        // The size start-up gives it: 12000 by 8000 twips.
        m_main->resize(800, 533);
        m_main->move(0, 0);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void cleanup()
    {
        m_main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setFont(m_defaultFont);
        gui::frmEventViewer::setConnectionLookup({});
        gui::clearModalHooks();
    }

    // A question whose Yes destroys or overwrites starts on No, one whose Yes is harmless on Yes,
    // so Enter pressed by habit never deletes.
    void destructiveQuestionsStartOnNo_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("focused");
        QTest::newRow("delete") << int(MessageButtons::YesNoDefaultNo) << int(QMessageBox::No);
        QTest::newRow("plain") << int(MessageButtons::YesNo) << int(QMessageBox::Yes);
    }
    void destructiveQuestionsStartOnNo()
    {
        QFETCH(int, buttons);
        QFETCH(int, focused);
        gui::WidgetPrompter widgets;
        setPrompter(&widgets);
        auto restore = qScopeGuard([] { setPrompter(nullptr); });
        int focus = -1;
        int byDefault = -1;
        gui::queueModalHook([&](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            focus = box.standardButton(qobject_cast<QAbstractButton*>(box.focusWidget()));
            byDefault = box.defaultButton() ? box.standardButton(box.defaultButton()) : -1;
        });
        QCOMPARE(showMessage(QStringLiteral("Delete?"), QStringLiteral("Velk"),
                             static_cast<MessageButtons>(buttons)),
                 MessageAnswer::No); // left open by the hook: the gentlest answer
        QCOMPARE(focus, focused);
        QCOMPARE(byDefault, focused);
    }

    // The event viewer and the editors open again where the operator left them, as large.
    void viewerAndEditorsRememberTheirPlace_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("entry");
        QTest::newRow("event viewer") << "Resax"
                                      << "mnuEvenView";
        QTest::newRow("broker configuration") << "Fidaware"
                                              << "mnuWMSBrokerConfig";
        QTest::newRow("ERP parameters") << "Lon"
                                        << "mnuErpParamLon";
    }
    void viewerAndEditorsRememberTheirPlace()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, entry);
        test::ScriptedPrompter prompts;
        test::EventDb events;
        QVERIFY2(events.isReady(), qPrintable(events.errorText()));
        events.fillEvents(1, 3, QStringLiteral("RESAX"), QDate::currentDate());
        const QString connection = events.connectionString();
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
        login(interfaceName);
        m_main->entry(entry)->trigger();
        QMdiSubWindow* first = gui::activeChild();
        QVERIFY(first);
        const QRect left(12, 9, first->width() - 30, first->height() - 20);
        first->setGeometry(left);
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_main->entry(entry)->trigger();
        QMdiSubWindow* again = gui::activeChild();
        QVERIFY(again && again != first);
        settle();
        QCOMPARE(again->geometry(), left);
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(QLatin1Char('\n'))));
    }

    void everyWindowShowsItsWholeText_data()
    {
        QTest::addColumn<int>("extraPoints");
        QTest::newRow("default font") << 0;
        QTest::newRow("wider font") << 5;
    }
    void everyWindowShowsItsWholeText()
    {
        QFETCH(int, extraPoints);
        QFont font = m_defaultFont;
        font.setPointSize(font.pointSize() + extraPoints);
        QApplication::setFont(font);
        m_font = extraPoints ? QStringLiteral(" (wider font)") : QString();
        test::ScriptedPrompter prompts;
        test::UserDbFixture users({QStringLiteral("Fidaware"), QStringLiteral("Resax")});

        // Modal windows: the login, the connection parameters, About.
        lookAtModal("Login", [&] { m_main->mnuLogin_Click(); });
        login(QStringLiteral("Fidaware"));
        lookAtModal("Connection Parameters", [&] { m_main->mnuLoginParam_Click(); });
        lookAtModal(
            "About", [&] { m_main->mnuAbout_Click(); }, {}, false);

        // Batch downloads, one per frame.
        m_main->mnuItemList_Click();
        look("Download Items");
        m_main->mnuInboundList_Click();
        look("Download Inbound Orders");
        m_main->mnuProdOrderList_Click();
        look("Download Production Orders");
        m_main->mnuMPSList_Click();
        look("Download MPS Data");
        m_main->mnuCapsList_Click();
        look("Download Planning Data");

        // Broker configuration: objects of Fidaware, a finance section, the EDI frame.
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, fidaware");
        login(QStringLiteral("Lon"));
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, lon");
        login(QStringLiteral("EDIMAN"));
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, ediman");
        login(QStringLiteral("finance"));
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, finance");

        // ERP parameters: Lon's 12 rows, a 30-row section, and EPOS with its long interface name.
        login(QStringLiteral("Lon"));
        m_main->mnuErpParamLon_Click();
        look("ERP Parameters, 12 rows");
        // The history of the file and what a save would change, over the editor.
        lookAtModal(
            "History", [&] { gui::frmHistory::showFor(broker::BrokerFileKind::Parameters); }, {},
            false);
        lookAtModal(
            "Save preview",
            [&] {
                gui::confirmSave(
                    broker::BrokerFileKind::Parameters,
                    QStringLiteral("<Parameters>\n<Lon>\n<A>1</A>\n</Lon>\n</Parameters>"),
                    QStringLiteral("<Parameters>\n<Lon>\n<A>2</A>\n</Lon>\n</Parameters>"));
            },
            {}, false);
        const QString before = test::storedDocument(*m_broker, lonParameters);
        QVERIFY(test::storeDocument(*m_broker, lonParameters, sectionOfSize(30)));
        {
            const QPointer<gui::frmERPParams> window = gui::frmERPParams::load();
            window->strLInterface = QStringLiteral("Test");
            window->getFormControls();
            look("ERP Parameters, 30 rows", Content::Compact, false);
        }
        QVERIFY(test::storeDocument(*m_broker, lonParameters, before));
        login(QStringLiteral("EPOS"));
        m_main->mnuEParamJV_Click();
        look("ERP Parameters, EPOS journal vouchers", Content::Compact, false);

        // Periodic processes: a schedule of each kind read back.
        login(QStringLiteral("finance"));
        m_main->mnuPeriodic_Click();
        look("Set Periodic Processes, finance");
        auto* periodic = qobject_cast<gui::frmPeriodic*>(gui::activeChild()->widget());
        QVERIFY(periodic);
        for (const QString& choice :
             {QStringLiteral("Resax"), QStringLiteral("Lon"), QStringLiteral("Twin")}) {
            periodic->cmbInterfaceName->setCurrentIndex(
                periodic->cmbInterfaceName->findText(choice));
            periodic->cmbInterfaceName_Click();
            look("Set Periodic Processes, " + choice, Content::Compact, false);
        }

        // The "all" login chooses the interface first.
        login(QStringLiteral("all"));
        m_main->mnuPeriodic_Click();
        look("Set Periodic Processes, all");
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, all");
        m_main->mnuInboundList_Click();
        look("Download Inbound Orders, all");

        // User management and its password box.
        login(QStringLiteral("admin"));
        m_main->mnuUsers_Click();
        look("User Management", Content::Fill);
        lookAtModal("Password", [&] { gui::frmInputPwd::ask(); });

        // A record in the console's own viewer.
        {
            QString record = QStringLiteral("<?xml version=\"1.0\"?><Orders>");
            for (int i = 0; i < 40; ++i)
                record += QStringLiteral("<Order><Id>%1</Id><Item>Item %1</Item></Order>").arg(i);
            record += QStringLiteral("</Orders>");
            const QPointer<gui::RecordViewer> viewer = gui::RecordViewer::open(
                QStringLiteral("Data of event 7"), record, QString(), QString());
            QVERIFY(viewer);
            QVERIFY(QTest::qWaitForWindowExposed(viewer));
            lookAtWindow(*viewer, "Record viewer" + m_font, false);
            viewer->close();
        }

        // The event viewer: a view of its own, and each view of a login with several (each opens
        // the search window).
        test::EventDb events;
        QVERIFY2(events.isReady(), qPrintable(events.errorText()));
        events.fillEvents(1, 150, QStringLiteral("RESAX"), QDate::currentDate());
        events.fillUploads(1, 150, QStringLiteral("Fidaware"), QDate::currentDate());
        const QString connection = events.connectionString();
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
        login(QStringLiteral("Resax"));
        m_main->mnuEvenView_Click();
        look("Event Viewer, resax", Content::Fill);
        login(QStringLiteral("Fidaware"));
        m_main->mnuEvenView_Click();
        auto* viewer = qobject_cast<gui::frmEventViewer*>(gui::activeChild()->widget());
        QVERIFY(viewer);
        look("Event Viewer, fidaware", Content::Fill);
        auto* views = child<QComboBox>(*viewer, "cmbInterfaces");
        for (int i = 0; i < views->count(); ++i) {
            views->setCurrentIndex(i);
            lookAtModal(
                "Search, " + views->itemText(i), [&] { viewer->cmbInterfaces_Click(); },
                [](QDialog& search) { child<QPushButton>(search, "cmdSearch")->click(); });
            look("Event Viewer, " + views->itemText(i), Content::Fill, false);
        }

        for (const QString& problem : std::as_const(m_found))
            qWarning().noquote() << problem;
        QVERIFY2(m_found.isEmpty(),
                 qPrintable(QStringLiteral("%1 problems, listed above").arg(m_found.size())));
    }
};

KESTRO_GUI_TEST_MAIN(WindowWalkTest)
#include "tst_windowwalk.moc"
