#include "config/gui/frmERPParams.h"

#include "broker/BrokerFiles.h"
#include "broker/CoveredInterfaces.h"
#include "base/ApplicationState.h"
#include "config/ConfigDocument.h"
#include "config/EditedDocument.h"
#include "config/ErpLayout.h"
#include "config/ErpParameters.h"
#include "config/gui/ChildUnload.h"
#include "config/gui/EditorControls.h"
#include "config/gui/SavePreview.h"
#include "config/gui/frmHistory.h"
#include "config/history/BrokerFileHistory.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/Accessibility.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/WindowFit.h"
#include "base/gui/WindowMemory.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kestro::gui {

using broker::BrokerFileAccess;
using broker::BrokerFileKind;

namespace {
constexpr int twipsPerPixel = 15;
constexpr int frameWidthTwips = 8775;
constexpr int frameHeightTwips = 3870;

int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

QFont rowFont()
{
    QFont font(QStringLiteral("Arial"), 8);
    font.setBold(true);
    return font;
}

const QString parameterFile = QStringLiteral("The ERP parameter file");
} // namespace

frmERPParams::frmERPParams(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmERPParams"));
    setWindowTitle(QStringLiteral("ERP Parameters"));

    lblHeader = editorHeader(this, QStringLiteral("ERP Parameters for "));

    frParams = new QFrame(this);
    frParams->setObjectName(QStringLiteral("frParams"));
    frParams->setFixedSize(frameWidthTwips / twipsPerPixel, frameHeightTwips / twipsPerPixel);
    m_scroll = new QScrollArea(frParams);
    m_scroll->setObjectName(QStringLiteral("frParamsScroll"));
    // No frame of its own: the viewport is the frame's full size, so the twips the rows are laid
    // out in are the frame's; a scroll bar, when needed, covers only the margin right of the rows.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("frParamsRows"));
    m_rows->resize(frParams->size());
    m_scroll->setWidget(m_rows);
    auto* frameLayout = new QVBoxLayout(frParams);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_scroll);

    QHBoxLayout* buttons = saveExitRow(this, cmdSave, cmdExit);
    cmdHistory = controls::button(this, "cmdHistory", QStringLiteral("History..."));
    cmdHistory->setToolTip(QStringLiteral("Earlier versions of the file, what changed, restore"));
    buttons->insertWidget(1, cmdHistory);

    auto* layout = new QVBoxLayout(scrollingPage(this));
    layout->addWidget(lblHeader);
    layout->addWidget(frParams);
    layout->addLayout(buttons);
    tabInOrder({cmdHistory, cmdSave, cmdExit}); // the buttons from left to right

    connect(cmdSave, &QPushButton::clicked, this, &frmERPParams::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmERPParams::cmdExit_Click);
    connect(cmdHistory, &QPushButton::clicked, this, &frmERPParams::cmdHistory_Click);
}

QPointer<frmERPParams> frmERPParams::load()
{
    QPointer<frmERPParams> window = new frmERPParams;
    if (!showChild(window))
        window->show();
    window->Form_Load();
    // Where and how large the operator had it last time, once its rows are in: the read may
    // wait for the broker in an event loop, which would run a restore queued before it.
    if (window)
        rememberLayout(window, QStringLiteral("ErpParameters"));
    return window;
}

QString frmERPParams::fileInterface() const
{
    return broker::parameterFileInterface(appState().interfaceKey(), strLInterface);
}

void frmERPParams::Form_Load()
{
    removeRows();
}

void frmERPParams::removeRows()
{
    qDeleteAll(txtParams);
    qDeleteAll(lblParams);
    txtParams.clear();
    lblParams.clear();
    m_rows->resize(frParams->size());
}

