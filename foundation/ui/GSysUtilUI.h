#pragma once

#include "foundation/GSysUtil.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QStyledItemDelegate>

class QMenu;
class QPainter;
class QWidget;

// Lets the wait cursor change the screen cursor and IsCtrlKeyDown read the
// keyboard. Called once by every windowed program after its application object
// exists (the window routines below call it too).
void InstallWindowSystemHooks();

QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);

// Moves the window, keeping its size, to x = (screen width - width) / 2,
// y = (screen height - height) / 3, without activating it.
void CenterWindow(QWidget* window);
// Centres the form over the control, then pulls it back inside the screen.
void CenterFormOverControl(QWidget* form, QWidget* control);

int GetTextWidthPx(QWidget* window, const QString& text);
int GetCharsWidthPx(QWidget* window, int n);
int GetLinesHeightPx(QWidget* window, int n);

// The background colour of the first panel (a plain QFrame, or a class named
// ...Panel) or window going up from the form's parent.
TColor GetHostPanelOrFormValue(QWidget* form, TColor defaultColor);

void ClearPopupMenu(QMenu* menu);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
// Draws the text inside the rectangle on a transparent background, clipped to it.
void CanvasTextOutAligned(QPainter* canvas, const QRect& rect, const QString& text, int verticalMargin,
                          int horizontalMargin, TVerticalAlignment verticalAlignment, TAlignment horizontalAlignment);

// A system colour's present value (from the application palette); any other
// colour as it is.
TColor ResolveSysColor(TColor color);
// Index of the resolved colour in the standard table, -1 when absent.
int IndexOfStandardColor(TColor color);

// One item of a colour combo box: the item background, a swatch of the
// standard colour at index and its name. The control must be a combo box.
void drawColorsComboBoxItem(QWidget* control, QPainter* painter, int index, const QRect& rect, QStyle::State state);

// Item delegate that draws the popup list of a colour combo box with
// drawColorsComboBoxItem; the item's row is the colour index.
class TColorsComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TColorsComboBoxDelegate(QWidget* comboBox);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QWidget* m_comboBox;
};
