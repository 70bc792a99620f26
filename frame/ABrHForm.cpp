/*
 * Builds a header panel with white bold text on a blue ground and puts it first in the form
 * panel's layout.
 */
#include "frame/ABrHForm.h"

#include <QBoxLayout>
#include <QFrame>

TAbstractBrowserHeaderForm::TAbstractBrowserHeaderForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    HeaderPanel = new QFrame(FormPanel);
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    HeaderPanel->setAutoFillBackground(true);
    QPalette pal = HeaderPanel->palette();
    // 12821907 in the stored blue-green-red order.
    pal.setColor(QPalette::Window, QColor(147, 165, 195));
    pal.setColor(QPalette::WindowText, Qt::white);
    HeaderPanel->setPalette(pal);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    HeaderPanel->setFont(font);
    // Index 0 puts the header ahead of what the layout already holds; without a box layout the
    // panel stays unplaced.
    if (auto* layout = qobject_cast<QBoxLayout*>(FormPanel->layout()))
        layout->insertWidget(0, HeaderPanel);
}
