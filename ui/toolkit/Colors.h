#pragma once

#include <QColor>
#include <QtGlobal>

class QWidget;

namespace toolkit {

// Windows colour values: 0x00BBGGRR, or a system colour index when the top bit is set.
inline constexpr quint32 SystemWindowBackground = 0x80000005u;
inline constexpr quint32 SystemWindowText = 0x80000008u;
// The plain colours the forms use.
inline constexpr quint32 Yellow = 0x0000FFFFu;
inline constexpr quint32 LightYellow = 0x0080FFFFu;
inline constexpr quint32 LightGreen = 0x0080FF80u;
inline constexpr quint32 White = 0x00FFFFFFu;

QColor vbColor(quint32 value);

// Only the role the widget itself paints with is set, so a form's colour does not
// leak into the fields and buttons it holds through palette inheritance.
void setBackColor(QWidget* widget, quint32 value);
void setForeColor(QWidget* widget, quint32 value);

} // namespace toolkit
