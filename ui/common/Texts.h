#pragma once

#include <string_view>

#include <QString>

namespace ui {

// A plain copy: record texts are UTF-16 already.
inline QString fromU16(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

} // namespace ui
