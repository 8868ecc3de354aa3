/*
 * Builds the fixed-size splash window: a picture on the left and a column of labels parted by
 * sunken lines on the right. The constructor lays everything out with provisional texts and then
 * calls Form_Load, which puts in the real ones. The labels have object names, so they can be found
 * by name.
 */
#include "shell/gui/frmSplash.h"

#include "shell/BuildSettings.h"
#include "shell/gui/Logo.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace kestro::gui {

namespace {
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QFrame* rulingLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Kestro"));

    auto* picture = makeLabel(this, "imgLogo", QString());
    picture->setPixmap(logoPixmap(96));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    lblProductName = makeLabel(this, "lblProductName", QStringLiteral("Kestro"));
    QFont big = lblProductName->font();
    // Scaled from the default font, so the title follows the desktop's text size: 10 points become
    // 22.
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    lblProductName->setFont(big);
    lblVersion = makeLabel(this, "lblVersion", QStringLiteral("Version 1.0"));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLicenseTo = makeLabel(this, "lblLicenseTo", QString());
    lblWarning = makeLabel(this, "lblWarning", QStringLiteral("Warning :"));
    lblWarning->setWordWrap(true);

    auto* text = new QVBoxLayout;
    text->setSpacing(6); // not the wide gap beside the picture
    text->addWidget(lblProductName);
    text->addWidget(rulingLine(this));
    text->addWidget(lblVersion);
    text->addWidget(rulingLine(this));
    text->addWidget(lblLicenseTo);
    text->addStretch();
    text->addWidget(rulingLine(this));
    text->addWidget(lblWarning);
    text->addWidget(rulingLine(this));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addWidget(picture);
    layout->addLayout(text, 1);

    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::Box);
    // The frame covers the whole window and is not in the layout; lowering it keeps it behind the
    // labels and picture.
    border->lower();
    setAutoFillBackground(true);
    setFixedSize(480, 240);
    // Must follow setFixedSize, since rect() would otherwise still give the earlier size.
    border->setGeometry(rect());
    // Without a screen the window system chooses the place.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Form_Load();
}

void frmSplash::Form_Load()
{
    // Replaces the constructor's texts; lblLicenseTo is left empty.
    lblVersion->setText(versionText());
    lblProductName->setText(titleText());
    lblWarning->setText(QString());
}

} // namespace kestro::gui
