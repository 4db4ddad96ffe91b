// The field codec on arbitrary bytes and arbitrary text.
//
// Bytes: the first 20 input bytes form a slot (blank-filled when the input
// is shorter, as the file layer fills a short record). Decoding never
// faults and gives at most 20 code units, so a read loses nothing to the
// fixed-width cut. Storing the decoded text unedited and reading it again
// gives the same text, except that a byte the codec could not read
// (U+FFFD) comes back as '?', the one character it is written as.
//
// Text: the whole input as UTF-16 code units, lone surrogates included.
// Whether given whole or through the fixed-width rule, it encodes to a
// slot without a fault; the slot of the fixed-width text decodes with no
// U+FFFD that the text did not have (the encoder writes only bytes it can
// read back), and reading it and storing it again writes the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "verbdata/FieldCodec.h"
#include "Require.h"
#include "verbdata/VerbRecord.h"

using verbdata::FieldCodec;
using verbdata::fixedWidth;

namespace {

std::u16string replacementsAsQuestionMarks(std::u16string text)
{
    for (char16_t& c : text)
        if (c == 0xFFFD)
            c = u'?';
    return text;
}

void checkBytes(FieldCodec& codec, const std::uint8_t* data, std::size_t size)
{
    FieldCodec::Slot slot;
    slot.fill(' ');
    std::memcpy(slot.data(), data, size < slot.size() ? size : slot.size());

    const std::u16string text = codec.decode(slot.data());
    FUZZ_REQUIRE(text.size() <= static_cast<std::size_t>(FieldCodec::SlotSize));

    const std::u16string stored = fixedWidth(text);
    const FieldCodec::Slot again = codec.encode(stored);
    FUZZ_REQUIRE(fixedWidth(codec.decode(again.data())) == fixedWidth(replacementsAsQuestionMarks(text)));
}

void checkText(FieldCodec& codec, const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);

    (void)codec.encode(text);
    (void)codec.encodedLength(text);

    const std::u16string field = fixedWidth(text);
    const FieldCodec::Slot slot = codec.encode(field);
    const std::u16string read = codec.decode(slot.data());
    FUZZ_REQUIRE(read.size() <= static_cast<std::size_t>(FieldCodec::SlotSize));
    if (field.find(char16_t(0xFFFD)) == std::u16string::npos)
        FUZZ_REQUIRE(read.find(char16_t(0xFFFD)) == std::u16string::npos);

    const FieldCodec::Slot again = codec.encode(fixedWidth(read));
    FUZZ_REQUIRE(again == slot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FieldCodec& codec = FieldCodec::local();
    checkBytes(codec, data, size);
    checkText(codec, data, size);
    return 0;
}
