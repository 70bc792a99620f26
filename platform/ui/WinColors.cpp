#include "WinColors.h"

#include <QGuiApplication>

namespace {

struct RoleEntry {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

constexpr QPalette::ColorGroup A = QPalette::Active;
constexpr QPalette::ColorGroup I = QPalette::Inactive;
constexpr QPalette::ColorGroup D = QPalette::Disabled;
using P = QPalette;

// Index of the window system's colour list -> palette entry.
const RoleEntry kRoles[] = {
    { A, P::Button }, // 0 scroll bar
    { A, P::Window }, // 1 desktop
    { A, P::Highlight }, // 2 active caption
    { I, P::Highlight }, // 3 inactive caption
    { A, P::Window }, // 4 menu
    { A, P::Base }, // 5 window
    { A, P::Shadow }, // 6 window frame
    { A, P::WindowText }, // 7 menu text
    { A, P::Text }, // 8 window text
    { A, P::HighlightedText }, // 9 caption text
    { A, P::Window }, // 10 active border
    { A, P::Window }, // 11 inactive border
    { A, P::Mid }, // 12 application workspace
    { A, P::Highlight }, // 13 highlight
    { A, P::HighlightedText }, // 14 highlight text
    { A, P::Button }, // 15 button face
    { A, P::Dark }, // 16 button shadow
    { D, P::Text }, // 17 grey text
    { A, P::ButtonText }, // 18 button text
    { I, P::HighlightedText }, // 19 inactive caption text
    { A, P::Light }, // 20 button highlight
    { A, P::Shadow }, // 21 3D dark shadow
    { A, P::Midlight }, // 22 3D light
    { A, P::ToolTipText }, // 23 info text
    { A, P::ToolTipBase }, // 24 info background
    { A, P::NoRole }, // 25 unused by the window system
    { A, P::Link }, // 26 hot light
    { A, P::Highlight }, // 27 gradient active caption
    { I, P::Highlight }, // 28 gradient inactive caption
    { A, P::Highlight }, // 29 menu highlight
    { A, P::Window }, // 30 menu bar
};

QPalette applicationPalette()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
}

} // namespace

bool SysColorPaletteRole(TColor color, TSysColorRole& role)
{
    if (!IsSystemColor(color) || color == clNone || color == clDefault)
        return false;
    const quint32 index = quint32(color) & 0x00FFFFFFu;
    if (index >= std::size(kRoles) || kRoles[index].role == P::NoRole)
        return false;
    role.group = kRoles[index].group;
    role.role = kRoles[index].role;
    return true;
}

QColor WinColorToQColor(TColor color)
{
    if (!IsSystemColor(color))
        return WinColorToQColor(color, QPalette());
    return WinColorToQColor(color, applicationPalette());
}

QColor WinColorToQColor(TColor color, const QPalette& palette)
{
    if (IsSystemColor(color)) {
        TSysColorRole role;
        if (!SysColorPaletteRole(color, role))
            return QColor();
        return palette.color(role.group, role.role);
    }
    const quint32 c = quint32(color);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor QColorToWinColor(const QColor& color)
{
    return RGBColor(color.red(), color.green(), color.blue());
}

TColor ResolveWinColor(TColor color)
{
    if (!IsSystemColor(color))
        return color;
    const QColor c = WinColorToQColor(color);
    return c.isValid() ? QColorToWinColor(c) : color;
}
