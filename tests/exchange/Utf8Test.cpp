// UTF-8 validity and decoding on the sequences that tell a careful decoder
// from a careless one; UTF-16 to UTF-8 with surrogate pairs and halves.
#include <string>

#include <gtest/gtest.h>

#include "exchange/Utf8.h"
#include "support/CaseName.h"

namespace {

// `text` is what the decoder must give for ill-formed bytes too, with a U+FFFD for each
// replacement. No case may hold a well-formed U+FFFD, because the test counts each one as
// ill-formed.
struct DecodeCase {
    const char* name;
    std::string bytes;
    bool valid;
    std::u16string text;
};

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, JudgesAndDecodes)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(exchange::isValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(exchange::fromUtf8(c.bytes), c.text);
    // Only valid bytes can make the way back: a replaced sequence would be written as EF BF BD.
    if (c.valid) {
        EXPECT_EQ(exchange::toUtf8(c.text), c.bytes);
    }
    // The census counts as the decoder reads: each U+FFFD here is an
    // ill-formed sequence, each other character outside ASCII well-formed.
    std::size_t replaced = 0;
    std::size_t wide = 0;
    // Low surrogates are passed over so that a pair counts as one character: ñ話😀 has four units
    // but gives a `wide` of 3.
    for (std::size_t i = 0; i < c.text.size(); ++i) {
        const char16_t u = c.text[i];
        if (u == u'\uFFFD')
            ++replaced;
        else if (u >= 0x80 && !(u >= 0xDC00 && u <= 0xDFFF))
            ++wide;
    }
    const exchange::Utf8Census census = exchange::utf8Census(c.bytes);
    EXPECT_EQ(census.illFormed, replaced);
    EXPECT_EQ(census.wellFormed, wide);
    std::u16string text;
    EXPECT_EQ(exchange::decodeUtf8(c.bytes, text), replaced);
}

// The run of 37 letters covers two blocks of 16 bytes and five more, so the two-byte ñ comes after
// a part block.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decode,
    testing::Values(DecodeCase{"Ascii", "hablar, 123", true, u"hablar, 123"},
                    DecodeCase{"LongAsciiRun", std::string(37, 'a') + "\xC3\xB1", true, std::u16string(37, u'a') + u"ñ"},
                    DecodeCase{"TwoThreeFourBytes", "\xC3\xB1\xE8\xA9\xB1\xF0\x9F\x98\x80", true, u"ñ話😀"},
                    DecodeCase{"Limits", "\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true, u"\u0080\uFFFF\U0010FFFF"},
                    DecodeCase{"OverlongSlash", "\xC0\xAF", false, u"\uFFFD\uFFFD"},
                    DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", false, u"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"EncodedSurrogate", "\xED\xA0\x80", false, u"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"AboveTheLastCode", "\xF4\x90\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"LoneContinuation", "a\x80" "b", false, u"a\uFFFDb"},
                    DecodeCase{"CutSequenceIsOneReplacement", "\xE8\xA9" "a", false, u"\uFFFDa"},
                    DecodeCase{"CutAtTheEnd", "a\xF0\x9F\x98", false, u"a\uFFFD"},
                    DecodeCase{"Cp932Bytes", "a\x85\x87" "adir", false, u"a\uFFFD\uFFFDadir"},
                    DecodeCase{"ByteFF", "\xFF", false, u"\uFFFD"}), support::caseName);

TEST(Utf8Encode, SurrogateHalvesBecomeReplacements)
{
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    EXPECT_EQ(exchange::toUtf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    // In the wrong order the two halves are no pair, and each becomes a replacement of its own.
    const char16_t reversed[] = {0xDC00, 0xD800, 0};
    EXPECT_EQ(exchange::toUtf8(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
