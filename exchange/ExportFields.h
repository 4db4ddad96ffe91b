#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <string_view>
#include <vector>

#include "verbdata/FieldCodec.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbRecord.h"

namespace exchange {

// One record's 53 fields in UTF-8, each without its filling (trailing
// blanks and U+0000), as the exports write them: the same bytes as
// appendUtf8(withoutFilling(record.fieldView(i))) whichever way they come.
class ExportFields {
public:
    static constexpr int Count = verbdata::VerbRecord::FieldCount;
    static constexpr int SlotSize = verbdata::FieldCodec::SlotSize;
    static_assert(Count * SlotSize == verbdata::FileRecordLength, "a record is its slots");

    // From a decoded record.
    void fromRecord(const verbdata::VerbRecord& record);
    // From the record's bytes as the file holds them (FileRecordLength of
    // them), decoded as VerbFile::read decodes them. A slot of ASCII is its
    // own UTF-8 and is taken where it lies, without a copy: `record` is to
    // outlive the fields' use. Any other goes straight to UTF-8 through
    // tables of what the codec reads for each code, asked once.
    void fromSlots(const char* record, verbdata::FieldCodec& codec);

    std::string_view field(int index) const { return view_[static_cast<std::size_t>(index)]; }

private:
    // At most three bytes for each byte of the slot, and room for the
    // decoder's last whole step of eight.
    static constexpr std::size_t MostBytes = 3 * SlotSize + 8;
    std::array<std::string_view, Count> view_{};
    std::array<std::array<char, MostBytes>, Count> own_{};
};

// The records of an open table as its file holds them: `count` records,
// numbered from 1, read `n` at a time by `read(first, n, out)` into
// n * FileRecordLength bytes (ModRecord::ReadStoredBytes), which throws
// verbdata::FileError when the file cannot be read.
struct StoredRecords {
    using Reader = std::function<void(std::int64_t first, std::int64_t n, char* out)>;
    // Explicit, so that {} still means no records in a span.
    explicit StoredRecords(std::int64_t count, Reader read)
        : count(count)
        , read(std::move(read))
    {
    }
    std::int64_t count;
    Reader read;
};

// Hands an export its records in order, each as ExportFields, reading a
// table in blocks so that only one block is held at a time.
class RecordFeed {
public:
    // As many as the file has records in a block; small enough to stay in
    // the processor's cache beside what is written of it.
    static constexpr std::int64_t BlockRecords = 128;

    explicit RecordFeed(std::span<const verbdata::VerbRecord> records);
    explicit RecordFeed(const StoredRecords& stored);

    std::int64_t count() const { return count_; }
    // The next record, or false past the last. `fields` stays valid until
    // the next call.
    bool next(ExportFields& fields);

private:
    std::span<const verbdata::VerbRecord> records_;
    const StoredRecords* stored_ = nullptr;
    std::int64_t count_ = 0;
    std::int64_t done_ = 0;
    std::vector<char> block_;
    std::size_t inBlock_ = 0;
    std::size_t blockSize_ = 0;
    verbdata::FieldCodec* codec_ = nullptr;
};

} // namespace exchange
