/*
 * Edits the broker configuration of one interface in one of three modes that Form_Load picks from
 * the interface key: object and method, a finance section, or an EDI section. A read goes through
 * reloadConfiguration into xmlConfig, from which the boxes are filled along with a remembered copy
 * that reveals unsaved edits. blnFinance and strLInterface record the mode, and the handlers and
 * the save branch on them, so they must be set before the lists are filled. A save edits a second
 * parse of the same source, has it confirmed, writes it and then shows the stored text.
 */
#include "config/gui/frmConfig.h"

#include "broker/BrokerFiles.h"
#include "broker/CoveredInterfaces.h"
#include "config/ConfigDocument.h"
#include "config/EditedDocument.h"
#include "config/gui/ChildUnload.h"
#include "config/gui/EditorControls.h"
#include "config/gui/SavePreview.h"
#include "config/gui/frmHistory.h"
#include "config/history/BrokerFileHistory.h"
#include "base/ApplicationState.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/InterfaceKeys.h"
#include "base/Prompter.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/WindowFit.h"
#include "base/gui/WindowMemory.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace kestro::gui {

using broker::BrokerFileAccess;
using broker::BrokerFileKind;
using config::firstText;

namespace {
// Also shown when a save lacks a section name, or a chosen object and method.
const QString notFoundMessage = QStringLiteral("Broker configuration file not found!");
const QString savedMessage = QStringLiteral("Saved successfully!");
const QString nothingReadMessage = QStringLiteral(
    "No broker configuration has been read from the Broker server; nothing was saved.");

QLineEdit* makeBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    // Room for a path or a connection string at a glance, in the window's own font.
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 48);
    return box;
}

// Typed text does not become an entry of the list, because the insert policy is NoInsert.
QComboBox* makeCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumContentsLength(30);
    return combo;
}

// A labelled line of a frame: the named label right-aligned before its field.
void addRow(QGridLayout* grid, int row, const char* labelName, const QString& text, QWidget* field)
{
    QLabel* label = controls::label(grid->parentWidget(), labelName, text);
    label->setBuddy(field);
    grid->addWidget(label, row, 0, Qt::AlignRight);
    grid->addWidget(field, row, 1);
}

// Shows a value from the document from its beginning.
void fill(QLineEdit* box, const QString& text)
{
    showValue(box, text);
}

const QString configurationFile = QStringLiteral("The broker configuration file");

// Adds an entry without selecting anything: the selection stays as it was.
void addEntry(QComboBox* combo, const QString& text)
{
    // An empty combo box selects the first item added to it. With signals blocked and the old
    // index put back, filling a list runs neither the click nor the change handlers, so nothing is
    // read and Save is not enabled.
    const QSignalBlocker blocker(combo);
    const int selected = combo->currentIndex();
    // Going back to index -1 empties the edit line, so text typed without a selection is kept here
    // and restored below.
    const QString shown = combo->currentText();
    combo->addItem(text);
    combo->setCurrentIndex(selected);
    if (selected < 0)
        combo->setEditText(shown);
}

// The text of the selected entry, trimmed; empty without a selection.
QString selectedText(const QComboBox* combo)
{
    // currentText reads the edit line, so with an entry selected the answer includes what was
    // typed over it.
    return combo->currentIndex() < 0 ? QString() : combo->currentText().trimmed();
}

// The object names of interfaces whose list is built in and not read from the file. An empty
// answer means that the key has no such list, which is how Form_Load tells this mode from the
// others. The lists are static, so the returned reference stays valid after the call.
const QStringList& fixedObjects(const QString& key)
{
    static const QStringList escon{QStringLiteral("Q41zCRVwhwmdItems"),
                                   QStringLiteral("Q41zCRVwhinhOutboundOrdersforESCON"),
                                   QStringLiteral("Q41zCRVtisfcProductionOrdersforESCON")};
    static const QStringList produktGuiden{QStringLiteral("Q41zCRVtcibdProdukts")};
    static const QStringList alcoa{QStringLiteral("Q41zCRVtdpurPurchaseOrdersForAlcoa"),
                                   QStringLiteral("Q41zCRVwhinhPurchaseReceiptsForAlcoa"),
                                   QStringLiteral("Q41zCRVtdpurInterimPurchaseOrders")};
    static const QStringList none;
    if (key == interfaces::escon)
        return escon;
    if (key == interfaces::produktguiden)
        return produktGuiden;
    if (key == interfaces::alcoa)
        return alcoa;
    return none;
}
} // namespace

