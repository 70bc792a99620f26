/*
 * Ties TColor values and the wait cursor and Ctrl key hooks to Qt, and adds helpers that place
 * windows, measure text and draw. System colours pass through ResolveSysColor before their
 * channels are split or compared with the standard table. The hooks are installed when the
 * application object is created; the combo box delegate only forwards to drawColorsComboBoxItem.
 */
#include "GSysUtilUI.h"

#include "platform/ui/WinColors.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace {

void installHooksAtStart()
{
    InstallWindowSystemHooks();
}
// Qt runs this from the constructor of any QCoreApplication, console programs included, so the
// hooks check the kind of application each time they are called.
Q_COREAPP_STARTUP_FUNCTION(installHooksAtStart)

QRect screenRect(QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

bool isPanel(const QWidget* w)
{
    // A window always counts, which ends the climb in GetHostPanelOrFormValue at the nearest one.
    if (w->isWindow())
        return true;
    const char* name = w->metaObject()->className();
    // Compares the exact class name, because QLabel and other controls derive from QFrame and
    // would pass an inheritance test.
    if (qstrcmp(name, "QFrame") == 0)
        return true;
    const QByteArray cls(name);
    return cls.endsWith("Panel");
}

} // namespace

void InstallWindowSystemHooks()
{
    SetWaitCursorHook([](bool hourglass) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        // Qt keeps override cursors on a stack, so each call with true needs one with false to
        // bring the old cursor back.
        if (hourglass)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    SetCtrlKeyHook([] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        // Asks for the present state of the keyboard, not the one at the last event, so it is
        // right during long work too.
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    });
}

