#pragma once

#include <cstdint>
#include <string_view>

#include "RecordSearchHits.h"
#include "RecordSearchOverlay.h"
#include "RecordSearchPattern.h"
#include "verbdata/VerbFile.h"

namespace editing {

struct RecordSearchOptions {
    // "アクセントを区別しない": "esta" finds "está", "nino" finds "niño".
    // Case is never told apart.
    bool ignoreAccents = true;
    // "完全一致": the whole field, without its filling, is the query.
    bool exact = false;
};

// Finds a text in every field of every record. The file is read in blocks
// of its own bytes and searched in them (see RecordSearchPattern): a full
// file takes one pass, a block of an eighth of a megabyte and a bit a field
// for the hits (a quarter of a megabyte for 32,767 records), and a field is
// decoded only where its bytes alone cannot tell.
//
// The find window makes one for each query and options as the user types,
// runs it with the card's texts in the overlay, and moves through the hits
// it gives (firstFrom the current record, then next); `tavorin --find`
// runs one on the file and prints the hits in order (forEach).
class RecordSearch {
public:
    explicit RecordSearch(std::u16string_view query, RecordSearchOptions options = {});

    // An empty query finds nothing.
    bool findsNothing() const { return pattern_.findsNothing(); }
    // Whether one field's text matches; its filling is not part of it.
    bool matches(std::u16string_view text) const { return pattern_.matchesText(text); }
    // The fields of one record of the file, its 53 slots' bytes as the file
    // holds them, that match: field i as bit i. What run() asks of each
    // record it reads; safe to ask from several threads at once.
    std::uint64_t matchRecord(const unsigned char* record) const { return pattern_.matchRecord(record); }

    // Records 1 to recordCount, each as the overlay has it or else as the
    // file holds it; what the file does not have reads as blanks. A
    // failing read throws the file layer's FileError.
    RecordSearchHits run(verbdata::VerbFile& file, int recordCount, const RecordSearchOverlay& overlay = {}) const;

private:
    RecordSearchPattern pattern_;
};

} // namespace editing
