#pragma once

#include "base/gui/Accessibility.h"
#include "base/gui/Controls.h"

#include <QHBoxLayout>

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
    bindEnterAndEscape(parent, nullptr, exit); // Escape leaves the editor as Exit does
    return row;
}

} // namespace kestro::gui
