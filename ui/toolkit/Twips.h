#pragma once

#include <QRect>

namespace toolkit {

// Form layouts are given in twips. Qt works in device-independent pixels, so a
// screen scale factor scales the whole layout with no extra work here.
inline constexpr int TwipsPerPixel = 15;

int twipsToPixels(int twips);
int pixelsToTwips(int px);
QRect twipsRect(int left, int top, int width, int height);

} // namespace toolkit
