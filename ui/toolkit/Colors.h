#pragma once

#include <QColor>
#include <QtGlobal>

class QWidget;

namespace toolkit {

// Windows colour values: 0x00BBGGRR, or a system colour index when the top bit is set.
inline constexpr quint32 SystemWindowBackground = 0x80000005u;
inline constexpr quint32 SystemWindowText = 0x80000008u;
inline constexpr quint32 SystemButtonFace = 0x8000000Fu;
inline constexpr quint32 SystemButtonText = 0x80000012u;
// The plain colours the forms use.
inline constexpr quint32 Yellow = 0x0000FFFFu;
inline constexpr quint32 LightYellow = 0x0080FFFFu;
inline constexpr quint32 LightGreen = 0x0080FF80u;
inline constexpr quint32 White = 0x00FFFFFFu;

QColor vbColor(quint32 value);

// Only the role the widget itself paints with is set, so a form's colour does not
// leak into the fields and buttons it holds through palette inheritance.
//
// The text goes with its background: on a fixed colour the text is fixed too
// (black on the forms' light colours, whatever the desktop's theme), and on a
// system colour it is that colour's own text colour from the desktop's palette.
// A system text colour set on a fixed background is read the same way. The
// colours are taken again when the desktop's palette changes.
void setBackColor(QWidget* widget, quint32 value);
void setForeColor(QWidget* widget, quint32 value);
// Forgets the colours set, for a widget given back a palette of its own.
void forgetColors(QWidget* widget);

// WCAG's relative luminance and contrast ratio (1 to 21).
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever reads better on `background`.
QColor textColorOn(const QColor& background);
// `color` made lighter or darker, as little as needed, until it reads on
// `background` at `ratio` (WCAG AA for text is 4.5).
QColor readableOn(const QColor& color, const QColor& background, double ratio = 4.5);

} // namespace toolkit
