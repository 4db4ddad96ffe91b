/*
 * Turns a result's status into one Japanese sentence: a rejected word is quoted from field 0, a
 * conjugated one described by its model.
 */
#include "Conjugation.h"

namespace conjugation {

std::u16string Conjugation::summary() const
{
    switch (status) {
    case Status::Empty:
        return u"不定法が入力されていません。";
    case Status::NotAVerb:
        return u"「" + forms.field[0] + u"」は -ar・-er・-ir（再帰動詞は -arse・-erse・-irse）で終わる不定法ではないため、活用できません。";
    case Status::Conjugated:
        break;
    }
    if (regularByDefault)
        return u"表にない動詞のため" + model + u"として活用しました。";
    return u"活用の型: " + model;
}

} // namespace conjugation
