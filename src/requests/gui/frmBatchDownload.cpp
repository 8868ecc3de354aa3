/*
 * Lets the operator enter the parameters of a list task and posts them to the broker as a batch
 * request. The frames, boxes and buttons are built from the descriptions in batchFrames(), and a
 * Mode then picks the frame on view, the captions and the task number. Each button handler passes
 * its frame's name to a shared routine that clears, fills or posts that frame. The routines look
 * the frame up again by this name and reach its boxes through m_boxes, so the control names tie
 * descriptions, widgets and handlers together.
 */
#include "requests/gui/frmBatchDownload.h"

#include "broker/Catalogue.h"
#include "broker/Runner.h"
#include "requests/BatchFrames.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/Accessibility.h"
#include "base/gui/WindowFit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestro::gui {

using requests::BoxSpec;
using requests::FrameSpec;

namespace {
// Ends in a space because applyMode appends the header suffix directly.
const QString headerPrefix = QStringLiteral("Enter the Parameters for Download ");
}

frmBatchDownload::frmBatchDownload(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBatchDownload"));
    auto* layout = new QVBoxLayout(scrollingPage(this));

    lblHeader = new QLabel(headerPrefix, this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    QFont headerFont = lblHeader->font();
    headerFont.setBold(true);
    lblHeader->setFont(headerFont);
    layout->addWidget(lblHeader);

    // Every described frame is built, but hidden, so a frame takes no room in the layout until
    // applyMode shows it.
    for (const FrameSpec& described : requests::batchFrames()) {
        QGroupBox* frame = buildFrame(described);
        frame->setVisible(false);
        layout->addWidget(frame);
    }
    // These lookups rely on the object names buildFrame has just set, so they must follow the
    // loop. The descriptions must include frGeneral, since its labels are looked up through the
    // pointer found here.
    frGeneral = findChild<QGroupBox*>(QStringLiteral("frGeneral"));
    frItems = findChild<QGroupBox*>(QStringLiteral("frItems"));
    frInboundOutbound = findChild<QGroupBox*>(QStringLiteral("frInboundOutbound"));
    frMPS = findChild<QGroupBox*>(QStringLiteral("frMPS"));
    frPlanningData = findChild<QGroupBox*>(QStringLiteral("frPlanningData"));
    lblGenFrom = frGeneral->findChild<QLabel*>(QStringLiteral("lblGenFrom"));
    lblGenTo = frGeneral->findChild<QLabel*>(QStringLiteral("lblGenTo"));

    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch();
    exitRow->addWidget(cmdExit);
    layout->addLayout(exitRow);
    layout->addStretch();

    connect(cmdExit, &QPushButton::clicked, this, &frmBatchDownload::cmdExit_Click);
    bindEnterAndEscape(this, nullptr, cmdExit);
    // Finds a button by its object name, so the frames must exist by now. The name must match the
    // description's exactly, including case: the lookup gives null for any other spelling, and
    // connect then makes no connection.
    const auto wire = [this](const QString& name, void (frmBatchDownload::*handler)()) {
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this, handler);
    };
    wire(QStringLiteral("cmdGenClear"), &frmBatchDownload::cmdGenClear_Click);
    wire(QStringLiteral("cmdGenBatch"), &frmBatchDownload::cmdGenBatch_Click);
    wire(QStringLiteral("cmdGenDefault"), &frmBatchDownload::cmdGenDefault_Click);
    wire(QStringLiteral("cmdItemsClear"), &frmBatchDownload::cmdItemsClear_Click);
    wire(QStringLiteral("cmdItemsBatch"), &frmBatchDownload::cmdItemsBatch_Click);
    wire(QStringLiteral("cmdItemsDefault"), &frmBatchDownload::cmdItemsDefault_Click);
    wire(QStringLiteral("cmdIOClear"), &frmBatchDownload::cmdIOClear_Click);
    wire(QStringLiteral("cmdIOBatch"), &frmBatchDownload::cmdIOBatch_Click);
    wire(QStringLiteral("cmdIODefault"), &frmBatchDownload::cmdIODefault_Click);
    wire(QStringLiteral("cmdMPSClear"), &frmBatchDownload::cmdMPSClear_Click);
    wire(QStringLiteral("cmdMPSBatch"), &frmBatchDownload::cmdMPSBatch_Click);
    wire(QStringLiteral("cmdMpsDefault"), &frmBatchDownload::cmdMpsDefault_Click);
    wire(QStringLiteral("cmdPlClear"), &frmBatchDownload::cmdPlClear_Click);
    wire(QStringLiteral("cmdPlBatch"), &frmBatchDownload::cmdPlBatch_Click);
    wire(QStringLiteral("cmdPlDefault"), &frmBatchDownload::cmdPlDefault_Click);
}

