/*
 * Builds a fixed drop-down of sixteen colours, where each entry keeps its colour as a 64-bit
 * integer in the item data that Selected reads and setSelected searches. A colour outside the
 * table gets one extra entry at the end, which later unknown colours overwrite. Change hangs on
 * the activated signal, so it follows a choice by the user and not a call of setSelected.
 */
#include "platform/ui/ColorBox.h"

#include "platform/os/Translation.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

namespace {

QIcon swatch(TColor color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(QRect(0, 0, size - 1, size - 1), WinColorToQColor(color));
    p.setPen(Qt::black);
    // A one-pixel pen outlines one pixel more than the rectangle's width and height, so size - 1
    // keeps the right and bottom border inside the pixmap.
    p.drawRect(QRect(0, 0, size - 1, size - 1));
    return QIcon(pixmap);
}

} // namespace

TColorBox::TColorBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    const int size = fontMetrics().height() - 2;
    setIconSize(QSize(size, size));
    for (const auto& [color, name] : StandardColors())
        addColor(color, _(name));
    connect(this, &QComboBox::activated, this, [this](int) { Q_EMIT Change(); });
}

const QVector<std::pair<TColor, QString>>& TColorBox::StandardColors()
{
    static const QVector<std::pair<TColor, QString>> colors {
        { TColor(0x000000), QStringLiteral("Černá") },
        { TColor(0x000080), QStringLiteral("Kaštanová") },
        { TColor(0x008000), QStringLiteral("Zelená") },
        { TColor(0x008080), QStringLiteral("Olivová") },
        { TColor(0x800000), QStringLiteral("Námořnická modř") },
        { TColor(0x800080), QStringLiteral("Fialová") },
        { TColor(0x808000), QStringLiteral("Modrozelená") },
        { TColor(0x808080), QStringLiteral("Šedá") },
        { TColor(0xC0C0C0), QStringLiteral("Stříbrná") },
        { TColor(0x0000FF), QStringLiteral("Červená") },
        { TColor(0x00FF00), QStringLiteral("Limetková") },
        { TColor(0x00FFFF), QStringLiteral("Žlutá") },
        { TColor(0xFF0000), QStringLiteral("Modrá") },
        { TColor(0xFF00FF), QStringLiteral("Purpurová") },
        { TColor(0xFFFF00), QStringLiteral("Azurová") },
        { TColor(0xFFFFFF), QStringLiteral("Bílá") },
    };
    return colors;
}

void TColorBox::addColor(TColor color, const QString& name)
{
    addItem(swatch(color, iconSize().width()), name, QVariant(qint64(color)));
}

TColor TColorBox::Selected() const
{
    const int i = currentIndex();
    // No selection reads as clNone, the value setSelected turns into index -1.
    return i < 0 ? clNone : TColor(itemData(i).toLongLong());
}

void TColorBox::setSelected(TColor color)
{
    const QSignalBlocker quiet(this);
    // The custom entry is passed over, because its colour is about to be replaced; a standard
    // colour is found at its own entry.
    for (int i = 0; i < count(); ++i)
        if (i != m_customIndex && TColor(itemData(i).toLongLong()) == color) {
            setCurrentIndex(i);
            return;
        }
    if (color == clNone) {
        setCurrentIndex(-1);
        return;
    }
    // Eight upper-case hex digits: 0x12ABCD is named $0012ABCD.
    const QString name = QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
    if (m_customIndex < 0) {
        addColor(color, name);
        m_customIndex = count() - 1;
    } else {
        setItemIcon(m_customIndex, swatch(color, iconSize().width()));
        setItemText(m_customIndex, name);
        setItemData(m_customIndex, QVariant(qint64(color)));
    }
    setCurrentIndex(m_customIndex);
}
