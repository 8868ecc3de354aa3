#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestro::requests {
struct FrameSpec;
}

namespace kestro::gui {

// Collects the range parameters of one list task and posts them to the broker. The opening List
// command shows one of the five frames and sets the labels, gIindex, the header and the caption.
class frmBatchDownload : public QWidget {
    Q_OBJECT
public:
    explicit frmBatchDownload(QWidget* parent = nullptr);

    // The list task this window posts.
    qint16 gIindex = 0;

    QLabel* lblHeader = nullptr;
    QLabel* lblGenFrom = nullptr;
    QLabel* lblGenTo = nullptr;
    QGroupBox* frGeneral = nullptr;
    QGroupBox* frItems = nullptr;
    QGroupBox* frInboundOutbound = nullptr;
    QGroupBox* frMPS = nullptr;
    QGroupBox* frPlanningData = nullptr;
    QPushButton* cmdExit = nullptr;

    // A box of any frame by its control name, or nullptr.
    QLineEdit* box(const QString& name) const { return m_boxes.value(name); }

    // What a List command sets before the window is shown.
    struct Mode {
        QString frame;                  // "frItems", ...
        std::optional<QString> genFrom; // lblGenFrom caption, when the command sets it
        std::optional<QString> genTo;
        qint16 listTask = 0;
        QString headerSuffix;
        QString caption;
    };
    // Loads a new window in the mode and shows it as a child of the main window.
    static frmBatchDownload* open(const Mode& mode);
    void applyMode(const Mode& mode);

    void cmdGenClear_Click();
    void cmdGenBatch_Click();
    void cmdGenDefault_Click();
    void cmdItemsClear_Click();
    void cmdItemsBatch_Click();
    void cmdItemsDefault_Click();
    void cmdIOClear_Click();
    void cmdIOBatch_Click();
    void cmdIODefault_Click();
    void cmdMPSClear_Click();
    void cmdMPSBatch_Click();
    void cmdMpsDefault_Click();
    void cmdPlClear_Click();
    void cmdPlBatch_Click();
    void cmdPlDefault_Click();
    void cmdExit_Click();

private:
    QGroupBox* buildFrame(const requests::FrameSpec& frame);
    void clearFrame(const QString& frame);
    void defaultFrame(const QString& frame);
    void postBatch(const QString& frame);
    QHash<QString, QString> typedValues(const requests::FrameSpec& frame) const;

    QHash<QString, QLineEdit*> m_boxes;
};

} // namespace kestro::gui
