/*
 * Steps the number in a neighbouring text box with two small arrow buttons. The box holds the only
 * copy of the number, so each step reads it, changes it and writes it back.
 */
#include "requests/gui/UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestro::gui {

UpDown::UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_up(new QToolButton(this)), m_down(new QToolButton(this)),
      m_minimum(minimum), m_maximum(maximum)
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        // Without focus of their own, the arrows leave the keyboard in the text box.
        button->setFocusPolicy(Qt::NoFocus);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::step(int delta)
{
    bool ok = false;
    const int current = m_buddy->text().trimmed().toInt(&ok);
    // With the range 1 to 999, 999 stepped up stays 999, and text that is no whole number becomes
    // 1 in either direction.
    const int next = ok ? qBound(m_minimum, current + delta, m_maximum) : m_minimum;
    m_buddy->setText(QString::number(next));
}

} // namespace kestro::gui
