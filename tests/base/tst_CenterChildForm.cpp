#include "support/gui/GuiTestMain.h"

#include "base/gui/CenterChildForm.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/Modal.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace kestro::gui;

// Centring in twips, checked against the arithmetic done by hand for the window sizes used.
class CenterChildFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        main = std::make_unique<QMainWindow>();
        area = new QMdiArea;
        main->setCentralWidget(area);
        main->resize(800, 533);
        setMainWindow(main.get());
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    void cleanup()
    {
        main.reset();
        QVERIFY(mainWindow() == nullptr);
    }

    // The offscreen platform gives the 800 x 533 main window a 2 px frame: its outer height is
    // 537 px = 8055 twips, the MDI client is 800 px = 12000 twips wide.
    void centres_data()
    {
        QTest::addColumn<QSize>("childSize");
        QTest::addColumn<QPoint>("expected");
        QTest::addColumn<bool>("tallerThanArea");
        QTest::addColumn<bool>("widerThanArea");
        // top = (8055 - 1000 - 3000) / 2 = 2027.5 tw = 135 px; left = (12000 - 4500) / 2 = 250 px
        QTest::addRow("small") << QSize(300, 200) << QPoint(250, 135) << false << false;
        // top = (8055 - 1000 - 9000) / 2 = -972.5 tw = -65 px: the caption would be out of reach,
        // so the child is made as high as the area and starts at its top.
        QTest::addRow("taller than the client area") << QSize(200, 600) << QPoint(300, 0) << true << false;
        // left = (12000 - 15000) / 2 = -1500 tw = -100 px: as wide as the area, at its left.
        QTest::addRow("wider than the client area") << QSize(1000, 100) << QPoint(0, 185) << false << true;
    }
    void centres()
    {
        QFETCH(QSize, childSize);
        QFETCH(QPoint, expected);
        QFETCH(bool, tallerThanArea);
        QFETCH(bool, widerThanArea);
        QCOMPARE(main->frameGeometry().height(), 537);
        QCOMPARE(area->viewport()->width(), 800);
        QMdiSubWindow* frame = showChild(new QWidget);
        QVERIFY(frame);
        const QSize room = area->viewport()->size();
        const QSize size(widerThanArea ? room.width() : childSize.width(),
                         tallerThanArea ? room.height() : childSize.height());
        for (QWidget* centred : {static_cast<QWidget*>(frame->widget()), static_cast<QWidget*>(frame)}) {
            // The hosted widget or the frame itself: the frame moves.
            frame->resize(childSize);
            frame->move(5, 5);
            CenterChildForm(centred);
            QCOMPARE(frame->pos(), expected);
            QCOMPARE(frame->size(), size);
            QVERIFY(QRect(QPoint(), room).contains(frame->geometry()));
        }
    }

private:
    std::unique_ptr<QMainWindow> main;
    QMdiArea* area = nullptr;
};

KESTRO_GUI_TEST_MAIN(CenterChildFormTest)
#include "tst_CenterChildForm.moc"
