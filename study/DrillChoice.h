#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "Item.h"
#include "Mistake.h"

namespace study {

// What the learner chose to practise.
struct DrillChoice {
    enum class Verbs {
        All,       // due items first, then new ones
        Due,       // due items only
        Range,     // due, then new, among records firstRecord..lastRecord
        LastAdded, // due, then new, among the lastAdded highest record numbers
        Weak,      // items whose recent answers fell into weakKind
        Items,     // exactly `items` (the mistakes of a drill, asked again)
    };
    enum class Mode {
        Write,      // verb, tense and person shown: the form typed
        Recognize,  // a form shown: its verb, tense and person named
        AllPersons, // verb and tense shown: the chosen persons typed at once
    };

    std::uint8_t tenses = 0xFF;        // bit t: tense t
    std::uint8_t drillOnlyTenses = 0;  // bit t: tense Item::FirstDrillOnly + t
    bool vosotros = true;
    Verbs verbs = Verbs::All;
    Mode mode = Mode::Write;
    int firstRecord = 1;
    int lastRecord = Item::MaxRecord;
    int lastAdded = 0;
    // Questions in the drill; in AllPersons a question is one tense of one verb.
    int questions = 20;
    // New items a day at most; those the database has seen first since
    // startOfToday (the learner's local midnight, unix seconds) count
    // against it. Left as it is, only this drill's count.
    int newPerDay = 20;
    std::int64_t startOfToday = INT64_MAX;
    // Verbs::Weak: the class, and since when answers count.
    Mistake weakKind = Mistake::Other;
    std::int64_t weakSince = 0;
    // Verbs::Items.
    std::vector<Item> items;
    // The order of the questions (the same seed asks the same questions in
    // the same order).
    std::uint64_t seed = 0;
    bool accentCountsAsRight = true;

    // The chosen stored forms of a verb as a mask over its 48 (bit Item::form()).
    constexpr std::uint64_t forms() const
    {
        std::uint64_t mask = 0;
        for (int t = 0; t < Item::Tenses; ++t) {
            if (!(tenses & (1u << t)))
                continue;
            for (int p = 0; p < Item::Persons; ++p) {
                const Item item{1, t, p};
                if (item.valid() && (vosotros || p != Item::Vosotros))
                    mask |= std::uint64_t(1) << item.form();
            }
        }
        return mask;
    }
    // The chosen drill-only forms as a mask over their 48 (bit Item::slot()).
    constexpr std::uint64_t drillOnlyForms() const
    {
        std::uint64_t mask = 0;
        for (int t = 0; t < Item::DrillOnlyTenses; ++t) {
            if (!(drillOnlyTenses & (1u << t)))
                continue;
            for (int p = 0; p < Item::Persons; ++p)
                if (vosotros || p != Item::Vosotros)
                    mask |= std::uint64_t(1) << (t * Item::Persons + p);
        }
        return mask;
    }
};

} // namespace study
