#pragma once

#include "base/gui/Accessibility.h"
#include "base/gui/Controls.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>

namespace kestro::gui {

// The header over a broker-file editor, "lblHeader", in bold.
inline QLabel* editorHeader(QWidget* parent, const QString& text)
{
    QLabel* header = controls::label(parent, "lblHeader", text);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    return header;
}

// The editor's "cmdSave" and "cmdExit" buttons, right-aligned in one row.
inline QHBoxLayout* saveExitRow(QWidget* parent, QPushButton*& save, QPushButton*& exit)
{
    save = controls::button(parent, "cmdSave", QStringLiteral("Save"));
    exit = controls::button(parent, "cmdExit", QStringLiteral("Exit"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(save);
    row->addWidget(exit);
    // Escape leaves the editor as Exit does, except when it is meant for an open list, which it
    // closes alone.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), parent);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, exit, [exit] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* combo = qobject_cast<QComboBox*>(popup->parentWidget()))
                combo->hidePopup();
            else
                popup->close();
            return;
        }
        if (exit->isVisible() && exit->isEnabled())
            exit->click();
    });
    return row;
}

// A box's text as the document gave it, remembered so that an unsaved edit can be told apart.
inline const char* const shownTextProperty = "kestroShownText";

inline void showValue(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
    box->setProperty(shownTextProperty, text);
}

inline bool isEdited(const QLineEdit* box)
{
    return box->text() != box->property(shownTextProperty).toString();
}

} // namespace kestro::gui
