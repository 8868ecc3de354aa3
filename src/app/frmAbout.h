#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestro::gui {

// The About window: name, build location, version and the customer line. Shown modally.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    void Form_Load();
    void cmdOK_Click();

private:
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
};

} // namespace kestro::gui
