/*
 * Draws a stored picture in a label. The picture stays untouched: showPicture makes a new pixmap
 * from it on each call, so repeated resizing loses no quality. A new picture, a call of
 * setProportional or, while scaling is on, a resize runs it again.
 */
#include "platform/ui/Image.h"

#include <QPixmap>
#include <QResizeEvent>

TImage::TImage(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

TImage::~TImage() = default;

void TImage::setPicture(const TPicture& picture)
{
    m_picture = picture;
    showPicture();
    Q_EMIT pictureChanged();
}

void TImage::clearPicture()
{
    m_picture.clear();
    showPicture();
    Q_EMIT pictureChanged();
}

void TImage::setCenter(bool center)
{
    m_center = center;
    setAlignment(center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

void TImage::setProportional(bool proportional)
{
    m_proportional = proportional;
    showPicture();
}

void TImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (m_proportional)
        showPicture();
}

void TImage::showPicture()
{
    if (m_picture.isEmpty() || m_picture.image().isNull()) {
        clear();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(m_picture.image());
    // A 400x200 image in a 100x100 control becomes 100x50; one that already fits keeps its size.
    if (m_proportional && (pixmap.width() > width() || pixmap.height() > height()) && width() > 0 && height() > 0)
        pixmap = pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(pixmap);
}
