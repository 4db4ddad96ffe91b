#include "ExportFields.h"

#include <algorithm>
#include <cstring>

namespace exchange {

namespace {

bool isAsciiSlot(const char* slot)
{
    static_assert(ExportFields::SlotSize == 20);
    std::uint64_t a, b;
    std::uint32_t c;
    std::memcpy(&a, slot, 8);
    std::memcpy(&b, slot + 8, 8);
    std::memcpy(&c, slot + 16, 4);
    return ((a | b) & 0x8080808080808080ull) == 0 && (c & 0x80808080u) == 0;
}

// As appendUtf8 writes it (half a surrogate pair as U+FFFD), into `out`,
// which has room for three bytes a unit; returns the bytes written.
std::size_t putUtf8(std::u16string_view text, char* out)
{
    char* p = out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return static_cast<std::size_t>(p - out);
}

} // namespace

void ExportFields::fromRecord(const verbdata::VerbRecord& record)
{
    for (int i = 0; i < Count; ++i) {
        auto& own = own_[static_cast<std::size_t>(i)];
        const std::size_t n = putUtf8(verbdata::withoutFilling(record.fieldView(i)), own.data());
        view_[static_cast<std::size_t>(i)] = std::string_view(own.data(), n);
    }
}

void ExportFields::fromSlots(const char* record, verbdata::FieldCodec& codec)
{
    for (int i = 0; i < Count; ++i) {
        const char* slot = record + i * SlotSize;
        if (isAsciiSlot(slot)) {
            // Filling is ASCII too, and ASCII reads as itself.
            std::size_t n = SlotSize;
            while (n > 0 && (slot[n - 1] == ' ' || slot[n - 1] == '\0'))
                --n;
            view_[static_cast<std::size_t>(i)] = std::string_view(slot, n);
            continue;
        }
        char16_t units[SlotSize];
        const std::size_t n = codec.decode(slot, SlotSize, units);
        auto& own = own_[static_cast<std::size_t>(i)];
        const std::size_t bytes = putUtf8(verbdata::withoutFilling(std::u16string_view(units, n)), own.data());
        view_[static_cast<std::size_t>(i)] = std::string_view(own.data(), bytes);
    }
}

RecordFeed::RecordFeed(std::span<const verbdata::VerbRecord> records)
    : records_(records)
    , count_(static_cast<std::int64_t>(records.size()))
{
}

RecordFeed::RecordFeed(const StoredRecords& stored)
    : stored_(&stored)
    , count_(std::max<std::int64_t>(stored.count, 0))
    , codec_(&verbdata::FieldCodec::local())
{
}

bool RecordFeed::next(ExportFields& fields)
{
    if (done_ >= count_)
        return false;
    if (!stored_) {
        fields.fromRecord(records_[static_cast<std::size_t>(done_++)]);
        return true;
    }
    constexpr std::size_t Length = verbdata::FileRecordLength;
    if (inBlock_ == blockSize_) {
        const std::int64_t n = std::min(BlockRecords, count_ - done_);
        block_.resize(static_cast<std::size_t>(std::min(BlockRecords, count_)) * Length);
        stored_->read(done_ + 1, n, block_.data());
        inBlock_ = 0;
        blockSize_ = static_cast<std::size_t>(n);
    }
    fields.fromSlots(block_.data() + inBlock_ * Length, *codec_);
    ++inBlock_;
    ++done_;
    return true;
}

} // namespace exchange
