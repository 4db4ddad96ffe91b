// The field encoder writes through tables filled from iconv; here every
// code unit, alone, beside others and before each combining mark, must give
// the bytes iconv gives when asked for the whole text, refusals ('?') and all.
#include "verbdata/FieldCodec.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using verbdata::FieldCodec;

bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::string hex(const std::string& bytes)
{
    std::string out;
    char buffer[4];
    for (const char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(b));
        out += buffer;
    }
    return out;
}

// What may follow a letter and make one code with it: the second
// character of every code of rows 0x85/0x86 that reads as two, and, as a
// mark that makes none, U+0302.
std::vector<char16_t> marks(FieldCodec& codec)
{
    std::vector<char16_t> all = {0x0302};
    for (const int lead : {0x85, 0x86})
        for (int t = 0x40; t <= 0xFC; ++t) {
            const char code[2] = {static_cast<char>(lead), static_cast<char>(t)};
            const std::u16string text = codec.decode(code, 2);
            if (text.size() == 2 && text[0] != u'\uFFFD'
                && std::find(all.begin(), all.end(), text[1]) == all.end())
                all.push_back(text[1]);
        }
    return all;
}

TEST(FieldEncodeIconv, EveryCodeUnitAsIconvWritesIt)
{
    FieldCodec& codec = FieldCodec::local();
    const std::vector<char16_t> following = marks(codec);
    ASSERT_GT(following.size(), 2u);
    int taken = 0;
    int refused = 0;
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const char16_t c = static_cast<char16_t>(u);
        if (isSurrogate(c))
            continue;
        // Alone, and between others: an ASCII letter, an accented one a
        // table keeps in row 0x85, a kanji.
        std::u16string between = u"a";
        between += c;
        between += u"ñ話";
        const std::vector<std::u16string> texts = {std::u16string(1, c), between};
        for (const std::u16string& text : texts) {
            const std::string fast = codec.encodeAll(text);
            ASSERT_EQ(hex(fast), hex(codec.encodeAllByIconv(text))) << "U+" << std::hex << static_cast<int>(u);
        }
        const std::string alone = codec.encodeAll(std::u16string(1, c));
        ++(alone == "?" && c != u'?' ? refused : taken);
        // Followed by each mark: the pairs of row 0x86 where the letter has
        // no CP932 form.
        if (!alone.empty() && (static_cast<unsigned char>(alone[0]) == 0x85 || static_cast<unsigned char>(alone[0]) == 0x86 || alone == "?"))
            for (const char16_t mark : following) {
                const std::u16string text = {c, mark};
                ASSERT_EQ(hex(codec.encodeAll(text)), hex(codec.encodeAllByIconv(text)))
                    << "U+" << std::hex << static_cast<int>(u) << " U+" << static_cast<int>(mark);
            }
    }
    // The letters the file keeps (CP932 and rows 0x85/0x86) and the many it refuses.
    EXPECT_GT(taken, 7000);
    EXPECT_GT(refused, 40000);
}

TEST(FieldEncodeIconv, SurrogatesAndCutsAsBefore)
{
    FieldCodec& codec = FieldCodec::local();
    const struct {
        const char* name;
        std::u16string text;
    } cases[] = {
        {"pair of surrogates", u"a\U00020B9Fé"},
        {"lone high surrogate", std::u16string(u"a") + char16_t(0xD842) + u"é"},
        {"lone low surrogate", std::u16string(u"é") + char16_t(0xDC00)},
        {"pair of row 0x86", u"\u00E6\u0300b"},
        {"mark alone", u"\u0300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(codec.encodeAll(c.text)), hex(codec.encodeAllByIconv(c.text)));
    }
    // æ̀ is one code of row 0x86, from the two characters.
    const std::string pair = codec.encodeAll(u"\u00E6\u0300");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(pair[0]), 0x86);
    // A double-byte letter that would straddle the slot's end stays out.
    const FieldCodec::Slot slot = codec.encode(u"abcdefghijklmnopqrsá");
    EXPECT_EQ(std::string(slot.data(), slot.size()), "abcdefghijklmnopqrs ");
}

} // namespace

namespace {

// The slot written straight from the tables (encode, encodeInto) against
// encodeAll's bytes cut to 20 (encodeByCut): every code unit as a field
// holds it (filled with blanks), where a double-byte code meets the slot's
// end, and repeated past it; and texts of several units with pairs,
// surrogates, '?' and cuts.
TEST(FieldEncodeSlot, EveryCodeUnitAsTheCutWritesIt)
{
    FieldCodec& codec = FieldCodec::local();
    const std::vector<char16_t> following = marks(codec);
    auto expectSame = [&](const std::u16string& text) {
        const FieldCodec::Slot cut = codec.encodeByCut(text);
        const FieldCodec::Slot slot = codec.encode(text);
        char into[FieldCodec::SlotSize + 1];
        into[FieldCodec::SlotSize] = '!';
        codec.encodeInto(text, into);
        const std::string want(cut.data(), cut.size());
        ASSERT_EQ(hex(std::string(slot.data(), slot.size())), hex(want));
        ASSERT_EQ(hex(std::string(into, FieldCodec::SlotSize)), hex(want));
        ASSERT_EQ(into[FieldCodec::SlotSize], '!');
    };
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const char16_t c = static_cast<char16_t>(u);
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<int>(u));
        std::u16string alone(20, u' ');
        alone[0] = c;
        std::u16string atEnd = u"abcdefghijklmnopqrs";
        atEnd += c;
        std::u16string lastTwo = u"abcdefghijklmnopqr";
        lastTwo += c;
        lastTwo += u'x';
        for (const std::u16string& text : {alone, atEnd, lastTwo, std::u16string(11, c), std::u16string(1, c),
                                           std::u16string(u"\u00F1") + c + u"a"})
            ASSERT_NO_FATAL_FAILURE(expectSame(text));
    }
    const std::u16string tricky[] = {
        u"",
        u"hablé",
        u"¿qué?                ",
        u"abcdefghijklmnopqrsá",
        u"abcdefghijklmnopqrstuvwxyz",
        u"\u00E6\u0300\u00E6\u0300b",
        u"abcdefghijklmnopqr\u00E6\u0300",
        u"abcdefghijklmnopqrs\u00E6\u0300",
        u"a\U00020B9Fé",
        std::u16string(u"a") + char16_t(0xD842) + u"é",
        std::u16string(u"é") + char16_t(0xDC00),
        u"abcdefghijklmnopqrstuv\U00020B9F",
        u"話す話す話す話す話す話す",
        u"ｶﾀｶﾅとひらがな€",
        u"\u0300\u0301?",
        u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000",
    };
    for (const std::u16string& text : tricky) {
        SCOPED_TRACE(testing::Message() << "tricky of " << text.size() << " units");
        ASSERT_NO_FATAL_FAILURE(expectSame(text));
    }
    // Each character that begins a pair, before each mark and at the end.
    for (const int lead : {0x85, 0x86})
        for (int t = 0x40; t <= 0xFC; ++t) {
            const char code[2] = {static_cast<char>(lead), static_cast<char>(t)};
            const std::u16string read = codec.decode(code, 2);
            if (read.size() != 2 || read[0] == u'\uFFFD')
                continue;
            for (const char16_t mark : following) {
                SCOPED_TRACE(testing::Message() << "pair at " << std::hex << lead << t);
                std::u16string end = u"abcdefghijklmnopqr";
                end += read[0];
                end += mark;
                ASSERT_NO_FATAL_FAILURE(expectSame({read[0], mark}));
                ASSERT_NO_FATAL_FAILURE(expectSame(end));
            }
        }
}

} // namespace
