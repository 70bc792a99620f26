/*
 * Builds a frameless start window of fixed size with three labels in one panel, of which FormShow
 * leaves a single one visible. The labels are created without pictures, so these have to be set
 * before the window is shown, because the choice of language also looks at the pixmaps.
 */
#include "startLogo.h"

#include "platform/os/Translation.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TStartingLogoForm::TStartingLogoForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("StartingLogoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(404, 291);
    setCursor(Qt::WaitCursor);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFrameShape(QFrame::Panel);
    // Uses the size set above; the panel is in no layout and would not follow a later resize.
    panel->setGeometry(rect());
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    for (QLabel** image : { &StartAppImage256_CZ, &StartAppImage256_EN, &StartAppImage256_SK }) {
        *image = new QLabel(panel);
        (*image)->setAlignment(Qt::AlignCenter);
        layout->addWidget(*image);
    }
    StartAppImage256_CZ->setObjectName(QStringLiteral("StartAppImage256_CZ"));
    StartAppImage256_EN->setObjectName(QStringLiteral("StartAppImage256_EN"));
    StartAppImage256_SK->setObjectName(QStringLiteral("StartAppImage256_SK"));
    // Centred in the area that desktop panels leave free. Without a screen the window keeps its
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TStartingLogoForm::FormShow()
{
    for (QLabel* image : { StartAppImage256_CZ, StartAppImage256_EN, StartAppImage256_SK })
        image->hide();
    // Only the first two letters count, so "en_US" and "EN" both give "en".
    const QString language = GetCurrentLanguage().left(2).toLower();
    if (language == QLatin1String("en") && !StartAppImage256_EN->pixmap().isNull())
        StartAppImage256_EN->show();
    else if (language == QLatin1String("sk") && !StartAppImage256_SK->pixmap().isNull())
        StartAppImage256_SK->show();
    else
        StartAppImage256_CZ->show();
}

void TStartingLogoForm::showEvent(QShowEvent* event)
{
    // Runs at each show event, so the choice follows a language changed since the last one.
    FormShow();
    QWidget::showEvent(event);
}
