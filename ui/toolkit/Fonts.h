#pragma once

#include <QFont>
#include <QString>

namespace toolkit {

// The Windows family names as the forms give them (full-width letters).
inline const QString MsMincho = QStringLiteral(u"ＭＳ 明朝");
inline const QString MsPGothic = QStringLiteral(u"ＭＳ Ｐゴシック");

// The single place that maps the Windows names to fonts present here.
void installFontSubstitutes();

QFont formFont(const QString& family, double points);

} // namespace toolkit
