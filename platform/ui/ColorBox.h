#pragma once

#include "platform/ui/WinColors.h"

#include <QComboBox>
#include <QString>
#include <QVector>

#include <utility>

// A drop-down of the standard colours, each with its swatch and name. Its
// value is a stored colour (0x00BBGGRR); a stored colour that is none of the
// standard ones is offered as an entry of its own, so that showing a row
// never changes its colour.
class TColorBox : public QComboBox {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TColorBox")
public:
    explicit TColorBox(QWidget* parent = nullptr);

    // The standard colours in the order offered, with their Czech names.
    static const QVector<std::pair<TColor, QString>>& StandardColors();

    TColor Selected() const;
    // Shows the colour without telling Change.
    void setSelected(TColor color);

Q_SIGNALS:
    // The user chose a colour.
    void Change();

private:
    void addColor(TColor color, const QString& name);
    int m_customIndex = -1;
};
