// The journal on arbitrary bytes, and its findings on arbitrary files.
//
// The input's first four bytes pick a data file; the rest is the journal.
// Whatever the bytes, reading them ends, and:
// - an entry read whole is one a store of a 1060-byte-record table can
//   have written: on a record boundary before record 32,768, an old length
//   the program would have opened, the old bytes the file had there; and
//   it is written again byte for byte;
// - an entry is applied (Torn) or taken as landed only to its own file,
//   and only at a length from its old one to the old one grown by its
//   record, so putting it back neither grows the file nor cuts more than
//   the record and the gap before it;
// - a file that a cut store can leave (old and new pages, a length in
//   between, its own identity) is never taken for another file's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "verbdata/Journal.h"
#include "verbdata/RecordArithmetic.h"
#include "Require.h"

using verbdata::FileIdentity;
using verbdata::Journal;
using verbdata::JournalEntry;

namespace {

constexpr std::int64_t RecordLength = 1060;
constexpr std::int64_t Page = 256;
const FileIdentity Own{2049, 77};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::uint8_t pick = data[0];
    const std::uint16_t where = static_cast<std::uint16_t>(data[1] | data[2] << 8);
    const std::uint8_t pages = data[3];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);

    JournalEntry e;
    const Journal::Content content = Journal::parse(bytes, RecordLength, e);
    if (content == Journal::Content::Unfinished)
        FUZZ_REQUIRE(bytes.size() < Journal::largestSize(RecordLength));
    if (content != Journal::Content::Whole)
        return 0;
    FUZZ_REQUIRE(e.recordLength == RecordLength);
    // An append's records, all of them, end by record 32,767.
    const std::int64_t span = RecordLength * e.records;
    FUZZ_REQUIRE(e.records >= 1 && e.offset >= 0 && e.offset % RecordLength == 0
        && e.offset / RecordLength + e.records <= verbdata::MaxRecords);
    FUZZ_REQUIRE(e.records == 1 || e.offset / RecordLength == verbdata::recordCount(e.oldLength, RecordLength));
    FUZZ_REQUIRE(e.oldLength >= 0 && verbdata::recordCount(e.oldLength, RecordLength) <= verbdata::MaxRecords);
    FUZZ_REQUIRE(static_cast<std::int64_t>(e.oldBytes.size())
        == std::clamp<std::int64_t>(e.oldLength - e.offset, 0, span));
    if (!e.firstLayout) {
        FUZZ_REQUIRE(static_cast<std::int64_t>(e.newBytes.size()) == span);
        FUZZ_REQUIRE(Journal::encode(e) == bytes);
    }

    // A file: the entry's own (or another) identity, on a file system whose
    // inodes hold across mounts or not, a length from the old one to the new
    // one (or off by a little), each page of the record old, new or
    // something else.
    const bool own = pick & 1;
    const bool stray = pick & 2;
    const bool stableInodes = !(pick & 16);
    const std::int64_t newLength = std::max(e.oldLength, e.offset + span);
    std::int64_t length = e.oldLength + where % (newLength - e.oldLength + 1);
    if (pick & 4)
        length += (pick & 8) ? 1 : -1;
    length = std::max<std::int64_t>(length, 0);
    auto byteAt = [&](std::int64_t at) -> char {
        if (at < e.offset || at >= e.offset + span)
            return at < e.oldLength ? static_cast<char>(at * 31) : '\0';
        const std::int64_t i = at - e.offset;
        const int choice = (pages >> ((i / Page) % 4 * 2)) & 3;
        const char old = i < static_cast<std::int64_t>(e.oldBytes.size()) ? e.oldBytes[i] : '\0';
        if (choice == 3 && stray)
            return static_cast<char>(old ^ 0x5A);
        return choice & 1 && !e.firstLayout ? e.newBytes[i] : old;
    };
    const Journal::DataFile file{own ? Own : FileIdentity{1, 1}, stableInodes, length,
        [&](std::int64_t offset, std::size_t n) {
            std::string out;
            for (std::int64_t at = offset; at < offset + static_cast<std::int64_t>(n) && at < length; ++at)
                out.push_back(byteAt(at));
            return out;
        }};
    if (!e.firstLayout)
        e.file = Own;
    const Journal::Finding finding = Journal::examine(e, file);
    if (finding == Journal::Finding::Torn || finding == Journal::Finding::Landed) {
        // Where inodes say nothing, the bytes alone pair a journal with its file.
        FUZZ_REQUIRE(e.firstLayout ? finding == Journal::Finding::Landed : own || !stableInodes);
        FUZZ_REQUIRE(length >= e.oldLength && length <= newLength);
    }
    if (own && !e.firstLayout && !stray && !(pick & 4))
        FUZZ_REQUIRE(finding != Journal::Finding::NotItsStore);
    return 0;
}
