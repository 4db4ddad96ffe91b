#include "RecordSearch.h"

#include <algorithm>
#include <cstring>
#include <vector>


namespace editing {

namespace {

using verbdata::VerbRecord;

constexpr int RecordBytes = VerbRecord::FieldCount * VerbRecord::FieldWidth;

// An eighth of a megabyte a read: a buffer that stays in the processor's
// cache while it is searched, for a few hundred system calls a full file
// (measured: the copy out of the page cache is a little faster than with
// a quarter or half a megabyte, and no faster with less).
constexpr std::size_t BlockBytes = 128 * 1024;

} // namespace

RecordSearch::RecordSearch(std::u16string_view query, RecordSearchOptions options)
    : pattern_(query, options.ignoreAccents, options.exact)
{
}

RecordSearchHits RecordSearch::run(verbdata::VerbFile& file, int recordCount, const RecordSearchOverlay& overlay) const
{
    RecordSearchHits hits(recordCount);
    if (recordCount <= 0 || pattern_.findsNothing())
        return hits;
    auto overlaid = overlay.records().begin();
    const auto overlaidEnd = overlay.records().end();
    const std::size_t length = static_cast<std::size_t>(file.recordLength());
    // A record shorter than its 53 slots has its missing bytes read as blanks.
    std::vector<unsigned char> padded(length < RecordBytes ? RecordBytes : 0, ' ');
    const int blockRecords = static_cast<int>(std::max<std::size_t>(1, BlockBytes / length));
    std::vector<unsigned char> block(static_cast<std::size_t>(std::min(blockRecords, recordCount)) * length);
    for (int first = 1; first <= recordCount; first += blockRecords) {
        const int n = std::min(blockRecords, recordCount - first + 1);
        file.readRecords(first, n, reinterpret_cast<char*>(block.data()));
        for (int i = 0; i < n; ++i) {
            const int r = first + i;
            while (overlaid != overlaidEnd && overlaid->first < r)
                ++overlaid;
            if (overlaid != overlaidEnd && overlaid->first == r) {
                std::uint64_t fields = 0;
                for (int f = 0; f < VerbRecord::FieldCount; ++f)
                    if (pattern_.matchesText(overlaid->second[static_cast<std::size_t>(f)]))
                        fields |= std::uint64_t{1} << f;
                hits.set(r, fields);
                continue;
            }
            const unsigned char* record = block.data() + static_cast<std::size_t>(i) * length;
            if (!padded.empty()) {
                std::memcpy(padded.data(), record, length);
                record = padded.data();
            }
            if (const std::uint64_t fields = pattern_.matchRecord(record))
                hits.set(r, fields);
        }
    }
    return hits;
}

} // namespace editing