void frmERPParams::getFormControls()
{
    const broker::BrokerFileInterface files(fileInterface());
    guarded([this] {
        removeRows();
        const broker::BrokerFileAnswer answer =
            broker::accessBrokerFile(BrokerFileKind::Parameters, BrokerFileAccess::Read);
        // A failed read has been told: the window goes without a second message.
        if (!answer.succeeded() || answer.text.isEmpty()) {
            if (answer.succeeded())
                showMessage(QStringLiteral("ERP parameter file not found!"));
            discardAndClose();
            return;
        }
        QString failure;
        const std::optional<QDomDocument> document =
            broker::parseBrokerDocument(answer.text, parameterFile, &failure);
        if (!document) {
            // Beyond the document limits the limit is named; a text that does not parse is
            // reported as the window always did.
            const bool limit = !broker::documentLimitProblem(answer.text, parameterFile).isEmpty();
            showMessage(limit ? failure
                              : QStringLiteral("No ERP parameters found for this interface. Please "
                                               "make sure that Broker address is valid."));
            return;
        }
        const QDomElement section = config::findInterfaceSection(*document, strLInterface);
        if (section.isNull()) {
            showMessage(QStringLiteral("No ERP parameters found for this interface."));
            return;
        }

        const QList<config::ErpRow> rows = config::parameterRows(section);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            auto* label = new QLabel(rows[i].name, m_rows);
            label->setObjectName(QStringLiteral("lbl") + QString::number(i));
            label->setFont(rowFont());
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lblParams.append(label);

            auto* box = new QLineEdit(m_rows);
            box->setObjectName(QStringLiteral("txt") + QString::number(i));
            box->setFont(rowFont());
            box->setEnabled(rows[i].name != config::interfaceNameRow);
            showValue(box, rows[i].value);
            // The box is narrow for a long value; its tool tip shows it whole.
            box->setToolTip(rows[i].value);
            connect(box, &QLineEdit::textChanged, box, &QLineEdit::setToolTip);
            label->setBuddy(box);
            txtParams.append(box);
        }
        placeRows();
        nameInputsByLabels(this);
        // The rows come after the buttons were made: Tab runs down the rows, then to the buttons.
        QWidget* previous = nullptr;
        for (QLineEdit* box : txtParams) {
            if (previous)
                setTabOrder(previous, box);
            previous = box;
        }
        if (previous)
            tabInOrder({previous, cmdHistory, cmdSave, cmdExit});
        for (QLineEdit* box : txtParams)
            if (box->isEnabled()) {
                box->setFocus();
                break;
            }
    });
}

void frmERPParams::placeRows()
{
    if (lblParams.isEmpty())
        return;
    // Everything is measured in the rows' font, so a wider font widens the columns and the
    // labels instead of pushing them out of the frame.
    const QFontMetrics metrics(rowFont());
    const int charWidth = std::max(1, metrics.averageCharWidth());
    config::ErpMetrics m;
    m.rowHeight = std::max(txtParams.first()->sizeHint().height(), metrics.height());
    m.rowGap = std::max(4, metrics.height() / 3);
    m.boxWidth = std::max(toPixels(config::erpBoxWidth), 20 * charWidth);
    m.minBoxWidth = 10 * charWidth;
    // A box that cannot be edited cannot be scrolled either: every box is wide enough for the
    // longest value among those.
    for (const QLineEdit* box : std::as_const(txtParams))
        if (!box->isEnabled())
            m.minBoxWidth = std::max(m.minBoxWidth, metrics.horizontalAdvance(box->text()) + 2 +
                                                        box->sizeHint().width() -
                                                        17 * metrics.horizontalAdvance(QLatin1Char('x')));
    m.boxWidth = std::max(m.boxWidth, m.minBoxWidth);
    m.labelGap = 2 * charWidth;
    m.columnGap = 3 * charWidth;
    m.margin = charWidth;
    std::vector<int> labelWidths;
    for (const QLabel* label : std::as_const(lblParams))
        labelWidths.push_back(metrics.horizontalAdvance(label->text()) + 2 * label->margin() +
                              2 * label->frameWidth());

    frParams->setFixedWidth(frameWidthTwips / twipsPerPixel); // as designed, unless the rows need more
    QSize frame = frParams->size();
    config::ErpGrid grid = config::layoutErpGrid(frame.width(), frame.height(), labelWidths, m);
    // A vertical scroll bar takes room from the width: the rows are laid out again beside it.
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    if (grid.height > frame.height())
        grid = config::layoutErpGrid(frame.width() - bar, frame.height(), labelWidths, m);
    // Rows wider than the frame (a large font) widen it, rather than scroll sideways in it; the
    // window around it scrolls if it must.
    if (const int besideBar = grid.height > frame.height() ? bar : 0;
        grid.width > frame.width() - besideBar) {
        frParams->setFixedWidth(grid.width + besideBar);
        frame = frParams->size();
        grid = config::layoutErpGrid(frame.width() - besideBar, frame.height(), labelWidths, m);
    }
    const bool tall = grid.height > frame.height();
    m_scroll->setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(grid.width > frame.width() - (tall ? bar : 0)
                                               ? Qt::ScrollBarAsNeeded
                                               : Qt::ScrollBarAlwaysOff);
    m_rows->resize(grid.width, grid.height);
    for (qsizetype i = 0; i < lblParams.size(); ++i) {
        const config::ErpCell& cell = grid.rows[size_t(i)];
        lblParams[i]->setGeometry(cell.labelLeft, cell.top, cell.labelWidth, m.rowHeight);
        lblParams[i]->show();
        txtParams[i]->setGeometry(cell.boxLeft, cell.top, grid.boxWidth, m.rowHeight);
        txtParams[i]->show();
    }
}