frmConfig::frmConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Broker Configuration"));
    buildControls();
}

frmConfig::~frmConfig() = default; // Form_Unload: xmlConfig goes with the window

// The result is a QPointer because messages shown while loading let events run, in which the
// window can be closed and deleted. The pointer then turns null, so a caller checks it before use.
QPointer<frmConfig> frmConfig::load()
{
    QPointer<frmConfig> window = new frmConfig;
    if (!showChild(window))
        window->show();
    window->Form_Load();
    // What shows depends on the interface (its choice first, or the EDI frame): the focus starts
    // in the first field that does.
    if (window) {
        window->focusFirstField();
        // Where and how large the operator had it last time.
        rememberLayout(window, QStringLiteral("BrokerConfiguration"));
    }
    return window;
}

void frmConfig::focusFirstField()
{
    // isVisibleTo asks whether the control would show along with this window, so the answer does
    // not depend on the window being on screen already.
    if (cmbCoveredInterface->isVisibleTo(this))
        cmbCoveredInterface->setFocus();
    else if (frameEDI->isVisibleTo(this))
        txtEdiFileName->setFocus();
    else
        cmbObjectName->setFocus();
}

// The boxes that clearBoxes empties and hasUnsavedEdits watches; a new value box must be added
// here to get both. The object and method lists are not among them, so a name typed there does not
// count as an unsaved edit.
QList<QLineEdit*> frmConfig::valueBoxes() const
{
    return {txtComponent,     txtDSN,          txtEmail,       txtErrFile,
            txtTimeOut,       txtEdiFileName,  txtEdiSeperator, txtEdiBackupFile,
            txtEdiLogFile,    txtEdiAsciiPath, txtEdiEmail,    txtEdiBusComp};
}

void frmConfig::clearBoxes()
{
    // fill also resets the remembered text, so an emptied box counts as unedited.
    for (QLineEdit* box : valueBoxes())
        fill(box, QString());
}

bool frmConfig::hasUnsavedEdits() const
{
    const QList<QLineEdit*> boxes = valueBoxes();
    // The comparison is with the remembered text and not with a changed flag, so an edit typed and
    // then taken back asks no question.
    return std::any_of(boxes.begin(), boxes.end(), [](const QLineEdit* box) { return isEdited(box); });
}

