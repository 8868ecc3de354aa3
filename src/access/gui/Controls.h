#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestro::gui::controls {

// Small makers for the named controls of the access windows: a control's name is its
// objectName, which is how the rest of the program and the tests find it.
inline QLineEdit* textBox(QWidget* parent, const char* name, int maxLength, bool masked = false)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    if (masked)
        box->setEchoMode(QLineEdit::Password);
    return box;
}

inline QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// After a failed check the offending box gets the focus with its whole text selected, so that
// typing replaces it.
inline void focusAndSelect(QLineEdit* box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

} // namespace kestro::gui::controls