void frmERPParams::cmdSave_Click()
{
    const broker::BrokerFileInterface files(fileInterface());
    guarded([this] {
        const broker::BrokerFileAnswer answer =
            broker::accessBrokerFile(BrokerFileKind::Parameters, BrokerFileAccess::Read);
        if (!answer.succeeded())
            return; // told
        if (answer.text.isEmpty()) {
            showMessage(QStringLiteral(
                "ERP parameter file not found. Please give a valid Broker address!"));
            return;
        }
        QString failure;
        std::optional<config::EditedDocument> document =
            config::EditedDocument::read(answer.text, parameterFile, &failure);
        if (!document) {
            showMessage(failure + QStringLiteral(" Nothing was saved."));
            return;
        }
        const QDomElement section = config::findInterfaceSection(document->dom(), strLInterface);
        if (section.isNull())
            return;
        // Values go back by row position: when the broker's section no longer lines up with the
        // rows, typed values would land in other parameters or be lost. Nothing is written then.
        QStringList built;
        for (const QLabel* label : std::as_const(lblParams))
            built << label->text();
        const QStringList changed = config::rowsThatNoLongerMatch(section, built);
        if (!changed.isEmpty()) {
            if (showMessage(QStringLiteral("The ERP parameters on the Broker server have changed "
                                           "since this window was filled, so these rows no longer "
                                           "match:\r\n%1\r\nNothing was saved. Read the "
                                           "parameters again (your changes are lost)?")
                                .arg(changed.join(QStringLiteral("\r\n"))),
                            QStringLiteral("Velk"), MessageButtons::YesNoDefaultNo) == MessageAnswer::Yes) {
                markRowsShown();
                getFormControls();
            }
            return;
        }
        QList<config::ErpRow> rows;
        for (qsizetype i = 0; i < lblParams.size(); ++i)
            rows.append({lblParams[i]->text(), txtParams[i]->text()});
        if (config::writeParameterRows(*document, section, rows) == 0) {
            showMessage(nothingChangedMessage);
            return;
        }
        const std::optional<QString> text = document->writtenText(&failure);
        if (!text) {
            showMessage(failure);
            return;
        }
        if (!confirmSave(BrokerFileKind::Parameters, answer.text, *text))
            return;
        const config::WriteResult written =
            config::writeKeepingHistory(BrokerFileKind::Parameters, answer.text, *text);
        if (tellWrite(BrokerFileKind::Parameters, written,
                      QStringLiteral("Parameters saved successfully!")))
            showStoredRows(config::storedForm(*text));
    });
}

void frmERPParams::showStoredRows(const QString& text)
{
    const std::optional<QDomDocument> document =
        broker::parseBrokerDocument(text, parameterFile, nullptr);
    if (!document)
        return;
    const QList<config::ErpRow> rows =
        config::parameterRows(config::findInterfaceSection(*document, strLInterface));
    for (qsizetype i = 0; i < rows.size() && i < txtParams.size(); ++i)
        if (rows[i].name == lblParams[i]->text())
            showValue(txtParams[i], rows[i].value);
}

bool frmERPParams::hasUnsavedEdits() const
{
    return std::any_of(txtParams.begin(), txtParams.end(),
                       [](const QLineEdit* box) { return isEdited(box); });
}

void frmERPParams::markRowsShown()
{
    for (QLineEdit* box : std::as_const(txtParams))
        box->setProperty(shownTextProperty, box->text());
}

void frmERPParams::discardAndClose()
{
    markRowsShown();
    unloadChild(this);
}

void frmERPParams::closeEvent(QCloseEvent* event)
{
    if (hasUnsavedEdits() && !confirmDiscardEdits()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frmERPParams::cmdExit_Click()
{
    unloadChild(this);
}

void frmERPParams::cmdHistory_Click()
{
    const broker::BrokerFileInterface files(fileInterface());
    if (frmHistory::showFor(BrokerFileKind::Parameters))
        getFormControls();
}

} // namespace kestro::gui
