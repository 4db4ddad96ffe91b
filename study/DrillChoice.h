#pragma once

#include <cstdint>

#include "Item.h"

namespace study {

// What the learner chose to practise.
struct DrillChoice {
    enum class Verbs {
        All,       // due items first, then new ones
        Due,       // due items only
        Range,     // due, then new, among records firstRecord..lastRecord
        LastAdded, // due, then new, among the lastAdded highest record numbers
    };

    std::uint8_t tenses = 0xFF; // bit t: tense t
    bool vosotros = true;
    Verbs verbs = Verbs::All;
    int firstRecord = 1;
    int lastRecord = Item::MaxRecord;
    int lastAdded = 0;
    int questions = 20;
    // New items in record order, or shuffled by `seed` (the same seed asks
    // the same items in the same order).
    bool shuffleNew = false;
    std::uint64_t seed = 0;
    bool accentCountsAsRight = true;

    // The chosen forms of a verb as a mask over its 48 (bit Item::form()).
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
};

} // namespace study
