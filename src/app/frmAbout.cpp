/*
 * Builds the About dialog in its constructor: picture and texts on top, disclaimer and OK button
 * below two ruling lines. The labels start with placeholder texts, which Form_Load then replaces
 * or extends, so it runs after they have all been created. Layouts set the size, and OK closes the
 * dialog as accepted.
 */
#include "app/frmAbout.h"

#include "base/BuildSettings.h"
#include "base/gui/Controls.h"
#include "base/gui/Accessibility.h"
#include "app/Logo.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestro::gui {

using namespace controls;

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Kestro"));

    auto* picture = logoLabel(this, "picIcon", 64);
    lblTitle = productNameLabel(this, "lblTitle", 1.5);
    lblVersion = label(this, "lblVersion", QStringLiteral("Version 1.0"));
    lblDescription = label(this, "lblDescription", QStringLiteral("App Description"));
    lblDescription->setWordWrap(true);
    lblDisclaimer = label(this, "lblDisclaimer", QStringLiteral("Warning: ..."));
    lblDisclaimer->setWordWrap(true);
    cmdOK = button(this, "cmdOK", QStringLiteral("OK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    // Enter and Escape both get the OK button, as there is nothing to cancel.
    bindEnterAndEscape(this, cmdOK, cmdOK);

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addSpacing(8);
    text->addWidget(lblDescription);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(picture);
    // The stretch of 1 gives spare width to the text column, so the picture keeps its own.
    top->addLayout(text, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblDisclaimer, 1);
    bottom->addWidget(cmdOK, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(rulingLine(this));
    layout->addWidget(rulingLine(this));
    layout->addLayout(bottom);
    // As wide as the window's font needs, never resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A word-wrapped label has no natural width of its own, and the fixed-size layout follows the
    // size hints. The minimum of 48 average characters sets the line length and grows with the
    // font.
    lblDescription->setMinimumWidth(fontMetrics().averageCharWidth() * 48);

    Form_Load();
}

void frmAbout::Form_Load()
{
    lblVersion->setText(versionText());
    lblTitle->setText(titleText());
    lblDescription->setText(QStringLiteral(
        "This is a customized utility built for Corvane. This application enables a quick access "
        "to customized integration between VelkERP and Corvane Legacy systems using Velk Tidewire "
        "Broker"));
    lblDisclaimer->setText(lblDisclaimer->text() + QStringLiteral("\r\n") + QString());
}

void frmAbout::cmdOK_Click() { accept(); }

} // namespace kestro::gui
