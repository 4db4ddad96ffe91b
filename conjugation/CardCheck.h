#pragma once

#include <array>
#include <vector>

#include "Conjugation.h"
#include "vocabulary/RecordLayout.h"

namespace conjugation {

// A card's stored forms against the rule's.
struct CardCheck {
    enum class Verdict {
        NotChecked, // the infinitive, the free fields, the imperative's yo; everything when no verb
        Agrees,
        Variant,    // another accepted spelling: "rió" for "rio"
        Differs,
        NotFilled,  // empty on the card: not a difference
    };

    Conjugation rule;
    std::array<Verdict, vocabulary::FieldCount> verdicts{};

    std::vector<int> differing() const;
    std::vector<int> notFilled() const;
};

} // namespace conjugation
