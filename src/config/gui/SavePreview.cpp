/*
 * Holds the questions and messages around writing a broker file. An editor first calls
 * confirmSave, which compares the broker's text with the stored form of the new one and shows both
 * in a SavePreview; after the write it passes the result to tellWrite, whose answer says whether
 * the broker now holds the new text. None of these functions writes anything itself.
 */
#include "config/gui/SavePreview.h"

#include "config/gui/DiffView.h"
#include "config/EditedDocument.h"
#include "config/history/BrokerFileHistory.h"
#include "base/Prompter.h"
#include "base/gui/Controls.h"
#include "base/gui/Modal.h"
#include "base/gui/WindowFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestro::gui {

// Both texts are compared as given, so the caller passes next already in the form the broker will
// store.
SavePreview::SavePreview(broker::BrokerFileKind kind, const QString& current, const QString& next,
                         QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SavePreview"));
    setWindowTitle(QStringLiteral("Save changes"));
    auto* question = controls::label(
        this, "lblQuestion",
        QStringLiteral("These changes will be written to the %1 on the Broker server. Save them?")
            .arg(config::fileKindInText(kind)));
    question->setWordWrap(true);
    m_diff = new DiffView(this);
    m_diff->setTexts(current, next, QStringLiteral("the broker's current text"),
                     QStringLiteral("the text after saving"));
    cmdSave = controls::button(this, "cmdConfirmSave", QStringLiteral("&Save"));
    cmdCancel = controls::button(this, "cmdCancelSave", QStringLiteral("Cancel"));
    // Cancel is the default button, so saving takes a deliberate choice.
    cmdCancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(m_diff, 1);
    layout->addLayout(buttons);
    resize(textWindowSize(*this, 110, 30)); // within the main window when shown
    connect(cmdSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool confirmSave(broker::BrokerFileKind kind, const QString& current, const QString& next)
{
    // The broker's text exactly as it holds it, against exactly what it will hold after the
    // write (the write's escaping drops CR LF pairs and tabs).
    const QString after = config::storedForm(next);
    // A new text that differs from the current one only by an added tab ends here, because the tab
    // would not be stored. The operator has been told by then, so a caller can treat false like a
    // cancel and stay silent.
    if (current == after) {
        showMessage(nothingChangedMessage);
        return false;
    }
    SavePreview preview(kind, current, after, mainWindow());
    return showModal(preview) == QDialog::Accepted;
}

bool tellWrite(broker::BrokerFileKind kind, const config::WriteResult& result,
               const QString& savedMessage)
{
    // A failed reload still counts as stored, so it answers true like a plain success. Only
    // NotWritten reaches the end, and the caller then keeps its edits.
    switch (result.outcome) {
    case config::WriteOutcome::Written: showMessage(savedMessage); return true;
    case config::WriteOutcome::ReloadFailed:
        showMessage(config::savedButNotReloadedMessage(kind, result.reloadFailure));
        return true;
    case config::WriteOutcome::NotWritten: break;
    }
    return false;
}

bool confirmDiscardEdits(const QString& action)
{
    // The action opens the second sentence, so it is passed with a capital and without a full
    // stop: "Close the window" gives "Close the window and discard them?".
    return showMessage(QStringLiteral("Your changes have not been saved. %1 and discard them?")
                           .arg(action),
                       QStringLiteral("Velk"), MessageButtons::YesNoDefaultNo,
                       MessageIcon::Question) == MessageAnswer::Yes;
}

} // namespace kestro::gui
