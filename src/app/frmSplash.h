#pragma once

#include <QWidget>

class QLabel;

namespace kestro::gui {

// The splash window start-up shows for about a second: name, build location and version.
// It handles no input.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    void Form_Load();

private:
    QLabel* lblProductName;
    QLabel* lblVersion;
    QLabel* lblLicenseTo;
    QLabel* lblWarning;
};

} // namespace kestro::gui
