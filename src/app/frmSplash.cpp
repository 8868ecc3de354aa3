/*
 * Builds a frameless splash window of fixed size, centred on the primary screen, with the picture
 * on the left and the texts on the right. The constructor creates and arranges the labels, then
 * calls Form_Load to put in the real version and title and to empty the warning. Showing, timing
 * and removing the window is left to the caller.
 */
#include "app/frmSplash.h"

#include "base/BuildSettings.h"
#include "base/gui/Controls.h"
#include "app/Logo.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace kestro::gui {

using namespace controls;

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Kestro"));

    auto* picture = logoLabel(this, "imgLogo", 96);
    lblProductName = productNameLabel(this, "lblProductName", 2.2);
    lblVersion = label(this, "lblVersion", QStringLiteral("Version 1.0"));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLicenseTo = label(this, "lblLicenseTo", QString());
    lblWarning = label(this, "lblWarning", QStringLiteral("Warning :"));
    lblWarning->setWordWrap(true);

    auto* text = new QVBoxLayout;
    text->setSpacing(6); // not the wide gap beside the picture
    text->addWidget(lblProductName);
    text->addWidget(rulingLine(this));
    text->addWidget(lblVersion);
    text->addWidget(rulingLine(this));
    text->addWidget(lblLicenseTo);
    // Takes up the spare height, which pushes the warning and its two lines to the bottom.
    text->addStretch();
    text->addWidget(rulingLine(this));
    text->addWidget(lblWarning);
    text->addWidget(rulingLine(this));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addWidget(picture);
    layout->addLayout(text, 1);

    // The border is outside the layout: it is lowered behind the labels and gets its geometry by
    // hand.
    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::Box);
    border->lower();
    setAutoFillBackground(true);
    // The size must be fixed before rect() is used for the border and the centring. On a free area
    // of 1920 by 1080 at the origin, the centres are (959, 539) and (239, 119), so the window
    // moves to (720, 420).
    setFixedSize(480, 240);
    border->setGeometry(rect());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Form_Load();
}

void frmSplash::Form_Load()
{
    lblVersion->setText(versionText());
    lblProductName->setText(titleText());
    lblWarning->setText(QString());
}

} // namespace kestro::gui
