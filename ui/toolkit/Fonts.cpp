#include "Fonts.h"

#include <QStringList>

namespace toolkit {

void installFontSubstitutes()
{
    // The fields and the list hold Spanish in the Mincho family. At their 9
    // points IPA Mincho draws í as i (its acute squeezed onto the dot), so
    // Latin letters come from a serif of about IPA Mincho's width that keeps
    // every accent clear; Japanese still comes from IPA Mincho.
    QFont::insertSubstitutions(MsMincho,
        {QStringLiteral("DejaVu Serif Condensed"), QStringLiteral("DejaVu Serif"), QStringLiteral("IPAMincho"),
         QStringLiteral(u"IPA明朝"), QStringLiteral("Noto Serif CJK JP"), QStringLiteral("Noto Sans CJK JP")});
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
