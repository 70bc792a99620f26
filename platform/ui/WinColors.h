#pragma once

#include "foundation/GSysUtil.h"

#include <QColor>
#include <QPalette>

// Colour values as the programs store them (settings, layouts, row colours):
// red in the low byte, then green, then blue; a value with any of the top
// eight bits set is a system colour whose low 24 bits index the window
// system's colour list. Every translation between those values and Qt's
// colours and palette roles goes through the routines below.

inline constexpr TColor clNone = TColor(0x1FFFFFFF);
inline constexpr TColor clDefault = TColor(0x20000000);

struct TSysColorRole {
    QPalette::ColorGroup group = QPalette::Active;
    QPalette::ColorRole role = QPalette::NoRole;
};

// The palette entry that stands for a system colour; false for an ordinary
// colour and for an index that the window system does not know.
bool SysColorPaletteRole(TColor color, TSysColorRole& role);

// Invalid for clNone, clDefault and unknown system indexes, so that callers
// fall back to their own default. System colours are taken from the palette
// given (the application's when none is).
QColor WinColorToQColor(TColor color);
QColor WinColorToQColor(TColor color, const QPalette& palette);
TColor QColorToWinColor(const QColor& color);
// A system colour's present RGB value; ordinary colours unchanged; clNone,
// clDefault and unknown system indexes unchanged too.
TColor ResolveWinColor(TColor color);
