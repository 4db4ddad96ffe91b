#include "Fonts.h"

#include <QFontMetricsF>
#include <QStringList>

namespace toolkit {

namespace {

// The Japanese faces the Mincho family falls to, in order; all fixed-pitch.
QStringList minchoJapanese()
{
    return {QStringLiteral("IPAMincho"), QStringLiteral(u"IPA明朝"), QStringLiteral("Noto Serif CJK JP"),
        QStringLiteral("Noto Sans CJK JP")};
}

QStringList pGothicJapanese()
{
    return {QStringLiteral("IPAPGothic"), QStringLiteral(u"IPA Pゴシック"), QStringLiteral("Noto Sans CJK JP")};
}

} // namespace

void installFontSubstitutes()
{
    // The fields and the list hold Spanish in the Mincho family. At their 9
    // points IPA Mincho draws í as i (its acute squeezed onto the dot), so
    // Latin letters come from a serif of about IPA Mincho's width that keeps
    // every accent clear; Japanese still comes from IPA Mincho.
    QFont::insertSubstitutions(MsMincho,
        QStringList{QStringLiteral("DejaVu Serif Condensed"), QStringLiteral("DejaVu Serif")} + minchoJapanese());
    QFont::insertSubstitutions(MsPGothic, pGothicJapanese());
}

QFont formFont(const QString& family, double points)
{
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

double halfWidthCell(const QFont& font)
{
    QFont face(font);
    if (font.family() == MsMincho)
        face.setFamilies(minchoJapanese());
    else if (font.family() == MsPGothic)
        face.setFamilies(pGothicJapanese());
    // The ideographic space is one full-width cell in any Japanese face.
    return QFontMetricsF(face).horizontalAdvance(QChar(0x3000)) / 2;
}

} // namespace toolkit
