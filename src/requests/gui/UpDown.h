#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kestro::gui {

// An up-down control beside a text box: its arrows step the number in the box within the range.
// The box stays an ordinary text box, so what the operator types is kept as typed.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void stepUp() { step(1); }
    void stepDown() { step(-1); }

private:
    void step(int delta);

    QLineEdit* m_buddy;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum;
    int m_maximum;
};

} // namespace kestro::gui
