#pragma once

#include "config/EditedDocument.h"

#include <QDomDocument>
#include <QPointer>
#include <QWidget>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestro::gui {

// The broker configuration editor: shows the configuration of the logged-in interface (a section
// of a finance interface, the EDI section, or one object and method) and stores the changed
// document on the broker. A child window of the main window.
class frmConfig : public QWidget {
    Q_OBJECT
public:
    explicit frmConfig(QWidget* parent = nullptr);
    ~frmConfig() override;

    // Creates the window, shows it as a child of the main window and loads it.
    static QPointer<frmConfig> load();

    QString strLInterface;
    QLabel* lblHeader;

    void Form_Load();
    void getObjects();
    void cmbObjectName_Click();
    void cmbMethodName_Click();
    void cmdSave_Click();
    void cmdExit_Click();
    // Opens the history of the file; after a restore the window reads the file again.
    void cmdHistory_Click();

    // The text-changed handlers: each enables Save.
    void cmbMethodName_Change();
    void cmbObjectName_Change();
    void txtComponent_Change();
    void txtDSN_Change();
    void txtEmail_Change();
    void txtErrFile_Change();
    void txtTimeOut_Change();
    void txtEdiAsciiPath_Change();
    void txtEdiBackupFile_Change();
    void txtEdiBusComp_Change();
    void txtEdiEmail_Change();
    void txtEdiFileName_Change();
    void txtEdiLogFile_Change();
    void txtEdiSeperator_Change();

    // The document last read, for tests; null before the first read.
    const QDomDocument* document() const;
    // Whether a box holds a value other than the one the document gave it.
    bool hasUnsavedEdits() const;

    // A group login's choice of the interface whose configuration is edited.
    void cmbCoveredInterface_Click();
    // The interface whose file the window reads and writes: the login's, or the one chosen.
    QString editedInterface() const;

protected:
    // Unsaved edits are dropped only after the operator agreed to.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void focusFirstField();
    QList<QLineEdit*> valueBoxes() const;
    void clearBoxes();
    bool fillEdiSection();
    // After a write: the window's document becomes the text the broker now holds, and every box
    // shows its value from it.
    void showStoredText(const QString& text);
    // After a restore: reads the file again, keeping the object and method chosen.
    void showBrokerTextAgain();
    // Reads the configuration file afresh into xmlConfig; false, keeping the document held, when
    // the read failed (told) or the file is empty. A text that does not parse or passes the
    // document limits is told and leaves no document.
    bool reloadConfiguration();
    void listObjects();
    void showSection(const QDomElement& section);
    void loadMethods();
    void showObjectMethod();
    void showEdiSection();
    void enableSave();
    bool isProduktGuiden() const;
    // Called when the combo's choice changed: true, with the choice shownIndex put back, when the
    // boxes hold unsaved edits the operator keeps; otherwise records the new choice as shown.
    bool keepsUnsavedEdits(QComboBox* combo, int& shownIndex);

    std::optional<config::EditedDocument> xmlConfig;
    bool blnFinance = false;

    QFrame* Frame1;
    QFrame* frameEDI;
    QComboBox* cmbCoveredInterface;
    QLabel* lblCoveredInterface;
    QString m_interface;
    // The object and method whose values the boxes show.
    int m_shownObject = -1;
    int m_shownMethod = -1;
    QComboBox* cmbObjectName;
    QComboBox* cmbMethodName;
    QLineEdit* txtComponent;
    QLineEdit* txtDSN;
    QLineEdit* txtEmail;
    QLineEdit* txtErrFile;
    QLineEdit* txtTimeOut;
    QLineEdit* txtEdiFileName;
    QLineEdit* txtEdiSeperator;
    QLineEdit* txtEdiBackupFile;
    QLineEdit* txtEdiLogFile;
    QLineEdit* txtEdiAsciiPath;
    QLineEdit* txtEdiEmail;
    QLineEdit* txtEdiBusComp;
    QPushButton* cmdSave;
    QPushButton* cmdExit;
    QPushButton* cmdHistory;
};

} // namespace kestro::gui
