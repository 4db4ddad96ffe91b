#pragma once

#include <array>
#include <map>
#include <string>

#include "CardView.h"
#include "verbdata/VerbRecord.h"

namespace editing {

// Records whose texts as the user sees them are not the file's bytes, so
// that a search finds what is on the screen. The find window sets the
// card's current texts for CurrentRecord, unsaved edits and all; records
// beyond the file's end need nothing, since the search reads them as the
// list shows them, blank, and a record stored only in part as its stored
// bytes and blanks after them. Any other record the list shows otherwise
// may be set here too.
class RecordSearchOverlay {
public:
    using Texts = std::array<std::u16string, verbdata::VerbRecord::FieldCount>;

    void setRecord(int record, Texts texts);
    // The 53 texts the card shows now.
    void setRecord(int record, const CardView& card);
    void clear() { records_.clear(); }

    bool empty() const { return records_.empty(); }
    // The texts set for `record`, or none.
    const Texts* find(int record) const;
    // Set records in order, for a search that walks the file in order.
    const std::map<int, Texts>& records() const { return records_; }

    bool operator==(const RecordSearchOverlay&) const = default;

private:
    std::map<int, Texts> records_;
};

} // namespace editing