// Builds one frame from its description: a grid row with label and edit for each box, then a row
// of three buttons. The buttons get only their names here; the constructor connects them
// afterwards.
QGroupBox* frmBatchDownload::buildFrame(const FrameSpec& described)
{
    auto* frame = new QGroupBox(this);
    frame->setObjectName(described.name);
    auto* grid = new QGridLayout(frame);
    int row = 0;
    for (const BoxSpec& boxSpec : described.boxes) {
        auto* label = new QLabel(boxSpec.label, frame);
        label->setObjectName(boxSpec.labelName());
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(boxSpec.name);
        // A limit of 0 or less means the description sets none, and the edit keeps Qt's default.
        if (boxSpec.maxLength > 0)
            edit->setMaxLength(boxSpec.maxLength);
        // Wide enough to show the longest value the box takes: its limit, or a date and time.
        const int shownChars = boxSpec.maxLength > 0 ? boxSpec.maxLength : 22;
        edit->setMinimumWidth(
            edit->fontMetrics().horizontalAdvance(QString(shownChars, QLatin1Char('z'))) + 16);
        if (!boxSpec.toolTip.isEmpty())
            edit->setToolTip(boxSpec.toolTip);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        // One table serves the boxes of all frames, so a box name must be unique across frames; a
        // repeated name would replace the earlier entry.
        m_boxes.insert(boxSpec.name, edit);
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const QString& name, const QString& caption) {
        auto* button = new QPushButton(caption, frame);
        button->setObjectName(name);
        buttons->addWidget(button);
    };
    addButton(described.clearButton, QStringLiteral("Clear"));
    addButton(described.batchButton, QStringLiteral("Batch Download"));
    addButton(described.defaultButton, QStringLiteral("Default Values"));
    // The row counter now stands one past the last box: three boxes fill rows 0 to 2 and the
    // buttons take row 3, across both columns.
    grid->addLayout(buttons, row, 0, 1, 2);
    return frame;
}

// Applies the mode before the window is shown, so it appears with the right frame, titles and
// size. Returns nullptr when the window could not be hosted; the form is already deleted then.
frmBatchDownload* frmBatchDownload::open(const Mode& mode)
{
    auto* form = new frmBatchDownload;
    form->applyMode(mode);
    if (!showChild(form)) {
        // Without a main window there is nowhere to host it.
        delete form;
        return nullptr;
    }
    // The operator starts typing in the first box of the shown frame.
    if (const FrameSpec* frame = requests::batchFrame(mode.frame))
        form->m_boxes.value(frame->boxes.first().name)->setFocus();
    return form;
}

// Shows the named frame and hides none, so it is meant to be called once for each window. A name
// that matches no frame leaves them all hidden.
void frmBatchDownload::applyMode(const Mode& mode)
{
    if (auto* frame = findChild<QGroupBox*>(mode.frame))
        frame->setVisible(true);
    // Without a value here, the label keeps the text buildFrame took from the description.
    if (mode.genFrom)
        lblGenFrom->setText(*mode.genFrom);
    if (mode.genTo)
        lblGenTo->setText(*mode.genTo);
    // The default values and the posted request both depend on this number, so it must be set
    // before any button is used.
    gIindex = mode.listTask;
    lblHeader->setText(headerPrefix + mode.headerSuffix);
    setWindowTitle(mode.caption);
    // On the call from open() the form has no parent yet, so the cast gives null and only the
    // form's own title is set. Once hosted in a child window, that window's title is set too.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->setWindowTitle(mode.caption);
    // Comes last because the size depends on which frame is visible and on the label texts.
    adjustSize();
}

// Collects the texts of one frame by box name, exactly as typed: nothing is trimmed or converted
// here.
QHash<QString, QString> frmBatchDownload::typedValues(const FrameSpec& frame) const
{
    QHash<QString, QString> values;
    for (const BoxSpec& field : frame.boxes)
        values.insert(field.name, m_boxes.value(field.name)->text());
    return values;
}

void frmBatchDownload::clearFrame(const QString& frameName)
{
    // The lookup's result is used unchecked, here as in defaultFrame and postBatch, so the name
    // must be one that batchFrames() describes.
    for (const BoxSpec& field : requests::batchFrame(frameName)->boxes)
        m_boxes.value(field.name)->clear();
}

void frmBatchDownload::defaultFrame(const QString& frameName)
{
    // Built once before the loop, so all boxes of the frame get their defaults from the same day,
    // task and interface.
    const requests::DefaultContext context{gIindex, appState().interfaceName, Clock::today()};
    for (const BoxSpec& field : requests::batchFrame(frameName)->boxes) {
        QLineEdit* box = m_boxes.value(field.name);
        box->setText(requests::defaultValueOf(field, context));
        box->setCursorPosition(0); // a value longer than the box shows its beginning
    }
}

