#pragma once

#include "foundation/Picture.h"

#include <QLabel>

// An image control: it shows its picture, centred and scaled in proportion
// when asked, and keeps the picture itself (kind and file bytes), so that a
// picture read from a file or a database is stored back unchanged.
class TImage : public QLabel {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TImage")
    Q_PROPERTY(bool Center READ Center WRITE setCenter)
    Q_PROPERTY(bool Proportional READ Proportional WRITE setProportional)
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    const TPicture& Picture() const { return m_picture; }
    // The picture changes only through here, so that the control shows it.
    void setPicture(const TPicture& picture);
    void clearPicture();

    bool Center() const { return m_center; }
    void setCenter(bool center);
    // Scaled down (never up) to the control, its sides in proportion.
    bool Proportional() const { return m_proportional; }
    void setProportional(bool proportional);

Q_SIGNALS:
    void pictureChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPicture();

    TPicture m_picture;
    bool m_center = false;
    bool m_proportional = false;
};
