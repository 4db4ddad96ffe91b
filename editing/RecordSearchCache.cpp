#include "RecordSearchCache.h"

#include <utility>

#include "ModRecord.h"

namespace editing {

const RecordSearchHits& RecordSearchCache::hits(ModRecord& modRecord, std::u16string_view query,
                                                RecordSearchOptions options, RecordSearchOverlay overlay)
{
    const std::uint64_t generation = modRecord.dataFile().generation();
    const int recordCount = modRecord.recordCount();
    if (kept_ && query == query_ && options.ignoreAccents == options_.ignoreAccents && options.exact == options_.exact
        && generation == generation_ && recordCount == recordCount_ && overlay == overlay_)
        return hits_;
    kept_ = false;
    hits_ = {};
    const RecordSearch search(query, options);
    if (!search.findsNothing()) {
        ++searches_;
        hits_ = modRecord.FindRecords(search, overlay);
    }
    query_.assign(query);
    options_ = options;
    overlay_ = std::move(overlay);
    generation_ = generation;
    recordCount_ = recordCount;
    kept_ = true;
    return hits_;
}

void RecordSearchCache::clear()
{
    kept_ = false;
    hits_ = {};
    overlay_.clear();
}

} // namespace editing
