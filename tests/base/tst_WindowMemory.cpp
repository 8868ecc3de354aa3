/*
 * Opens a remembered child window, changes it, closes it and opens it again, then compares what
 * came back with what was left. The tests work through openList() and close(): the first builds
 * the same window each time and registers it under one name, the second makes sure the old frame
 * is gone before the next opening. What carries over between two openings is the file in the
 * temporary folder and the operator in appState().userId. Both are set up anew for each test, so
 * no test sees another's layout.
 */
#include "base/ApplicationState.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/Modal.h"
#include "base/gui/WindowMemory.h"
#include "support/gui/GuiTestMain.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kestro;
using namespace kestro::gui;

// A window's place, size and dragged column widths come back the next time the same operator
// opens it, within the main window's area.
class WindowMemoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QMainWindow> main;
    // Owned by the main window once it is the central widget, so it dangles after cleanup() until
    // init() sets it again.
    QMdiArea* area = nullptr;
    std::unique_ptr<QTemporaryDir> folder;

    // A child window with a list of three columns, remembered under "List".
    QMdiSubWindow* openList()
    {
        auto* window = new QWidget;
        auto* list = new QTreeWidget(window);
        // header() finds the list by this name, so the two must change together.
        list->setObjectName(QStringLiteral("lstItems"));
        list->setHeaderLabels(
            {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        (new QVBoxLayout(window))->addWidget(list);
        window->resize(300, 200);
        QMdiSubWindow* frame = showChild(window);
        rememberLayout(window, QStringLiteral("List"), {list->header()});
        // Without this turn of the event loop the tests would read the geometry and widths from
        // before the restore.
        QCoreApplication::processEvents(); // a child window is restored after its command
        return frame;
    }
    static QHeaderView* header(QMdiSubWindow* frame)
    {
        return frame->widget()->findChild<QTreeWidget*>(QStringLiteral("lstItems"))->header();
    }
    static void close(QMdiSubWindow* frame)
    {
        frame->close();
        // A frame's deferred deletion is carried out here at once, so that the next openList()
        // does not meet the old window still waiting to be deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        setWindowMemoryPath(folder->filePath(QStringLiteral("windows.ini")));
        appState().userId = QStringLiteral("ann");
        main = std::make_unique<QMainWindow>();
        area = new QMdiArea;
        main->setCentralWidget(area);
        main->resize(900, 640);
        setMainWindow(main.get());
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    void cleanup()
    {
        main.reset();
        // Takes the operator's name out of the global state again, also after a test that switched
        // it.
        appState() = ApplicationState{};
    }

    void placeAndSizeComeBack()
    {
        QMdiSubWindow* first = openList();
        first->setGeometry(40, 30, 420, 260);
        close(first);
        QMdiSubWindow* again = openList();
        QCOMPARE(again->geometry(), QRect(40, 30, 420, 260));
        QVERIFY(!again->isMaximized());
        again->showMaximized();
        close(again);
        QVERIFY(openList()->isMaximized());
    }

    void anotherOperatorGetsHisOwn()
    {
        QMdiSubWindow* first = openList();
        // The geometry of a window with nothing remembered. Bob has nothing stored either, so his
        // window must open exactly here and not at Ann's 10,10.
        const QRect fresh = first->geometry();
        first->setGeometry(10, 10, 500, 300);
        close(first);
        appState().userId = QStringLiteral("bob");
        QMdiSubWindow* bobs = openList();
        QCOMPARE(bobs->geometry(), fresh);
        close(bobs);
        appState().userId = QStringLiteral("ANN"); // the same operator, however typed
        QCOMPARE(openList()->geometry(), QRect(10, 10, 500, 300));
    }

    void aPlaceOutsideTheAreaIsBroughtIn()
    {
        QMdiSubWindow* first = openList();
        // Reaches to 500 + 380 = 880 across and 380 + 240 = 620 down, which fits the 900 x 640
        // window. In 600 x 400 the left edge can be 600 - 380 = 220 at most and the top 400 - 240
        // = 160.
        first->setGeometry(500, 380, 380, 240);
        close(first);
        main->resize(600, 400); // the area is smaller now than where the window was
        QCoreApplication::processEvents();
        QMdiSubWindow* again = openList();
        const QRect room = area->viewport()->rect();
        QVERIFY2(room.contains(again->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                                  .arg(again->x())
                                                                  .arg(again->y())
                                                                  .arg(again->width())
                                                                  .arg(again->height())
                                                                  .arg(room.width())
                                                                  .arg(room.height())));
        // The size still fits the smaller area, so only the position may change.
        QCOMPARE(again->size(), QSize(380, 240));
    }

    void draggedColumnWidthsComeBack()
    {
        QMdiSubWindow* first = openList();
        const int widthGiven = header(first)->sectionSize(1);
        // Set by the window: not the operator's, not kept.
        header(first)->resizeSection(1, widthGiven + 40);
        close(first);
        QMdiSubWindow* second = openList();
        QCOMPARE(header(second)->sectionSize(1), widthGiven);
        // Dragged by the operator: kept.
        QHeaderView* dragged = header(second);
        // The width is set between press and release, so the change arrives while the left button
        // is down. That sets it apart from the resizeSection() further up, which is not kept.
        QTest::mousePress(dragged->viewport(), Qt::LeftButton, {},
                          QPoint(2, dragged->height() / 2));
        dragged->resizeSection(1, 177);
        QTest::mouseRelease(dragged->viewport(), Qt::LeftButton, {},
                            QPoint(2, dragged->height() / 2));
        close(second);
        QMdiSubWindow* third = openList();
        QCOMPARE(header(third)->sectionSize(1), 177);
        // Once restored they stay the operator's.
        close(third);
        // The third window was closed without a drag, so this fails if closing keeps only the
        // widths dragged in that same window.
        QCOMPARE(header(openList())->sectionSize(1), 177);
    }
};

KESTRO_GUI_TEST_MAIN(WindowMemoryTest)
#include "tst_WindowMemory.moc"
