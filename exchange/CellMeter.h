#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace verbdata {
class FieldCodec;
}

namespace exchange {

// Whether a text fits a field of the data file whole: its length in UTF-16
// units and in the file's bytes, and the characters that have no code there
// (the codec would write them as '?').
//
// The codec is the judge, asked once per character met: a text's bytes are
// the sum of its characters' bytes, since CP932 codes do not depend on their
// neighbours. The exception is the few Shift_JIS-2004 codes of row 0x86 that
// stand for two characters; a text holding the first character of such a
// pair, or a surrogate pair, is measured by the codec whole.
class CellMeter {
public:
    struct Measure {
        std::size_t units = 0;
        std::size_t bytes = 0;
        // Each character without a code, once, in the order met.
        std::u16string codeless;
    };

    explicit CellMeter(verbdata::FieldCodec& codec);

    void measure(std::u16string_view text, Measure& out);

private:
    enum : std::uint8_t {
        Unknown = 0,
        LengthMask = 0x03, // 1 or 2 bytes
        NoCode = 0x04,
        PairStart = 0x08,
    };
    std::uint8_t info(char16_t c);
    bool isCodeless(std::u16string_view character);

    verbdata::FieldCodec& codec_;
    std::array<std::uint8_t, 0x10000> table_{};
};

} // namespace exchange
