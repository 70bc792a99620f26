#pragma once

// Fonts and text measurement. Layout is measured once, in engine units,
// against a fixed high-resolution reference device, so that preview, paper,
// PDF and images break lines and pages identically. The Windows font names
// that templates use are mapped to the free fonts installed here.

#include <QFont>
#include <QList>
#include <QString>

struct TfrxTextLine {
    QString Text;
    double Width = 0; // engine units
};

struct TfrxTextMeasure {
    QList<TfrxTextLine> Lines;
    double Ascent = 0;
    double Descent = 0;
    double FontHeight = 0; // ascent + descent
    double MaxWidth = 0;
};

QString FrxMapFontFamily(const QString& name);
QFont FrxMakeFont(const QString& name, double sizePt, int style);
class TfrxMemoView;

// A memo's text laid out in its font: line height = ascent + descent + the
// memo's line spacing; height = lines * line height + twice the vertical gap;
// width = the widest line + twice the horizontal gap.
struct TfrxMemoMeasure {
    QFont Font;
    TfrxTextMeasure Text;
    double LineHeight = 0;
    double Height = 0;
    double Width = 0;
};
TfrxMemoMeasure FrxMeasureMemo(const TfrxMemoView& memo, const QString& text, double width, bool wordWrap);

// Breaks the text into lines of at most width units (width <= 0 or no word
// wrap: only at line breaks). CR LF, CR and LF all break lines.
TfrxTextMeasure FrxMeasureText(const QString& text, const QFont& font, double width, bool wordWrap);
