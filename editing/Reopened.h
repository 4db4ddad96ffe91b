#pragma once

#include <string>
#include <vector>

#include "verbdata/VerbFile.h"

namespace editing {

// One field of the card's record where this machine's card and the table
// put in place elsewhere differ.
struct FieldChoice {
    int field = 0;
    // The card's text, edits not stored included, and the new table's.
    std::u16string here;
    std::u16string there;
    // Which the card takes: by default the other side's where the card
    // left the field as it was, this machine's where it was edited.
    bool takeThere = false;
};

// What ModRecord::reopenReplaced found and did.
struct Reopened {
    verbdata::Replacement::Refusal refusal = verbdata::Replacement::Refusal::None;
    // Records both tables hold that differ; records the new one has past
    // the old one's last, and the old one had past the new one's.
    int changed = 0;
    int added = 0;
    int removed = 0;
    // The card's record is not in the new table as it was in the old one.
    bool cardRecordChanged = false;
    // The card holds edits not stored, kept on the screen.
    bool cardKeptEdits = false;
    // Both of these: every field where the card and the new table differ,
    // for the user to choose; the card shows the defaults meanwhile.
    std::vector<FieldChoice> choices;

    bool reopened() const { return refusal == verbdata::Replacement::Refusal::None; }
};

// What the user is told, in Japanese (UTF-8): that the table changed
// elsewhere was read and how; `atStore` when it was found by a store,
// which stored nothing.
std::string reopenedText(const Reopened& reopened, bool atStore);
// Why a file put in the table's place was not read.
std::string refusalText(verbdata::Replacement::Refusal refusal);

} // namespace editing
