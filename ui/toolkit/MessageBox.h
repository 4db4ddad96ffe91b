#pragma once

#include <QString>

namespace toolkit {

enum MsgBoxButtons { OkOnly, YesNo, YesNoCancel };

inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// Modal box titled "Tavorin" over the active window; returns vbOK, vbYes, vbNo or vbCancel.
int MsgBox(const QString& prompt, MsgBoxButtons buttons = OkOnly);

// The same box with OK and one more button, `action` (its objectName
// `actionName`), which is not the default: true when it was clicked.
bool MsgBoxOffering(const QString& prompt, const QString& action, const QString& actionName);

} // namespace toolkit