QColor ColorToQColor(TColor color)
{
    const quint32 c = quint32(ResolveSysColor(color));
    // Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color)
{
    // The alpha channel is dropped.
    return RGBColor(color.red(), color.green(), color.blue());
}

void CenterWindow(QWidget* window)
{
    if (!window)
        return;
    // The whole screen counts, task bar included. A 400 x 300 window on 1920 x 1080 goes to (760,
    // 260), plus the screen's own origin when there are several.
    const QRect screen = screenRect(window);
    const QSize size = window->frameGeometry().size();
    const int x = (screen.width() - size.width()) / 2;
    const int y = (screen.height() - size.height()) / 3;
    window->move(screen.left() + x, screen.top() + y);
}

void CenterFormOverControl(QWidget* form, QWidget* control)
{
    if (!form || !control)
        return;
    // The control may be a child widget, so its corner is converted to screen coordinates, which
    // move() expects for a window.
    const QRect bounds(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QSize size = form->frameGeometry().size();
    int x = bounds.left() + (bounds.width() - size.width()) / 2;
    int y = bounds.top() + (bounds.height() - size.height()) / 2;
    const QRect screen = screenRect(form);
    // The far edges are corrected first and the near ones last, so a form larger than the screen
    // keeps its top left corner visible. A form 800 wide at x = 1400 on a 1920 screen is pulled
    // back to 1120.
    if (x + size.width() > screen.left() + screen.width())
        x = screen.left() + screen.width() - size.width();
    if (y + size.height() > screen.top() + screen.height())
        y = screen.top() + screen.height() - size.height();
    if (x < screen.left())
        x = screen.left();
    if (y < screen.top())
        y = screen.top();
    form->move(x, y);
}

int GetTextWidthPx(QWidget* window, const QString& text)
{
    if (!window)
        return 0;
    return QFontMetrics(window->font()).horizontalAdvance(text);
}

int GetCharsWidthPx(QWidget* window, int n)
{
    if (!window || n <= 0)
        return 0;
    // Estimates the room for n characters by a row of capital O, a wide letter; in a proportional
    // font real text is mostly narrower.
    return QFontMetrics(window->font()).horizontalAdvance(QString(n, QLatin1Char('O')));
}

int GetLinesHeightPx(QWidget* window, int n)
{
    if (!window)
        return 0;
    // The height of a line of text, as the text routines measure "0".
    return n * QFontMetrics(window->font()).height();
}

TColor GetHostPanelOrFormValue(QWidget* form, TColor defaultColor)
{
    if (!form)
        return defaultColor;
    // Starts at the parent, so the form's own colour is not considered. The default remains for a
    // null form or one without a parent, since the topmost widget of a chain is itself a window.
    for (QWidget* w = form->parentWidget(); w; w = w->parentWidget()) {
        if (isPanel(w))
            return QColorToColor(w->palette().color(w->backgroundRole()));
    }
    return defaultColor;
}

void ClearPopupMenu(QMenu* menu)
{
    if (menu)
        menu->clear();
}

void CanvasTextOutAligned(QPainter* canvas, const QRect& rect, const QString& text, int verticalMargin,
                          int horizontalMargin, TVerticalAlignment verticalAlignment, TAlignment horizontalAlignment)
{
    if (!canvas)
        return;
    const QFontMetrics fm(canvas->font());
    const int textWidth = fm.horizontalAdvance(text);
    const int textHeight = fm.height();
    // Edges as the drawing routines count them: right and bottom lie just past the rectangle.
    const int right = rect.left() + rect.width();
    // Not QRect::right() and bottom(), which are one less. With left 10, width 100, text 40 wide
    // and margin 5, right alignment gives x = 110 - 40 - 5 = 65.
    const int bottom = rect.top() + rect.height();
    int x;
    switch (horizontalAlignment) {
    case taRightJustify: x = right - textWidth - horizontalMargin; break;
    // Centring ignores the margin, here and in the vertical case.
    case taCenter: x = rect.left() + (rect.width() - textWidth) / 2; break;
    default: x = rect.left() + horizontalMargin; break;
    }
    int y;
    switch (verticalAlignment) {
    case taAlignBottom: y = bottom - textHeight - verticalMargin; break;
    case taVerticalCenter: y = rect.top() + (rect.height() - textHeight) / 2; break;
    default: y = rect.top() + verticalMargin; break;
    }
    canvas->save();
    canvas->setBackgroundMode(Qt::TransparentMode);
    canvas->setBrush(Qt::NoBrush);
    // Intersecting keeps a clip the caller has set; restore() brings back all the painter's
    // settings.
    canvas->setClipRect(rect, Qt::IntersectClip);
    // drawText() at a point takes the baseline, so the ascent is added to the top edge.
    canvas->drawText(QPoint(x, y + fm.ascent()), text);
    canvas->restore();
}

TColor ResolveSysColor(TColor color)
{
    if (!IsSystemColor(color))
        return color;
    // A system index the window system does not know reads as black.
    const QColor c = WinColorToQColor(color);
    return c.isValid() ? QColorToColor(c) : RGBColor(0, 0, 0);
}

int IndexOfStandardColor(TColor color)
{
    // Resolved first, so a system colour is found when its present value equals a table entry. Of
    // equal entries the first is returned.
    const TColor resolved = ResolveSysColor(color);
    for (int i = 0; i < StandardColorCount; ++i)
        if (StandardColor(i) == resolved)
            return i;
    return -1;
}

void drawColorsComboBoxItem(QWidget* control, QPainter* painter, int index, const QRect& rect, QStyle::State state)
{
    // A null control fails the cast as well and throws, so the palette below can be read without
    // another test.
    if (!qobject_cast<QComboBox*>(control))
        throw Exception(QStringLiteral(
            "Parametr: \"control\" u procedury: \"drawColorsComboBoxItem\" v jednotce \"GSysUtil\" musí být TComboBox!"));
    if (!painter)
        return;
    const QPalette& pal = control->palette();
    const bool selected = state.testFlag(QStyle::State_Selected);
    const QColor background = pal.color(selected ? QPalette::Highlight : QPalette::Base);
    const QColor foreground = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    painter->fillRect(rect, background);
    // An index outside the table gets the background only.
    if (index >= 0 && index < StandardColorCount) {
        const int bottom = rect.top() + rect.height();
        // The swatch spans (left + 2, top + 2) to (left + 30, bottom - 2), its
        // outline included, as the drawing routines count corners.
        const QRect swatch(QPoint(rect.left() + 2, rect.top() + 2), QPoint(rect.left() + 29, bottom - 3));
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(ColorToQColor(StandardColor(index)));
        // An outline one pixel wide reaches one pixel past the given size, hence the reduction. In
        // a row 20 high at (0, 0) the swatch covers 2 to 29 across and 2 to 17 down.
        painter->drawRect(swatch.adjusted(0, 0, -1, -1));
        painter->setPen(foreground);
        painter->setBrush(Qt::NoBrush);
        const QFontMetrics fm(painter->font());
        painter->drawText(QPoint(rect.left() + 33, rect.top() + 1 + fm.ascent()), StandardColorName(index));
    }
    painter->restore();
}

// The combo box is also the parent, so it deletes the delegate and the kept pointer does not
// outlive it.
TColorsComboBoxDelegate::TColorsComboBoxDelegate(QWidget* comboBox) : QStyledItemDelegate(comboBox), m_comboBox(comboBox)
{
}

void TColorsComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // The base paint() is not called: the name comes from the standard table, not from the model's
    // text.
    drawColorsComboBoxItem(m_comboBox, painter, index.row(), option.rect, option.state);
}
