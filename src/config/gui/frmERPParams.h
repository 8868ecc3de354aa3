#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace kestro::gui {

// The ERP parameters editor: one section of the interface's parameter file as a column of
// labelled text boxes built at run time, one row per element, written back by row position.
// A child window of the main window.
class frmERPParams : public QWidget {
    Q_OBJECT
public:
    explicit frmERPParams(QWidget* parent = nullptr);

    // Creates the window, shows it as a child of the main window and loads it.
    static QPointer<frmERPParams> load();

    QString strLInterface;
    QLabel* lblHeader;

    void Form_Load();
    // Reads the parameter file and builds the rows of the section strLInterface.
    void getFormControls();
    void cmdSave_Click();
    void cmdExit_Click();
    // Opens the history of the file; after a restore the window reads the file again.
    void cmdHistory_Click();

    // The rows built, index = row.
    const QList<QLineEdit*>& rowBoxes() const { return txtParams; }
    const QList<QLabel*>& rowLabels() const { return lblParams; }
    // The widget the rows are placed in (inside frParams, scrolled when they do not fit).
    QWidget* rowArea() const { return m_rows; }

    // Whether a row holds a value other than the one the document gave it.
    bool hasUnsavedEdits() const;

protected:
    // Unsaved edits are dropped only after the operator agreed to.
    void closeEvent(QCloseEvent* event) override;

private:
    void removeRows();
    // After a write: every row shows its value as the broker now holds it.
    void showStoredRows(const QString& text);
    // The rows' values count as shown: the window drops them without asking.
    void markRowsShown();
    void discardAndClose();
    // The interface whose parameter file holds strLInterface's set (a group login has none).
    QString fileInterface() const;
    // Places the rows built in the frame from the measures of their font.
    void placeRows();

    QFrame* frParams;
    QScrollArea* m_scroll;
    QWidget* m_rows;
    QPushButton* cmdSave;
    QPushButton* cmdExit;
    QPushButton* cmdHistory;
    QList<QLineEdit*> txtParams;
    QList<QLabel*> lblParams;
};

} // namespace kestro::gui
