#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestro::gui::controls {

// Small makers for the named controls of the windows: a control's name is its objectName,
// which is how the rest of the program and the tests find it.

// A masked box shows every character as "*", whatever mask character the style would use.
inline QLineEdit* textBox(QWidget* parent, const char* name, int maxLength, bool masked = false)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    if (masked) {
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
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

// A sunken horizontal line between the parts of a window.
inline QFrame* rulingLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// After a failed check the offending box gets the focus with its whole text selected, so that
// typing replaces it.
inline void focusAndSelect(QLineEdit* box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

} // namespace kestro::gui::controls
