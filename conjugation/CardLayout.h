#pragma once

#include "vocabulary/RecordLayout.h"

// The card's fields by name (Infinitive, Present, Imperative + 4 ...), as
// the record lays them out.
namespace conjugation::layout {

using vocabulary::FieldCount;
using namespace vocabulary::field;

// The fields the rules give: the participles and every form but the
// imperative's first person.
constexpr bool isRuleField(int index)
{
    return index == PastParticiple || index == PresentParticiple || (index >= Present && index < FieldCount && index != Imperative);
}

} // namespace conjugation::layout
