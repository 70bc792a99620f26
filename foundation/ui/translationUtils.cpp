/*
 * Makes the drop-down buttons in the tool bars under a widget take a new size after their captions
 * have changed, then has each bar lay itself out again.
 */
#include "translationUtils.h"

#include <QLayout>
#include <QToolBar>
#include <QToolButton>

void FixToolBarButtonsAfterTranslation(QWidget* control)
{
    if (!control)
        return;
    QList<QToolBar*> bars = control->findChildren<QToolBar*>();
    // findChildren does not return the widget it starts from, so a tool bar passed in directly is
    // added here.
    if (auto* self = qobject_cast<QToolBar*>(control))
        bars.prepend(self);
    for (QToolBar* bar : bars) {
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            if (button->popupMode() != QToolButton::MenuButtonPopup)
                continue;
            button->setPopupMode(QToolButton::DelayedPopup);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            button->updateGeometry();
            button->adjustSize();
        }
        if (bar->layout())
            bar->layout()->invalidate();
        bar->updateGeometry();
    }
}
