#pragma once

#include <QString>

namespace toolkit::Clipboard {

void SetText(const QString& text);
// Empty when the clipboard holds no text.
QString GetText();

} // namespace toolkit::Clipboard
