#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "Names.h"

namespace vocabulary {

// What each tense is used for, in a sentence or two, with the names the
// learner's textbooks give it. The card's tenses in its order, then the
// drill-only ones in theirs (as tenseName numbers them).
inline constexpr std::array<std::u16string_view, TenseCount> TenseNotes = {
    u"直説法現在：今のこと・習慣・変わらない事実を述べる。近い未来の予定にも使う（Mañana salgo.）。",
    u"直説法不完了過去（線過去）：過去の習慣・継続していた状態・背景の描写。終わりを問わない過去。",
    u"直説法未来：これからのこと。現在の推量にも使う（Serán las tres.「3 時頃だろう」）。",
    u"接続法現在：願望・疑い・感情・命令などを表す主節に従う節で使う（Quiero que vengas.）。否定命令にも使う。",
    u"接続法過去 ra 形：過去の時点から見た願望・仮定（Si tuviera dinero...）。婉曲な依頼にも使う（Quisiera...）。",
    u"直説法過去未来：過去から見た未来・現在の事実に反する仮定の帰結（過去未来・可能法）。婉曲な表現にも使う。",
    u"直説法過去（点過去）：過去に完了した一回の出来事。始まりと終わりのある過去。",
    u"命令法：tú・vosotros への肯定の命令。usted・ustedes と nosotros、そして否定の命令は接続法現在の形を使う。",
};

inline constexpr std::array<std::u16string_view, DrillOnlyTenseCount> DrillOnlyTenseNotes = {
    u"直説法現在完了：今までに終わったこと・経験・今日のように今を含む期間の出来事（haber の現在＋過去分詞）。",
    u"直説法過去完了（大過去）：過去のある時点より前に終わっていたこと（haber の線過去＋過去分詞）。",
    u"直説法直前過去：過去のある出来事の直前に終わったこと。今は主に書き言葉（haber の点過去＋過去分詞）。",
    u"直説法未来完了：未来のある時点までに終わっているだろうこと・過去の推量（haber の未来＋過去分詞）。",
    u"直説法過去未来完了：過去の事実に反する仮定の帰結（「…しただろうに」）（haber の過去未来＋過去分詞）。",
    u"接続法現在完了：接続法が求められる節で、終わったこと（haber の接続法現在＋過去分詞）。",
    u"接続法過去完了：過去の事実に反する仮定（Si hubiera sabido...）（haber の接続法過去＋過去分詞）。",
    u"接続法過去 se 形：ra 形と同じ意味の別の形（hablase）。主に書き言葉。婉曲な依頼には使わない。",
};

// The note on tense `tense`, numbered as tenseName numbers them.
constexpr std::u16string_view tenseNote(int tense)
{
    if (tense >= 0 && tense < TenseCount)
        return TenseNotes[static_cast<std::size_t>(tense)];
    if (tense >= TenseCount && tense < TenseCount + DrillOnlyTenseCount)
        return DrillOnlyTenseNotes[static_cast<std::size_t>(tense - TenseCount)];
    throw std::out_of_range("tense out of range");
}

} // namespace vocabulary
