#include "config/gui/frmERPParams.h"

#include "broker/BrokerFiles.h"
#include "config/ConfigDocument.h"
#include "config/DocumentText.h"
#include "config/ErpLayout.h"
#include "config/ErpParameters.h"
#include "config/gui/ChildUnload.h"
#include "config/gui/EditorControls.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/ChildWindows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeader);
    layout->addWidget(frParams);
    layout->addLayout(buttons);

    connect(cmdSave, &QPushButton::clicked, this, &frmERPParams::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmERPParams::cmdExit_Click);
}

QPointer<frmERPParams> frmERPParams::load()
{
    QPointer<frmERPParams> window = new frmERPParams;
    if (!showChild(window))
        window->show();
    window->Form_Load();
    return window;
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
    guarded([this] {
        removeRows();
        const broker::BrokerFileAnswer answer =
            broker::accessBrokerFile(BrokerFileKind::Parameters, BrokerFileAccess::Read);
        if (answer.text.isEmpty()) {
            showMessage(QStringLiteral("ERP parameter file not found!"));
            unloadChild(this);
            return;
        }
        const std::optional<QDomDocument> document =
            broker::parseBrokerDocument(answer.text, parameterFile, nullptr);
        if (!document) {
            showMessage(
                QStringLiteral("No ERP parameters found for this interface. Please make sure "
                               "that Broker address is valid."));
            return;
        }
        const QDomElement section = config::findInterfaceSection(*document, strLInterface);
        if (section.isNull()) {
            showMessage(QStringLiteral("No ERP parameters found for this interface."));
            return;
        }

        const QList<config::ErpRow> rows = config::parameterRows(section);
        std::vector<double> labelWidths;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            auto* label = new QLabel(rows[i].name, m_rows);
            label->setObjectName(QStringLiteral("lbl") + QString::number(i));
            label->setFont(rowFont());
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->adjustSize();
            lblParams.append(label);
            labelWidths.push_back(label->width() * twipsPerPixel);

            auto* box = new QLineEdit(rows[i].value, m_rows);
            box->setObjectName(QStringLiteral("txt") + QString::number(i));
            box->setFont(rowFont());
            box->setEnabled(rows[i].name != config::interfaceNameRow);
            box->setCursorPosition(0);
            // The box is narrow for a long value; its tool tip shows it whole.
            box->setToolTip(rows[i].value);
            connect(box, &QLineEdit::textChanged, box, &QLineEdit::setToolTip);
            txtParams.append(box);
        }

        const int frameHeight = frParams->height() * twipsPerPixel;
        const double frameWidth = frParams->width() * twipsPerPixel;
        const std::vector<config::ErpRowPlace> places =
            config::layoutErpRows(frameHeight, frameWidth, labelWidths);
        const int rowsHeight = config::erpRowsHeight(frameHeight, places);
        if (rowsHeight <= frameHeight)
            m_rows->resize(frParams->size());
        else
            m_rows->resize(frParams->width() - m_scroll->verticalScrollBar()->sizeHint().width(),
                           toPixels(rowsHeight));
        for (size_t i = 0; i < places.size(); ++i) {
            const config::ErpRowPlace& place = places[i];
            QLabel* label = lblParams[static_cast<qsizetype>(i)];
            label->move(toPixels(place.labelLeft), toPixels(place.labelTop));
            label->setFixedHeight(toPixels(config::erpBoxHeight));
            label->show();
            QLineEdit* box = txtParams[static_cast<qsizetype>(i)];
            box->setGeometry(toPixels(place.boxLeft), toPixels(place.boxTop),
                             toPixels(config::erpBoxWidth), toPixels(config::erpBoxHeight));
            box->show();
        }
        // The rows come after the buttons were made: Tab runs down the rows, then to the buttons.
        QWidget* previous = nullptr;
        for (QLineEdit* box : txtParams) {
            if (previous)
                setTabOrder(previous, box);
            previous = box;
        }
        if (previous) {
            setTabOrder(previous, cmdSave);
            setTabOrder(cmdSave, cmdExit);
        }
        for (QLineEdit* box : txtParams)
            if (box->isEnabled()) {
                box->setFocus();
                break;
            }
    });
}

void frmERPParams::cmdSave_Click()
{
    guarded([this] {
        const broker::BrokerFileAnswer answer =
            broker::accessBrokerFile(BrokerFileKind::Parameters, BrokerFileAccess::Read);
        if (answer.text.isEmpty()) {
            showMessage(QStringLiteral(
                "ERP parameter file not found. Please give a valid Broker address!"));
            return;
        }
        QString failure;
        std::optional<QDomDocument> document =
            broker::parseBrokerDocument(answer.text, parameterFile, &failure);
        if (!document) {
            showMessage(failure + QStringLiteral(" Nothing was saved."));
            return;
        }
        QDomElement section = config::findInterfaceSection(*document, strLInterface);
        if (section.isNull())
            return;
        QList<config::ErpRow> rows;
        for (qsizetype i = 0; i < lblParams.size(); ++i)
            rows.append({lblParams[i]->text(), txtParams[i]->text()});
        config::writeParameterRows(section, rows);
        // The success message follows only a write the broker carried out.
        if (broker::accessBrokerFile(BrokerFileKind::Parameters, BrokerFileAccess::Write,
                                     config::documentText(*document))
                .succeeded())
            showMessage(QStringLiteral("Parameters saved successfully!"));
    });
}

void frmERPParams::cmdExit_Click()
{
    unloadChild(this);
}

} // namespace kestro::gui
