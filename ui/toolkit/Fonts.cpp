#include "toolkit/Fonts.h"

#include <QStringList>

namespace toolkit {

void installFontSubstitutes()
{
    QFont::insertSubstitutions(MsMincho,
        {QStringLiteral("IPAMincho"), QStringLiteral(u"IPA明朝"), QStringLiteral("Noto Serif CJK JP"),
         QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(MsPGothic,
        {QStringLiteral("IPAPGothic"), QStringLiteral(u"IPA Pゴシック"), QStringLiteral("Noto Sans CJK JP")});
}

QFont formFont(const QString& family, double points)
{
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

} // namespace toolkit
