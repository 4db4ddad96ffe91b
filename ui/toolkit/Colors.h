#pragma once

#include <QColor>
#include <QtGlobal>

class QWidget;

namespace toolkit {

// Windows colour values: 0x00BBGGRR, or a system colour index when the top bit is set.
inline constexpr quint32 SystemWindowBackground = 0x80000005u;
inline constexpr quint32 SystemWindowText = 0x80000008u;

QColor vbColor(quint32 value);

// Only the role the widget itself paints with is set, so a form's colour does not
// leak into the fields and buttons it holds through palette inheritance.
void setBackColor(QWidget* widget, quint32 value);
void setForeColor(QWidget* widget, quint32 value);

} // namespace toolkit
