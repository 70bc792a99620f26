/*
 * Builds the frame that the non-modal windows share: a tool bar panel of fixed height on top and
 * an empty client layout below it for derived forms to fill. The owner is asked for a logo once,
 * during construction, so a later change of its picture does not reach the form. Window activation
 * and deactivation are passed on to two overridable hooks.
 */
#include "ANMForm.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

TAbstractNonModalForm::TAbstractNonModalForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractStatusSavingForm(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Abstraktní nemodální formulář"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBarPanel = new QFrame(this);
    ToolBarPanel->setObjectName(QStringLiteral("ToolBarPanel"));
    ToolBarPanel->setFixedHeight(30);
    ToolBarPanel->setAutoFillBackground(true);
    QPalette pal = ToolBarPanel->palette();
    pal.setColor(QPalette::Window, QColor(147, 164, 195));
    ToolBarPanel->setPalette(pal);
    auto* bar = new QHBoxLayout(ToolBarPanel);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    ToolBar = new QToolBar(ToolBarPanel);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(24, 24));
    ToolBar->setStyleSheet(QStringLiteral("QToolButton { min-width: 31px; min-height: 30px; }"));
    ToolBar->setFloatable(false);
    ToolBar->setMovable(false);
    bar->addWidget(ToolBar, 1);
    Image_Logo = new QLabel(ToolBarPanel);
    Image_Logo->setObjectName(QStringLiteral("Image_Logo"));
    Image_Logo->setAlignment(Qt::AlignCenter);
    Image_Logo->setFixedWidth(105);
    bar->addWidget(Image_Logo);
    layout->addWidget(ToolBarPanel);

    // Created without a parent because addLayout takes ownership. Stretch 1 gives it all the
    // height that the 30 pixel panel leaves.
    ClientLayout = new QVBoxLayout;
    ClientLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(ClientLayout, 1);

    // A cross cast from QWidget to an unrelated interface, so it has to be dynamic. A null owner,
    // or one without the interface, yields null and ends in a hidden label.
    const auto* provider = dynamic_cast<const IToolBarLogoProvider*>(AOwner);
    const QPixmap logo = provider ? provider->GetToolBarLogo() : QPixmap();
    if (logo.isNull()) {
        Image_Logo->hide();
    } else {
        Image_Logo->setPixmap(logo);
        Image_Logo->setFixedWidth(logo.width());
    }
}

bool TAbstractNonModalForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    else if (event->type() == QEvent::WindowDeactivate)
        FormDeactivate();
    // The base gets the event in either case, after the hook has run.
    return TAbstractStatusSavingForm::event(event);
}
