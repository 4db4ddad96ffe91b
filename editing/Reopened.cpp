#include "Reopened.h"

#include "verbdata/RecordArithmetic.h"

namespace editing {

using Refusal = verbdata::Replacement::Refusal;

std::string reopenedText(const Reopened& r, bool atStore)
{
    std::string text = "別の場所で変更された活用表を読み込みました。\n変更された活用表: " + std::to_string(r.changed) + " 件";
    if (r.added > 0)
        text += "\n追加された活用表: " + std::to_string(r.added) + " 件";
    if (r.removed > 0)
        text += "\nなくなった活用表: " + std::to_string(r.removed) + " 件";
    if (!r.choices.empty())
        text += "\n表示中の活用表は別の場所でも変更されています。どちらの内容を残すか、次の画面で選んでください。";
    else if (r.cardKeptEdits)
        text += "\n表示中の活用表の保存されていない変更は、そのまま残してあります。";
    if (atStore)
        text += "\nまだ保存していません。";
    return text;
}

std::string refusalText(Refusal refusal)
{
    std::string why;
    switch (refusal) {
    case Refusal::None:
    case Refusal::NotReplaced:
        return {};
    case Refusal::Gone: why = "その名前のファイルがありません"; break;
    case Refusal::NotAFile: why = "通常のファイルではありません"; break;
    case Refusal::Empty: why = "空のファイルです"; break;
    case Refusal::PartialRecord: why = "ファイルの長さが活用表の区切りに合いません (途中までしか書かれていません)"; break;
    case Refusal::TooManyRecords:
        why = std::to_string(verbdata::MaxRecords) + " 件を超える活用表があります";
        break;
    case Refusal::Foreign: why = "活用表として読めない内容があります"; break;
    case Refusal::Locked: why = "別のプログラムが使用中です"; break;
    }
    return "その場所にあるファイルは活用表として読み込めませんでした。\n理由: " + why;
}

} // namespace editing
