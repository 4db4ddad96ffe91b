#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editing {

// A query made ready to be looked for in the data file's own bytes, so
// that a whole file is searched without decoding it. Each unit of the
// folded query becomes the set of every CP932 code (one byte, or a lead and
// a trail byte) that reads as a unit folding to it; the sets are taken from
// what the field codec reads for every code, never from a table typed here.
// A match in the bytes counts only where it starts on a character: a trail
// byte that looks like a letter is no letter.
class RecordSearchPattern {
public:
    // How many bytes the scan compares at a time: as many as the processor
    // allows (32 with AVX2, else 16), sixteen, or one. The answers are the
    // same; the narrower ways are there to be tested against the widest.
    enum class Width { Widest, Sixteen, One };

    // `exact`: the whole field, without its filling, is the query (the
    // query's own trailing blanks left out too); otherwise the field holds
    // the query somewhere in its text.
    RecordSearchPattern(std::u16string_view query, bool ignoreAccents, bool exact, Width width = Width::Widest);

    // An empty query finds nothing.
    bool findsNothing() const { return units_ == 0; }
    // The fields of one record of 53 slots, as the file holds it, that
    // match: field i as bit i.
    std::uint64_t matchRecord(const unsigned char* record) const;
    // A field's text, as a record or the card holds it, compared as the
    // file would read it once stored; its filling (trailing blanks and
    // U+0000) is not part of it.
    bool matchesText(std::u16string_view text) const;

    // One slot of 20 bytes as the field codec reads it (FieldCodec::decode),
    // from the tables the search holds, without asking the codec: into
    // `out` (room for 20 units), the number of units returned. The slot's
    // bytes from `length` on are its filling (0x20 and 0x00 bytes, 20 for
    // none), whose units may be left out.
    static std::size_t readSlot(const unsigned char* slot, int length, char16_t* out);

private:
    // What a byte can be in a match at one unit of the query.
    static constexpr std::uint8_t Single = 1; // the byte alone
    static constexpr std::uint8_t Lead = 2;   // the lead of a code in trails_
    struct Step {
        std::array<std::uint8_t, 256> kind{};
        // For a lead: 1 + the index of its trail bytes in trails_.
        std::array<std::uint16_t, 256> trails{};
    };
    using ByteSet = std::array<std::uint64_t, 4>;
    enum class Found { No, Yes, Unsure };

    // One slot, given which of its 20 bytes may start a match, which are
    // 0x80 or more, and which may be filling (bit i for byte i).
    bool matchSlot(const unsigned char* slot, std::uint32_t starts, std::uint32_t high, std::uint32_t filling) const;
    // Whether the query follows from byte `p`, ending no later than `limit`
    // (at it, for an exact match); Unsure where the way goes through a code
    // that reads as two units, whose units the query may hold one of.
    Found follow(const unsigned char* slot, int p, int limit) const;
    // The slot decoded and compared as text: the answer where the bytes
    // alone cannot tell.
    bool confirm(const unsigned char* slot) const;
    // A field's value without its filling, as the file reads it.
    bool matchesRead(std::u16string value) const;

    std::u16string query_;
    int units_ = 0;
    bool ignoreAccents_;
    bool exact_;
    int width_;
    // The query holds U+FFFD, which a lone lead byte reads as: a lead byte
    // can then be a character of its own, and only decoding tells.
    bool unsure_ = false;
    std::vector<Step> steps_;
    std::vector<ByteSet> trails_;
    // The scan's first pass marks, over a whole record, the bytes that may
    // start a match alone or as a lead byte, those that may begin the
    // query's second unit, and the leads of codes read as two units; a
    // match starts only where a start is followed by what may follow it.
    enum Mark : std::uint8_t { StartSingle = 1, StartLead = 2, Next = 4, TwoUnits = 8 };
    static constexpr int Marks = 4;
    std::array<std::uint8_t, 256> marks_{};
    // The trail bytes of the first unit's codes.
    ByteSet firstTrails_{};
    // A one-unit query found wherever its byte stands alone before any
    // byte of 0x80 or more.
    bool sureSingles_ = false;
    // Each mark's bytes as comparisons made many bytes at a time: a byte
    // b is `value` when b | `fold` is.
    struct Compare {
        unsigned char value;
        unsigned char fold;
    };
    std::array<std::vector<Compare>, Marks> compares_;
    // Too many comparisons for a mark: a byte at a time instead.
    bool scanBytewise_ = false;
};

} // namespace editing