// Checks the frame, makes sure the broker parameters are there, builds the request text and posts
// it, then reports the outcome. All of it runs inside guarded, so an exception from any step skips
// the rest.
void frmBatchDownload::postBatch(const QString& frameName)
{
    const FrameSpec& frame = *requests::batchFrame(frameName);
    guarded([&] {
        const QHash<QString, QString> values = typedValues(frame);
        // Checked before the broker parameters, so an incomplete frame is reported without asking
        // for a connection. The box at fault gets the focus with its text selected, ready to be
        // overtyped.
        if (const BoxSpec* missing = requests::firstMissingRequired(frame, values)) {
            showMessage(QStringLiteral("Please enter all the parameters."), QStringLiteral("Velk"),
                        MessageButtons::Ok, MessageIcon::Information);
            QLineEdit* box = m_boxes.value(missing->name);
            box->setFocus();
            box->selectAll();
            return;
        }
        if (!broker::ensureBrokerParameters())
            return;
        // Read only after ensureBrokerParameters, so that the address, user and password are those
        // in force once it has returned.
        const ApplicationState& state = appState();
        const QString text = requests::buildParameterText(frame, values, state.interfaceName);
        QString folder;
        // Must run before the post: besides returning the start statements it receives folder by
        // reference, and both go into the request.
        const QString start = broker::listTaskStatements(gIindex, folder);
        const broker::BrokerOutcome outcome = broker::postListTask(
            text, state.brokerAddress(), state.brokerUserId, state.brokerPassword, start, folder);
        using Kind = broker::BrokerOutcome::Kind;
        if (outcome.kind == Kind::Done)
            showMessage(QStringLiteral("Request for batch download posted successfully!"),
                        QStringLiteral("Velk"), MessageButtons::Ok, MessageIcon::Warning);
        else if (outcome.kind == Kind::Declined || outcome.kind == Kind::Failed)
            // One message: the request's own text, then what the broker said or what failed.
            showMessage(QStringLiteral("Batch download failed, please try again!") +
                            (outcome.detail.isEmpty() ? QString()
                                                      : QStringLiteral("\r\n\r\n") + outcome.detail),
                        QStringLiteral("Velk"), MessageButtons::Ok, MessageIcon::Error);
        else if (outcome.kind == Kind::Cancelled)
            showMessage(outcome.detail);
        // A refused logon has been told; a declined parameters window needs no word.
    });
}

// This handler and those below differ only in the frame they name. The constructor connects them
// by button name, so a new frame needs its three handlers and three wire lines as well as a
// description.
void frmBatchDownload::cmdGenClear_Click()
{
    clearFrame(QStringLiteral("frGeneral"));
}
void frmBatchDownload::cmdGenBatch_Click()
{
    postBatch(QStringLiteral("frGeneral"));
}
void frmBatchDownload::cmdGenDefault_Click()
{
    defaultFrame(QStringLiteral("frGeneral"));
}
void frmBatchDownload::cmdItemsClear_Click()
{
    clearFrame(QStringLiteral("frItems"));
}
void frmBatchDownload::cmdItemsBatch_Click()
{
    postBatch(QStringLiteral("frItems"));
}
void frmBatchDownload::cmdItemsDefault_Click()
{
    defaultFrame(QStringLiteral("frItems"));
}
void frmBatchDownload::cmdIOClear_Click()
{
    clearFrame(QStringLiteral("frInboundOutbound"));
}
void frmBatchDownload::cmdIOBatch_Click()
{
    postBatch(QStringLiteral("frInboundOutbound"));
}
void frmBatchDownload::cmdIODefault_Click()
{
    defaultFrame(QStringLiteral("frInboundOutbound"));
}
void frmBatchDownload::cmdMPSClear_Click()
{
    clearFrame(QStringLiteral("frMPS"));
}
void frmBatchDownload::cmdMPSBatch_Click()
{
    postBatch(QStringLiteral("frMPS"));
}
void frmBatchDownload::cmdMpsDefault_Click()
{
    defaultFrame(QStringLiteral("frMPS"));
}
void frmBatchDownload::cmdPlClear_Click()
{
    clearFrame(QStringLiteral("frPlanningData"));
}
void frmBatchDownload::cmdPlBatch_Click()
{
    postBatch(QStringLiteral("frPlanningData"));
}
void frmBatchDownload::cmdPlDefault_Click()
{
    defaultFrame(QStringLiteral("frPlanningData"));
}

void frmBatchDownload::cmdExit_Click()
{
    // Closes the child window around the form; when there is none to close, the form closes
    // itself.
    if (!closeHostingFrame(this))
        close();
}

} // namespace kestro::gui
