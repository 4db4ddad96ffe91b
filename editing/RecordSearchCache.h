#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "RecordSearch.h"
#include "RecordSearchHits.h"
#include "RecordSearchOverlay.h"

namespace editing {

class ModRecord;

// The hits of the last search, kept while what it searched stays the same:
// the query, its options, the card's texts (the overlay) and the table,
// told by the open file's generation and the record count (a card added
// and not stored counts too). The find window's F3 and Shift+F3 then move
// to the next hit without reading the file again; anything changed and the
// table is searched again.
class RecordSearchCache {
public:
    // The hits of `query` over modRecord's table with `overlay`, searched
    // now only when the kept ones are not of these. A failing read throws
    // the file layer's FileError, and nothing stays kept.
    const RecordSearchHits& hits(ModRecord& modRecord, std::u16string_view query, RecordSearchOptions options,
                                 RecordSearchOverlay overlay);
    void clear();
    // How many times the table was searched: for the tests, which tell a
    // kept answer from a new one by it.
    int searches() const { return searches_; }

private:
    bool kept_ = false;
    std::u16string query_;
    RecordSearchOptions options_;
    RecordSearchOverlay overlay_;
    std::uint64_t generation_ = 0;
    int recordCount_ = 0;
    RecordSearchHits hits_;
    int searches_ = 0;
};

} // namespace editing