void frmConfig::closeEvent(QCloseEvent* event)
{
    // The question comes only when there is something to lose. An ignored event makes close()
    // answer false, on which unloadChild leaves an unhosted window undeleted.
    if (hasUnsavedEdits() && !confirmDiscardEdits()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Creates the controls, lays them out, and connects the signals at the end, so the set-up itself
// does not run the handlers. Modes are told apart later by hiding and showing the two frames, not
// by building different controls.
void frmConfig::buildControls()
{
    lblHeader = editorHeader(this, QStringLiteral("Broker configuation for  interface "));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    cmbObjectName = makeCombo(Frame1, "cmbObjectName");
    cmbMethodName = makeCombo(Frame1, "cmbMethodName");
    txtComponent = makeBox(Frame1, "txtComponent");
    txtDSN = makeBox(Frame1, "txtDSN");
    txtEmail = makeBox(Frame1, "txtEmail");
    txtErrFile = makeBox(Frame1, "txtErrFile");
    txtTimeOut = makeBox(Frame1, "txtTimeOut");
    auto* grid = new QGridLayout(Frame1);
    addRow(grid, 0, "lblObjectName", QStringLiteral("Object Name"), cmbObjectName);
    addRow(grid, 1, "lblMethodName", QStringLiteral("Method Name"), cmbMethodName);
    addRow(grid, 2, "lblComponent", QStringLiteral("Bus Component Name"), txtComponent);
    addRow(grid, 3, "lblDSN", QStringLiteral("DSN String"), txtDSN);
    addRow(grid, 4, "lblEmail", QStringLiteral("Email Id"), txtEmail);
    addRow(grid, 5, "lblErrFile", QStringLiteral("Error File Path"), txtErrFile);
    addRow(grid, 6, "lblTimeOut", QStringLiteral("TimeOut"), txtTimeOut);
    grid->addWidget(controls::label(Frame1, "lblMs", QStringLiteral("ms")), 6, 2);

    frameEDI = new QFrame(this);
    frameEDI->setObjectName(QStringLiteral("frameEDI"));
    frameEDI->setFrameShape(QFrame::StyledPanel);
    txtEdiFileName = makeBox(frameEDI, "txtEdiFileName");
    txtEdiSeperator = makeBox(frameEDI, "txtEdiSeperator");
    txtEdiSeperator->setMaxLength(1);
    // One character: a box a few characters wide, as the font makes them.
    txtEdiSeperator->setMinimumWidth(txtEdiSeperator->fontMetrics().averageCharWidth() * 4 + 12);
    // Equal minimum and maximum fix the width, replacing the 48 characters from makeBox. With an
    // average character of 8 pixels it is 4 * 8 + 12 = 44.
    txtEdiSeperator->setMaximumWidth(txtEdiSeperator->minimumWidth());
    txtEdiBackupFile = makeBox(frameEDI, "txtEdiBackupFile");
    txtEdiLogFile = makeBox(frameEDI, "txtEdiLogFile");
    txtEdiAsciiPath = makeBox(frameEDI, "txtEdiAsciiPath");
    txtEdiEmail = makeBox(frameEDI, "txtEdiEmail");
    txtEdiBusComp = makeBox(frameEDI, "txtEdiBusComp");
    auto* ediGrid = new QGridLayout(frameEDI);
    addRow(ediGrid, 0, "lblEdiFileName", QStringLiteral("FileName"), txtEdiFileName);
    addRow(ediGrid, 1, "lblEdiSeperator", QStringLiteral("Separator"), txtEdiSeperator);
    addRow(ediGrid, 2, "lblEdiBackupFile", QStringLiteral("Backup File Path"), txtEdiBackupFile);
    addRow(ediGrid, 3, "lblEdiLogFile", QStringLiteral("Log File"), txtEdiLogFile);
    addRow(ediGrid, 4, "lblEdiAsciiPath", QStringLiteral("ASCII File Path"), txtEdiAsciiPath);
    addRow(ediGrid, 5, "lblEdiEmail", QStringLiteral("Email Id"), txtEdiEmail);
    addRow(ediGrid, 6, "lblEdiBusComp", QStringLiteral("Bus Component Name"), txtEdiBusComp);
    frameEDI->hide();

    QHBoxLayout* buttons = saveExitRow(this, cmdSave, cmdExit);
    cmdHistory = controls::button(this, "cmdHistory", QStringLiteral("History..."));
    cmdHistory->setToolTip(QStringLiteral("Earlier versions of the file, what changed, restore"));
    // The row from saveExitRow holds a stretch at 0, Save at 1 and Exit at 2. Inserting at 1 puts
    // History after the stretch, so the buttons read History, Save, Exit.
    buttons->insertWidget(1, cmdHistory);

    cmbCoveredInterface = makeCombo(this, "cmbCoveredInterface");
    // makeCombo makes its boxes editable; here only a listed interface may be chosen, as its text
    // becomes the key to edit.
    cmbCoveredInterface->setEditable(false);
    lblCoveredInterface = controls::label(this, "lblCoveredInterface", QStringLiteral("Interface"));
    lblCoveredInterface->setBuddy(cmbCoveredInterface);
    auto* covered = new QHBoxLayout;
    covered->addWidget(lblCoveredInterface);
    covered->addWidget(cmbCoveredInterface, 1);
    lblCoveredInterface->hide();
    cmbCoveredInterface->hide();

    auto* layout = new QVBoxLayout(scrollingPage(this));
    layout->addWidget(lblHeader);
    layout->addLayout(covered);
    layout->addWidget(Frame1);
    layout->addWidget(frameEDI);
    layout->addLayout(buttons);

    // activated reports the operator's choice only. Form_Load can therefore change the index of
    // this box without starting another load.
    connect(cmbCoveredInterface, &QComboBox::activated, this, &frmConfig::cmbCoveredInterface_Click);
    // Tab runs as the window is read: the choice of interface, the fields, then the buttons
    // from left to right.
    tabInOrder({cmbCoveredInterface, cmbObjectName, cmbMethodName, txtComponent, txtDSN, txtEmail,
                txtErrFile, txtTimeOut, txtEdiFileName, txtEdiSeperator, txtEdiBackupFile,
                txtEdiLogFile, txtEdiAsciiPath, txtEdiEmail, txtEdiBusComp, cmdHistory, cmdSave,
                cmdExit});
    connect(cmdSave, &QPushButton::clicked, this, &frmConfig::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmConfig::cmdExit_Click);
    connect(cmdHistory, &QPushButton::clicked, this, &frmConfig::cmdHistory_Click);
    // Unlike activated, currentIndexChanged also reports changes made by the code. The loading
    // relies on it: selecting an object by program loads its methods, and selecting a method fills
    // the boxes.
    connect(cmbObjectName, &QComboBox::currentIndexChanged, this, &frmConfig::cmbObjectName_Click);
    connect(cmbMethodName, &QComboBox::currentIndexChanged, this, &frmConfig::cmbMethodName_Click);
    connect(cmbObjectName, &QComboBox::editTextChanged, this, &frmConfig::cmbObjectName_Change);
    connect(cmbMethodName, &QComboBox::editTextChanged, this, &frmConfig::cmbMethodName_Change);
    // textChanged also fires when the window fills a box itself. Loading a section therefore
    // enables Save, and getObjects and showEdiSection switch it off again afterwards.
    connect(txtComponent, &QLineEdit::textChanged, this, &frmConfig::txtComponent_Change);
    connect(txtDSN, &QLineEdit::textChanged, this, &frmConfig::txtDSN_Change);
    connect(txtEmail, &QLineEdit::textChanged, this, &frmConfig::txtEmail_Change);
    connect(txtErrFile, &QLineEdit::textChanged, this, &frmConfig::txtErrFile_Change);
    connect(txtTimeOut, &QLineEdit::textChanged, this, &frmConfig::txtTimeOut_Change);
    connect(txtEdiAsciiPath, &QLineEdit::textChanged, this, &frmConfig::txtEdiAsciiPath_Change);
    connect(txtEdiBackupFile, &QLineEdit::textChanged, this, &frmConfig::txtEdiBackupFile_Change);
    connect(txtEdiBusComp, &QLineEdit::textChanged, this, &frmConfig::txtEdiBusComp_Change);
    connect(txtEdiEmail, &QLineEdit::textChanged, this, &frmConfig::txtEdiEmail_Change);
    connect(txtEdiFileName, &QLineEdit::textChanged, this, &frmConfig::txtEdiFileName_Change);
    connect(txtEdiLogFile, &QLineEdit::textChanged, this, &frmConfig::txtEdiLogFile_Change);
    connect(txtEdiSeperator, &QLineEdit::textChanged, this, &frmConfig::txtEdiSeperator_Change);
}

bool frmConfig::isProduktGuiden() const
{
    return editedInterface() == interfaces::produktguiden;
}

QString frmConfig::editedInterface() const
{
    // A choice made in the window goes before the interface of the login, and an empty m_interface
    // means that none has been made.
    return m_interface.isEmpty() ? appState().interfaceKey() : m_interface;
}

void frmConfig::cmbCoveredInterface_Click()
{
    if (cmbCoveredInterface->currentIndex() < 0)
        return;
    // Another interface's file replaces the boxes: unsaved edits go only when the operator agrees.
    if (hasUnsavedEdits() && !confirmDiscardEdits(QStringLiteral("Open the other interface's file"))) {
        const QSignalBlocker blocker(cmbCoveredInterface);
        // m_interface is kept in lower case while the list shows the names as given, so the search
        // must ignore case, as MatchFixedString does.
        cmbCoveredInterface->setCurrentIndex(
            cmbCoveredInterface->findText(m_interface, Qt::MatchFixedString));
        return;
    }
    // Lower case, because the key is compared with the interface constants by plain equality.
    m_interface = cmbCoveredInterface->currentText().toLower();
    // Form_Load sets this name only for the EDI and finance modes. Left over from an EDI
    // interface, it would send a later save in object mode down the EDI branch.
    strLInterface.clear();
    Form_Load();
}

void frmConfig::Form_Load()
{
    // A group login ("all", "finance") has no file of its own: the operator first chooses which
    // of its interfaces to edit, and nothing is read until then.
    const QStringList covered =
        broker::coveredInterfaces(appState().interfaceKey(), appState().location);
    // A single covered interface needs no choice, so the box appears from two on.
    const bool choosing = covered.size() > 1;
    cmbCoveredInterface->setVisible(choosing);
    lblCoveredInterface->setVisible(choosing);
    // The list is filled once only; later loads find it filled and keep the operator's selection.
    // Adding the items selects the first, so the index is set to -1 to leave the choice open.
    if (choosing && cmbCoveredInterface->count() == 0) {
        cmbCoveredInterface->addItems(covered);
        cmbCoveredInterface->setCurrentIndex(-1);
    }
    if (choosing && m_interface.isEmpty()) {
        cmbObjectName->clear();
        cmbMethodName->clear();
        return;
    }
    // Declared outside the guarded body so that it lives through the reads made there, and ends
    // when the method returns.
    const broker::BrokerFileInterface files(editedInterface());
    guarded([this] {
        // Emptying a list moves its index to -1, which keepsUnsavedEdits lets through without a
        // question. Callers that care about unsaved edits must therefore ask before they call
        // Form_Load.
        cmbObjectName->clear();
        cmbMethodName->clear();
        clearBoxes();
        // Back to object mode before the key is tested, since this method also runs when the
        // window has shown another interface.
        blnFinance = false;
        frameEDI->hide();
        Frame1->show();
        const QString key = editedInterface();
        if (key == interfaces::fidaware) {
            // The objects come from the file and none is selected, so the boxes stay empty until
            // the operator picks one.
            if (reloadConfiguration())
                listObjects();
        } else if (!fixedObjects(key).isEmpty()) {
            for (const QString& object : fixedObjects(key))
                addEntry(cmbObjectName, object);
            // Entries were added without a selection; this selects the first and so starts
            // cmbObjectName_Click, which reads the file and fills the rest.
            cmbObjectName->setCurrentIndex(0);
        } else if (key == interfaces::ediman) {
            Frame1->hide();
            frameEDI->show();
            strLInterface = interfaces::ediman;
            showEdiSection();
        } else if (interfaces::isFinanceSystem(key)) {
            // Set before getObjects, because selecting entries there fires the click handlers,
            // which leave the boxes alone only when this flag is set.
            blnFinance = true;
            strLInterface = key;
            getObjects();
        }
    });
}

// True only when xmlConfig holds the text just read, so callers use the document only after a true
// answer. An empty file gives false without a message, a text that cannot be parsed gives false
// with one.
bool frmConfig::reloadConfiguration()
{
    const broker::BrokerFileAnswer answer =
        broker::accessBrokerFile(BrokerFileKind::Configuration, BrokerFileAccess::Read);
    // A failed read was told; an empty file fills nothing.
    if (!answer.succeeded() || answer.text.isEmpty())
        return false;
    QString failure;
    xmlConfig = config::EditedDocument::read(answer.text, configurationFile, &failure);
    if (!xmlConfig)
        showMessage(failure);
    return xmlConfig.has_value();
}

const QDomDocument* frmConfig::document() const
{
    // The pointer leads into xmlConfig and is good only until the next read or save replaces that
    // document.
    return xmlConfig ? &xmlConfig->dom() : nullptr;
}

void frmConfig::listObjects()
{
    if (!xmlConfig)
        return;
    for (const QString& name : config::distinctObjectNames(xmlConfig->dom()))
        addEntry(cmbObjectName, name);
}

void frmConfig::getObjects()
{
    guarded([this] {
        if (!reloadConfiguration() || strLInterface.isEmpty())
            return;
        const QDomElement section = config::findInterfaceSection(xmlConfig->dom(), strLInterface);
        if (!section.isNull())
            showSection(section);
        // Filling the boxes has enabled Save through their change handlers. It is switched off
        // last, so it comes back with the operator's first edit.
        cmdSave->setEnabled(false);
    });
}

// Fills the boxes and lists of the finance mode. Needs xmlConfig to be set, as the DSN is taken
// from the whole document and not from the section.
void frmConfig::showSection(const QDomElement& section)
{
    fill(txtComponent, firstText(section, QStringLiteral("BusComponentName")).trimmed());
    fill(txtEmail, firstText(section, QStringLiteral("Email")).trimmed());
    fill(txtErrFile, firstText(section, QStringLiteral("ErrorFile")).trimmed());
    fill(txtTimeOut, firstText(section, QStringLiteral("TimeOut")).trimmed());
    fill(txtDSN, firstText(xmlConfig->dom(), QStringLiteral("DSN")));

    cmbObjectName->clear();
    const QDomNodeList objects = section.elementsByTagName(QStringLiteral("Object"));
    // The methods of the section's objects go into one list, so that list is not tied to the
    // object selected.
    for (int i = 0; i < objects.count(); ++i) {
        const QDomElement object = objects.item(i).toElement();
        addEntry(cmbObjectName, firstText(object, QStringLiteral("ObjectName")));
        addEntry(cmbMethodName, firstText(object, QStringLiteral("MethodName")));
        if (cmbMethodName->count() > 0)
            cmbMethodName->setCurrentIndex(0);
    }
    // The last object ends up selected, index 2 of three. The handler this fires just records the
    // index, as blnFinance stops it before it clears the boxes.
    if (cmbObjectName->count() > 0)
        cmbObjectName->setCurrentIndex(cmbObjectName->count() - 1);
}

// Guards a change of selection: true means that the operator keeps the edits and the caller must
// stop, false that the caller may refill the boxes. The question is the last of the conditions, so
// it is asked only for a real change with edits at stake. With index 0 shown and 2 picked, "No"
// puts the list back to 0 and "Yes" records 2.
bool frmConfig::keepsUnsavedEdits(QComboBox* combo, int& shownIndex)
{
    // An emptied list is the window refilling itself, not the operator choosing.
    if (combo->currentIndex() < 0 || combo->currentIndex() == shownIndex || !hasUnsavedEdits() ||
        confirmDiscardEdits(QStringLiteral("Show the other choice"))) {
        shownIndex = combo->currentIndex();
        return false;
    }
    // Without the blocker, going back would run the click handler again. It would find the index
    // equal to the shown one, take that as leave to go on, and refill the boxes whose edits were
    // just kept.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(shownIndex);
    return true;
}

void frmConfig::cmbObjectName_Click()
{
    // Another object refills the boxes: unsaved edits go only when the operator agrees.
    if (keepsUnsavedEdits(cmbObjectName, m_shownObject))
        return;
    // In finance mode the boxes belong to the section and not to an object, so the selection must
    // not clear them.
    if (cmbObjectName->currentIndex() < 0 || blnFinance)
        return;
    const broker::BrokerFileInterface files(editedInterface());
    guarded([this] {
        cmbMethodName->clear();
        // Emptied before a method is selected: the handler of that selection then finds no unsaved
        // edits, and the operator who agreed to drop them is not asked twice.
        for (QLineEdit* box : {txtComponent, txtDSN, txtEmail, txtErrFile, txtTimeOut})
            fill(box, QString());
        loadMethods();
        // Selecting the first method fills the boxes through cmbMethodName_Click. An object
        // without methods leaves them empty.
        if (cmbMethodName->count() > 0)
            cmbMethodName->setCurrentIndex(0);
    });
}

void frmConfig::loadMethods()
{
    // The file is read anew for each object chosen, so the methods and the values shown after them
    // come from the same reading.
    if (!reloadConfiguration() || appState().interfaceName.isEmpty())
        return;
    for (const QString& method :
         config::methodsOfObject(xmlConfig->dom(), cmbObjectName->currentText()))
        addEntry(cmbMethodName, method);
}

void frmConfig::cmbMethodName_Click()
{
    if (keepsUnsavedEdits(cmbMethodName, m_shownMethod))
        return;
    // Both an object and a method are needed to find the values. An emptied method list arrives
    // here with -1 and ends.
    if (cmbObjectName->currentIndex() < 0 || cmbMethodName->currentIndex() < 0 || blnFinance)
        return;
    guarded([this] { showObjectMethod(); });
}

void frmConfig::showObjectMethod()
{
    if (appState().interfaceName.isEmpty() || !xmlConfig)
        return;
    const QDomDocument& document = xmlConfig->dom();
    // The object is found by the texts of both lists. Without a match the method returns early and
    // the boxes stay as they are.
    const QDomElement object =
        config::findObject(document, cmbObjectName->currentText(), cmbMethodName->currentText());
    if (object.isNull())
        return;
    fill(txtComponent, firstText(object, QStringLiteral("BusComponentName")).trimmed());
    fill(txtEmail, firstText(object, QStringLiteral("Email")).trimmed());
    fill(txtTimeOut, firstText(object, QStringLiteral("TimeOut")).trimmed());
    // The connection string comes from the whole document, under an element name that depends on
    // the interface. saveObject is told the same condition, so reading and saving must go on
    // sharing it.
    fill(txtDSN, firstText(document,
                           isProduktGuiden() ? QStringLiteral("DSNPG") : QStringLiteral("DSN")));
    // Taken from the document here, while showSection takes the error file from its section.
    fill(txtErrFile, firstText(document, QStringLiteral("ErrorFile")).trimmed());
}

void frmConfig::showEdiSection()
{
    guarded([this] {
        if (!reloadConfiguration() || strLInterface.isEmpty())
            return;
        // A missing section leaves the boxes empty and the state of Save untouched.
        if (fillEdiSection())
            cmdSave->setEnabled(false);
    });
}

// Shared by loading and by the refresh after a save. The callers make sure that xmlConfig is set;
// false means that the document has no such section and no box was changed.
bool frmConfig::fillEdiSection()
{
    const QDomElement section = config::findInterfaceSection(xmlConfig->dom(), strLInterface);
    if (section.isNull())
        return false;
    fill(txtEdiAsciiPath, firstText(section, QStringLiteral("AsciiFilePath")));
    fill(txtEdiBackupFile, firstText(section, QStringLiteral("BackupFilePath")));
    fill(txtEdiBusComp, firstText(section, QStringLiteral("BusComponentName")));
    fill(txtEdiEmail, firstText(section, QStringLiteral("Email")));
    fill(txtEdiFileName, firstText(section, QStringLiteral("FileName")));
    fill(txtEdiLogFile, firstText(section, QStringLiteral("LogFile")));
    fill(txtEdiSeperator, firstText(section, QStringLiteral("Seperator")));
    return true;
}

// Works in a fixed order: parse a copy, apply the edits of the current mode, make the text, read
// the broker's present text, ask, write, and show what was stored. Each step that fails returns
// before the write, so up to that point the broker's file is untouched and the boxes keep what was
// typed.
void frmConfig::cmdSave_Click()
{
    const broker::BrokerFileInterface files(editedInterface());
    guarded([this] {
        if (!xmlConfig) {
            showMessage(nothingReadMessage);
            return;
        }
        // The edits go to a fresh reading of the text the window shows: a cancelled or refused
        // save leaves the window's document as it was read.
        QString failure;
        std::optional<config::EditedDocument> edited =
            config::EditedDocument::read(xmlConfig->sourceText(), configurationFile, &failure);
        if (!edited) {
            showMessage(failure);
            return;
        }
        config::EditResult result;
        // The mode decides which elements are edited, tested in an order that matters: finance
        // first, then EDI by its section name, and objects for the rest. The values are passed by
        // position, so their order must match the structure that each save function takes.
        if (blnFinance) {
            if (strLInterface.isEmpty()) {
                showMessage(notFoundMessage);
                return;
            }
            result = config::saveSection(*edited, strLInterface,
                                         {txtComponent->text().trimmed(), txtDSN->text().trimmed(),
                                          txtEmail->text().trimmed(), txtErrFile->text().trimmed(),
                                          txtTimeOut->text().trimmed()});
        } else if (strLInterface.toLower() == interfaces::ediman) {
            result = config::saveEdiSection(
                *edited, strLInterface,
                {txtEdiAsciiPath->text().trimmed(), txtEdiBackupFile->text().trimmed(),
                 txtEdiBusComp->text().trimmed(), txtEdiEmail->text().trimmed(),
                 txtEdiFileName->text().trimmed(), txtEdiLogFile->text().trimmed(),
                 txtEdiSeperator->text().trimmed()});
        } else {
            const QString object = selectedText(cmbObjectName);
            const QString method = selectedText(cmbMethodName);
            // The object mode needs a selected entry in both lists, as selectedText gives an empty
            // text without one.
            if (object.isEmpty() || method.isEmpty()) {
                showMessage(notFoundMessage);
                return;
            }
            result = config::saveObject(*edited, object, method, isProduktGuiden(),
                                        {txtComponent->text().trimmed(), txtDSN->text().trimmed(),
                                         txtEmail->text().trimmed(), txtErrFile->text().trimmed(),
                                         txtTimeOut->text().trimmed()});
        }
        // A problem is looked at before found and changed, so its message is not replaced by a
        // milder one. An edit that changes nothing ends here, before the broker is asked for its
        // text.
        if (!result.problem.isEmpty()) {
            showMessage(result.problem);
            return;
        }
        if (!result.found)
            return;
        if (!result.changed) {
            showMessage(nothingChangedMessage);
            return;
        }
        const std::optional<QString> text = edited->writtenText(&failure);
        if (!text) {
            showMessage(failure);
            return;
        }
        // The operator sees what changes against the broker's text as it is now, and confirms.
        const broker::BrokerFileAnswer current =
            broker::accessBrokerFile(BrokerFileKind::Configuration, BrokerFileAccess::Read);
        // Without the present text there is nothing to compare with and nothing to hand to the
        // history, so a failed read ends the save.
        if (!current.succeeded())
            return;
        // The new text was made from the reading in the window. If the file has changed on the
        // broker since then, those differences appear in the preview next to the operator's own.
        if (!confirmSave(BrokerFileKind::Configuration, current.text, *text))
            return;
        // The old text handed over is the one the operator has just seen in the preview, not the
        // older reading of the window.
        const config::WriteResult written =
            config::writeKeepingHistory(BrokerFileKind::Configuration, current.text, *text);
        // The window goes on with the stored form, not with the text sent, so the next save starts
        // from what the broker holds. After a refused write it keeps its document and the edits.
        if (tellWrite(BrokerFileKind::Configuration, written, savedMessage))
            showStoredText(config::storedForm(*text));
    });
}

// Refills the boxes from the saved text, which also renews their remembered copies, so the saved
// values no longer count as unsaved edits. The parser's message is not asked for; if the text
// could not be read, xmlConfig stays empty and a later save says that nothing has been read.
void frmConfig::showStoredText(const QString& text)
{
    xmlConfig = config::EditedDocument::read(text, configurationFile, nullptr);
    if (!xmlConfig)
        return;
    if (blnFinance) {
        const QDomElement section = config::findInterfaceSection(xmlConfig->dom(), strLInterface);
        if (!section.isNull())
            showSection(section);
    } else if (strLInterface.toLower() == interfaces::ediman) {
        fillEdiSection();
    } else {
        showObjectMethod();
    }
}

void frmConfig::showBrokerTextAgain()
{
    // Both names are noted before Form_Load, which empties the lists.
    const QString object = cmbObjectName->currentText();
    const QString method = cmbMethodName->currentText();
    Form_Load();
    // The finance and EDI modes are complete after Form_Load, as they have no object to choose
    // again.
    if (blnFinance || strLInterface.toLower() == interfaces::ediman || object.isEmpty())
        return;
    // Object editing: the object and method chosen before are chosen again, which reads them.
    const int objectIndex = cmbObjectName->findText(object);
    if (objectIndex < 0)
        return;
    // If this object is selected already, no signal follows and none is needed, because the
    // selection made by Form_Load has loaded it.
    cmbObjectName->setCurrentIndex(objectIndex);
    // Looked up only now, since selecting the object has just replaced the list of methods. A
    // method that is gone leaves the first one selected.
    const int methodIndex = cmbMethodName->findText(method);
    if (methodIndex >= 0)
        cmbMethodName->setCurrentIndex(methodIndex);
}

void frmConfig::cmdExit_Click()
{
    // Unsaved edits are asked about in closeEvent, so Exit and the window's own close button
    // behave alike.
    unloadChild(this);
}

void frmConfig::cmdHistory_Click()
{
    const broker::BrokerFileInterface files(editedInterface());
    // Only a true answer from the history window makes this one read the file again; otherwise the
    // boxes stay as they are.
    if (frmHistory::showFor(BrokerFileKind::Configuration))
        showBrokerTextAgain();
}

void frmConfig::enableSave()
{
    // Only enables. Switching Save off is left to the loading methods, so an edit that is taken
    // back leaves the button enabled.
    cmdSave->setEnabled(true);
}
// Selecting an entry changes the edit text too, so choosing another method enables Save without a
// box being touched.
void frmConfig::cmbMethodName_Change()
{
    enableSave();
}
void frmConfig::cmbObjectName_Change()
{
    enableSave();
}
// A box filled with the text it already holds signals no change, so a refill with equal values
// does not get here.
void frmConfig::txtComponent_Change()
{
    enableSave();
}
void frmConfig::txtDSN_Change()
{
    enableSave();
}
void frmConfig::txtEmail_Change()
{
    enableSave();
}
void frmConfig::txtErrFile_Change()
{
    enableSave();
}
void frmConfig::txtTimeOut_Change()
{
    enableSave();
}
// The EDI boxes report to the same button as the others. A box added to either frame needs such a
// connection, or an edit made in it alone would leave Save disabled after a section has been
// loaded.
void frmConfig::txtEdiAsciiPath_Change()
{
    enableSave();
}
void frmConfig::txtEdiBackupFile_Change()
{
    enableSave();
}
void frmConfig::txtEdiBusComp_Change()
{
    enableSave();
}
void frmConfig::txtEdiEmail_Change()
{
    enableSave();
}
void frmConfig::txtEdiFileName_Change()
{
    enableSave();
}
void frmConfig::txtEdiLogFile_Change()
{
    enableSave();
}
void frmConfig::txtEdiSeperator_Change()
{
    enableSave();
}

} // namespace kestro::gui
