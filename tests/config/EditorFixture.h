#pragma once

// What the editor tests share: a real dev broker, a main window that hosts the child windows,
// the application state pointed at the broker, and deferred deletions carried out on demand.

#include "base/ApplicationState.h"
#include "base/gui/Modal.h"
#include "app/mdiBoiList.h"
#include "config/gui/DiffView.h"
#include "support/DevBroker.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QEvent>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace kestro::test {

struct EditorFixture {
    std::unique_ptr<DevBroker> broker = std::make_unique<DevBroker>();
    std::unique_ptr<gui::mdiBoiList> main = std::make_unique<gui::mdiBoiList>();

    explicit EditorFixture(const QString& interfaceName)
    {
        appState() = ApplicationState{};
        appState().interfaceName = interfaceName;
        broker->applyToState();
        main->resize(800, 533);
        main->show();
    }
    ~EditorFixture()
    {
        // The children close with the main window; their deferred deletions run before the next
        // test starts.
        main->close();
        flushDeletes();
        main.reset();
        flushDeletes();
    }

    // Keys reach the window's shortcuts only in the active window, with the focus inside.
    void focus(QWidget* widget) const
    {
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        widget->setFocus();
    }

    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The next Save preview is answered: "Save" (true) or "Cancel".
inline void answerSavePreview(bool save = true)
{
    gui::queueModalHook([save](QDialog& preview) {
        QVERIFY2(preview.objectName() == QStringLiteral("SavePreview"),
                 qPrintable(preview.objectName()));
        preview.findChild<QPushButton*>(save ? QStringLiteral("cmdConfirmSave")
                                             : QStringLiteral("cmdCancelSave"))
            ->click();
    });
}

// The texts the next Save preview compares, exactly; then it is answered with Save.
struct PreviewTexts {
    QString current;
    QString next;
    bool shown = false;
};
inline void answerSavePreview(PreviewTexts& texts)
{
    gui::queueModalHook([&texts](QDialog& preview) {
        QVERIFY2(preview.objectName() == QStringLiteral("SavePreview"),
                 qPrintable(preview.objectName()));
        auto* diff = preview.findChild<gui::DiffView*>();
        QVERIFY(diff);
        texts.current = diff->oldText();
        texts.next = diff->newText();
        texts.shown = true;
        preview.findChild<QPushButton*>(QStringLiteral("cmdConfirmSave"))->click();
    });
}

inline QDomDocument parsed(const QString& text)
{
    QDomDocument document;
    document.setContent(text);
    return document;
}

} // namespace kestro::test
