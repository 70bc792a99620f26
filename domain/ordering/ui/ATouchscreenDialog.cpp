/*
 * Gives touch dialogs their shared font, parent window and screen position, and applies them in a
 * common base class. The base constructor sets the frame, border, colour and font, while centring
 * waits for showEvent, when the dialog's size is being put to use.
 */
#include "domain/ordering/ui/ATouchscreenDialog.h"

#include "platform/os/Translation.h"
#include "platform/ui/WinColors.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QShowEvent>

QFont TouchscreenFont(int pixelSize, bool bold)
{
    // The family is looked up on the first call and kept for the process, so later calls only
    // build a font from it.
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Tahoma"))
        ? QStringLiteral("Tahoma")
        : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QWidget* TouchscreenDialogParent(QWidget* AOwner)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return AOwner ? AOwner->window() : nullptr;
}

void CenterTouchscreenDialog(QWidget* dialog)
{
    if (dialog->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QScreen* screen = dialog->parentWidget() ? dialog->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // On a 1920x1080 screen whose left edge is at x=1920, an 800x600 dialog goes to x = 1920 + 560
    // = 2480, y = 240.
    dialog->move(area.x() + (area.width() - dialog->width()) / 2, area.y() + (area.height() - dialog->height()) / 2);
}

TAbstractTouchscreenDialog::TAbstractTouchscreenDialog(QWidget* AOwner)
    : TAbstractDBForm(AOwner)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, WinColorToQColor(DialogColor));
    setPalette(pal);
    setFont(TouchscreenFont(27, false));
}

TAbstractTouchscreenDialog::~TAbstractTouchscreenDialog() = default;

void TAbstractTouchscreenDialog::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example after a restore, and must
    // not recentre the dialog.
    if (!event->spontaneous())
        CenterTouchscreenDialog(this);
    TAbstractDBForm::showEvent(event);
}
