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

// The forms measured a text in the cells of a fixed-pitch face: a
// single-byte character takes one half-width cell, a double-byte one a
// full-width cell, two half ones, blanks as much as letters. The width of
// one half-width cell of the face that holds the font's Japanese, in
// pixels, whatever face draws its Latin letters.
double halfWidthCell(const QFont& font);

} // namespace toolkit
