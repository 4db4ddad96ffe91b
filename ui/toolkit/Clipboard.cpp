#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace toolkit::Clipboard {

void SetText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString GetText()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        return clipboard->text();
    return {};
}

} // namespace toolkit::Clipboard
