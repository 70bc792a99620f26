/*
 * Maps the object names of standard actions to icons and puts them on toolbar actions that have
 * none. Most icons come from the application's style; the report and print actions share a picture
 * drawn here. A name outside the table yields a null icon, and the toolbar pass then leaves that
 * action as it is.
 */
#include "frame/ToolIcons.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>

namespace {

// The style has no printer: a sheet over a printer's body.
QIcon printerIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    // The one-pixel outline makes a rectangle one pixel larger than its size: this one covers x 4
    // to 11 and y 1 to 6. The body below it reaches x 14 and y 12, still inside the 16 by 16
    // pixmap.
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(1, 6, 13, 6);
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 7, 4);
    p.setPen(QColor(40, 160, 40));
    p.drawPoint(12, 8);
    return QIcon(pm);
}

} // namespace

QIcon StandardActionIcon(const QString& actionName)
{
    static const QHash<QString, QStyle::StandardPixmap> pixmaps {
        { QStringLiteral("A_NewRecord"), QStyle::SP_FileIcon },
        { QStringLiteral("A_NewRecordFromCopy"), QStyle::SP_FileLinkIcon },
        { QStringLiteral("A_EditRecord"), QStyle::SP_FileDialogDetailedView },
        { QStringLiteral("A_DeleteRecord"), QStyle::SP_TrashIcon },
        { QStringLiteral("A_Refresh"), QStyle::SP_BrowserReload },
        { QStringLiteral("A_QuickSearch"), QStyle::SP_FileDialogContentsView },
        { QStringLiteral("A_OrderSetting"), QStyle::SP_ArrowDown },
        { QStringLiteral("A_FilterSetting"), QStyle::SP_FileDialogListView },
        { QStringLiteral("A_ColumnsSetting"), QStyle::SP_FileDialogInfoView },
        { QStringLiteral("A_PreviewDefaultReport"), QStyle::SP_FileDialogContentsView },
        { QStringLiteral("A_MoveToFirstRecord"), QStyle::SP_MediaSkipBackward },
        { QStringLiteral("A_MoveToPrevRecord"), QStyle::SP_MediaSeekBackward },
        { QStringLiteral("A_MoveToNextRecord"), QStyle::SP_MediaSeekForward },
        { QStringLiteral("A_MoveToLastRecord"), QStyle::SP_MediaSkipForward },
        { QStringLiteral("A_PostCurrentRecord"), QStyle::SP_DialogApplyButton },
        { QStringLiteral("A_CancelCurrentRecord"), QStyle::SP_DialogResetButton },
    };
    // Answered before the table is searched, and drawn once: later calls share the same icon.
    if (actionName == QLatin1String("A_Reports") || actionName == QLatin1String("A_PrintDefaultReport")) {
        static const QIcon printer = printerIcon();
        return printer;
    }
    const auto it = pixmaps.constFind(actionName);
    // Without an application object there is no style to ask, so the result is the same null icon
    // as for an unknown name.
    if (it == pixmaps.constEnd() || !qApp)
        return {};
    return QApplication::style()->standardIcon(it.value());
}

void GiveToolBarStandardIcons(QToolBar* bar)
{
    if (!bar)
        return;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->icon().isNull())
            continue;
        const QIcon icon = StandardActionIcon(a->objectName());
        if (!icon.isNull())
            a->setIcon(icon);
    }
}
