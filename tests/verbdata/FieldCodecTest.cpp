/*
 * Checks how FieldCodec writes UTF-16 text as a 20-byte blank-filled slot and reads such a slot
 * back. Small helpers build the byte strings and send text through the codec that
 * FieldCodec::local() hands out; two parameterized suites then compare each case with literal
 * bytes or units, mostly written out by hand. Separate tests cover the round trip of accented
 * letters, all 65536 byte pairs beside digits, codecs being used for the first time, and eight
 * threads encoding at once. In the thread test the expected bytes come from encodeAllByIconv
 * instead of literals.
 */
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>
#include <vector>
#include <string>

#include "verbdata/FieldCodec.h"
#include "verbdata/VerbRecord.h"
#include "support/CaseName.h"

using verbdata::FieldCodec;

namespace {

// "82a0" -> the two bytes 0x82 0xA0.
std::string hex(const std::string& digits)
{
    std::string bytes;
    // Testing i + 1 against the size keeps substr on whole pairs: an empty string gives no bytes,
    // and an odd last digit would be left out. Writing the bound as size() - 1 would wrap around
    // for an empty string.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string filled(std::string bytes)
{
    // resize cuts as well as fills: "comer" gains 15 blanks, while anything past the slot size
    // would be lost. Zero bytes count as content, so a string of 20 zero bytes comes out
    // unchanged.
    bytes.resize(FieldCodec::SlotSize, ' ');
    return bytes;
}

std::string encoded(std::u16string_view text)
{
    // The string is built from pointer and length, so zero bytes in the slot survive into the
    // comparison; building it from the pointer alone would stop at the first of them.
    FieldCodec::Slot slot = FieldCodec::local().encode(text);
    return std::string(slot.data(), slot.size());
}

std::u16string decoded(const std::string& bytes)
{
    return FieldCodec::local().decode(bytes.data(), bytes.size());
}

// Counts units, not bytes. After 食べる, which takes six bytes but three units, 14 blanks complete
// the 20 bytes and the decoded text has 17 units.
std::u16string blanks(std::size_t n) { return std::u16string(n, u' '); }

// Nineteen one-byte letters leave a single free byte in the slot, so a double-byte code placed
// next has to straddle the end. Both constants must keep the same 19 letters, since cases pair one
// with the other.
const std::string Nineteen = "abcdefghijklmnopqrs";
const std::u16string Nineteen16 = u"abcdefghijklmnopqrs";

struct EncodeCase {
    const char* name;
    std::u16string text;
    std::string bytes; // before the filling blanks
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// EncodeCase. Without it a failing case would be printed as a dump of the struct's raw memory.
void PrintTo(const EncodeCase& c, std::ostream* os) { support::printName(c, os); }

class FieldEncoding : public ::testing::TestWithParam<EncodeCase> {};

// The whole slot is compared, so each case also checks the cut and the filling. Ten kanji take
// exactly 20 bytes and fit; nine kanji and "a" take 19, so the next kanji is left out and a blank
// ends the slot. The cut counts bytes, not units: あ with 19 zero units would need 21 bytes, so the
// last zero is dropped.
TEST_P(FieldEncoding, WritesCp932BytesCutToWholeCharactersAndFilledWithBlanks)
{
    EXPECT_EQ(encoded(GetParam().text), filled(GetParam().bytes));
}

// CP932 bytes as Python writes them: python3 -c "print('食べる'.encode('cp932').hex())"
INSTANTIATE_TEST_SUITE_P(
    Texts, FieldEncoding,
    ::testing::Values(
        EncodeCase{"AsciiComer", u"comer", "comer"},
        EncodeCase{"Empty", u"", ""},
        EncodeCase{"AsciiCutAtTwenty", u"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"},
        EncodeCase{"Kanji", u"食べる", hex("904882d782e9")},
        EncodeCase{"HalfWidthKana", u"ﾀﾍﾞﾙ", hex("c0cdded9")},
        EncodeCase{"HalfWidthKanaTwentyOneKeepsTwenty", u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅ",
                   hex("b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4")},
        EncodeCase{"NecRow13", u"①Ⅰ㈱", hex("87408754878a")},
        // Windows' CP932 writes these in the IBM rows (Python picks ED/EE).
        EncodeCase{"IbmExtension", u"ⅰ纊", hex("fa40fa5c")},
        EncodeCase{"TenKanjiFillTwentyBytes", u"活用表活用表活用表活", hex("8a889770955c8a889770955c8a889770955c8a88")},
        EncodeCase{"EleventhKanjiDropped", u"活用表活用表活用表活用", hex("8a889770955c8a889770955c8a889770955c8a88")},
        // A double-byte character that would straddle byte 20 is dropped and byte 20 is a blank.
        EncodeCase{"KanaStraddlingByteTwenty", Nineteen16 + u"あ", Nineteen},
        EncodeCase{"AccentedStraddlingByteTwenty", Nineteen16 + u"á", Nineteen},
        EncodeCase{"StraddleAfterKanji", u"活用表活用表活用表a食", hex("8a889770955c8a889770955c8a889770955c") + "a"},
        EncodeCase{"HablePastTense", u"hablé", "habl" + hex("857e")},
        // python3 -c "print('€'.encode('shift_jis_2004').hex())" -> 8540
        EncodeCase{"EuroFromRow85", u"€", hex("8540")},
        // No form in CP932 nor in rows 85/86: one '?' per character.
        // python3 -c "print('\u00e6\u0300'.encode('shift_jis_2004').hex())" -> 8663: two
        // characters in one code, which must stay one code on the way back.
        EncodeCase{"X0213PairCode", u"\u00E6\u0300\u02E9\u02E5", hex("86638685")},
        EncodeCase{"X0213PairCodeFitsAtTheEnd", u"abcdefghijklmnopqr\u00E6\u0300", "abcdefghijklmnopqr" + hex("8663")},
        EncodeCase{"X0213FirstOfPairAlone", u"\u00E6x", hex("857b") + "x"},
        EncodeCase{"EmojiIsOneQuestionMark", u"a\U0001F600b", "a?b"},
        EncodeCase{"Hangul", u"한글", "??"},
        // python3 -c "print('𠀋'.encode('shift_jis_2004').hex())" -> 87a0, outside rows 85/86
        EncodeCase{"X0213OutsideRows85And86", u"\U0002000Bx", "?x"},
        EncodeCase{"LoneHighSurrogate", u"a\xD800" u"b", "a?b"},
        EncodeCase{"LoneLowSurrogate", u"a\xDC00" u"b", "a?b"},
        // Zero units of a never-assigned field are zero bytes, also beside kana.
        EncodeCase{"ZeroUnitsBesideKana", u"あ" + std::u16string(19, u'\0'), hex("82a0") + std::string(18, '\0')},
        EncodeCase{"ZeroUnitsAlone", std::u16string(20, u'\0'), std::string(20, '\0')}), support::caseName);

TEST(FieldCodec, AccentedLettersTakeTheirShiftJis2004FormAndComeBack)
{
    // python3 -c "for c in 'áéíóúüñÁÉÍÓÚÜÑ¡¿': print(c, c.encode('shift_jis_2004').hex())"
    const struct {
        std::u16string letter;
        const char* bytes;
    } letters[] = {
        {u"á", "8576"}, {u"é", "857e"}, {u"í", "8583"}, {u"ó", "8589"}, {u"ú", "858f"}, {u"ü", "8591"},
        {u"ñ", "8587"}, {u"Á", "8557"}, {u"É", "855f"}, {u"Í", "8563"}, {u"Ó", "8569"}, {u"Ú", "856f"},
        {u"Ü", "8571"}, {u"Ñ", "8567"}, {u"¡", "8542"}, {u"¿", "8555"},
    };
    for (const auto& l : letters) {
        const std::string bytes = filled(hex(l.bytes));
        EXPECT_EQ(encoded(l.letter), bytes) << l.bytes;
        // The letter takes two bytes of the slot but reads back as one unit, so 18 blanks follow
        // it and the text has 19 units.
        EXPECT_EQ(decoded(bytes), l.letter + blanks(18)) << l.bytes;
    }
    // Each of these fits its slot even with two bytes per accented letter (18, 14 and 18 bytes),
    // so nothing is cut and the round trip can be compared in full.
    const std::u16string all[] = {u"áéíóúüñ¡¿", u"ÁÉÍÓÚÜÑ", u"¿Qué tal, niño?"};
    // The decoded text carries the slot's blanks and the source does not: nine accented letters
    // fill 18 bytes and come back as 11 units. Passing both sides through fixedWidth makes them
    // comparable.
    for (const auto& text : all)
        EXPECT_EQ(verbdata::fixedWidth(decoded(encoded(text))), verbdata::fixedWidth(text));
}

struct DecodeCase {
    const char* name;
    std::string bytes; // exactly 20
    // May be shorter than 20 units, because a double-byte code usually reads as one unit; the code
    // 8663 reads as two.
    std::u16string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { support::printName(c, os); }

class FieldDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(FieldDecoding, ReadsEveryByteInPlace)
{
    // Stops a case whose literal was miscounted before it is decoded, so the mistake shows as a
    // wrong size rather than as a decoding difference.
    ASSERT_EQ(GetParam().bytes.size(), 20u);
    EXPECT_EQ(decoded(GetParam().bytes), GetParam().text);
}

// One unit for one bad byte, which keeps the text behind it in place. In 81 20 the blank is no
// trail byte, so the lead alone becomes U+FFFD and the blank is still read as a blank.
const std::u16string Bad = u"\uFFFD";

INSTANTIATE_TEST_SUITE_P(
    Slots, FieldDecoding,
    ::testing::Values(
        DecodeCase{"AsciiWithBlanks", filled("comer"), u"comer" + blanks(15)},
        DecodeCase{"ZeroBytes", std::string(20, '\0'), std::u16string(20, u'\0')},
        DecodeCase{"KanjiWithBlanks", filled(hex("904882d782e9")), u"食べる" + blanks(14)},
        DecodeCase{"HalfWidthKana", filled(hex("c0cdded9")), u"ﾀﾍﾞﾙ" + blanks(16)},
        DecodeCase{"Row85", filled(hex("85768587") + "o" + hex("8540")), u"áñ" u"o€" + blanks(13)},
        DecodeCase{"X0213PairCode", filled(hex("8663")), u"\u00E6\u0300" + blanks(18)},
        DecodeCase{"KanaThenZeroBytes", hex("82a0") + std::string(18, '\0'), u"あ" + std::u16string(18, u'\0')},
        // Not CP932: each bad byte is one U+FFFD where it stood.
        DecodeCase{"InvalidSingleBytes", filled("ab" + hex("80") + "cd" + hex("a0fdff")), u"ab" + Bad + u"cd" + Bad + Bad + Bad + blanks(12)},
        DecodeCase{"LeadWithBadTrail", filled("x" + hex("8120") + "y"), u"x" + Bad + u" y" + blanks(16)},
        DecodeCase{"Row85LeadWithBadTrail", filled(hex("8520")), Bad + blanks(19)},
        DecodeCase{"BadByteBeforeKanji", filled(hex("80") + hex("9048")), Bad + u"食" + blanks(17)},
        DecodeCase{"LoneLeadAtByteTwenty", Nineteen + hex("82"), Nineteen16 + Bad},
        DecodeCase{"LoneRow85LeadAtByteTwenty", Nineteen + hex("85"), Nineteen16 + Bad},
        DecodeCase{"LoneLeadAfterKanji", hex("8a889770955c8a889770955c8a889770955c") + "a" + hex("82"), u"活用表活用表活用表a" + Bad}),
    support::caseName);

TEST(FieldCodec, NoBytePairShiftsTheRestOfTheField)
{
    // Digits are never trail bytes, so whatever a pair of bytes is, the
    // digits beside it must come back unchanged and where they were.
    const std::string digits = "012345678901234567";
    const std::u16string digits16 = u"012345678901234567";
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            // The braces make a string of exactly two characters, zero bytes included.
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            const std::u16string before = decoded(pair + digits);
            const std::u16string after = decoded(digits + pair);
            // The 18 digits give 18 units and the pair adds one (a double-byte code) or two (two
            // single bytes, two bad ones, or a code that reads as two characters). The lower bound
            // also keeps size() - 18 below from wrapping around.
            ASSERT_GE(before.size(), 19u) << first << " " << second;
            ASSERT_LE(before.size(), 20u) << first << " " << second;
            // Counted from the end, because the pair in front may have become one unit or two.
            // With the pair behind the digits, the check further down can count from the start.
            ASSERT_EQ(before.substr(before.size() - 18), digits16) << first << " " << second;
            ASSERT_GE(after.size(), 19u) << first << " " << second;
            ASSERT_LE(after.size(), 20u) << first << " " << second;
            ASSERT_EQ(after.substr(0, 18), digits16) << first << " " << second;
        }
}

} // namespace

// Each converter is opened the first time a text needs it: whatever a
// codec is first asked, it answers as a codec long in use does, and again
// the same the second time.
TEST(FieldCodec, EachUseAnswersAlikeAsTheFirstOfAFreshCodec)
{
    auto bytesOf = [](const FieldCodec::Slot& slot) { return std::string(slot.data(), slot.size()); };
    // Views the units as raw bytes so that decoded text fits the same std::string result as
    // encoded slots. Both sides of a comparison go through this function, so the machine's byte
    // order does not matter.
    auto unitsOf = [](const std::u16string& text) {
        return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    };
    const struct {
        const char* name;
        // Takes the codec as an argument so that one entry can run on a fresh codec and on the one
        // from local().
        std::function<std::string(FieldCodec&)> use;
        std::string want;
    } uses[] = {
        {"DecodeKanji", [&](FieldCodec& c) { return unitsOf(c.decode(filled(hex("904882d782e9")).data())); },
         unitsOf(u"食べる" + blanks(14))},
        {"DecodeHalfWidthKana", [&](FieldCodec& c) { return unitsOf(c.decode(filled(hex("c0cdded9")).data())); },
         unitsOf(u"ﾀﾍﾞﾙ" + blanks(16))},
        {"DecodeRow85", [&](FieldCodec& c) { return unitsOf(c.decode(filled(hex("85768587")).data())); },
         unitsOf(u"áñ" + blanks(16))},
        {"DecodeRow86Pair", [&](FieldCodec& c) { return unitsOf(c.decode(filled(hex("8663")).data())); },
         unitsOf(u"\u00E6\u0300" + blanks(18))},
        {"DecodeBadByte", [&](FieldCodec& c) { return unitsOf(c.decode(filled(hex("80")).data())); },
         unitsOf(u"\uFFFD" + blanks(19))},
        {"EncodeKanji", [&](FieldCodec& c) { return bytesOf(c.encode(u"食べる")); }, filled(hex("904882d782e9"))},
        {"EncodeAccented", [&](FieldCodec& c) { return bytesOf(c.encode(u"hablé")); }, filled("habl" + hex("857e"))},
        {"EncodeRow86Pair", [&](FieldCodec& c) { return bytesOf(c.encode(u"\u00E6\u0300\u02E9\u02E5")); },
         filled(hex("86638685"))},
        {"EncodeOutsideCp932", [&](FieldCodec& c) { return bytesOf(c.encode(u"한")); }, filled("?")},
        {"EncodeSurrogatePair", [&](FieldCodec& c) { return bytesOf(c.encode(u"a\U0001F600é")); },
         filled("a?" + hex("857e"))},
        {"EncodeIntoAccented",
         [&](FieldCodec& c) {
             FieldCodec::Slot slot;
             // "niño" takes five bytes, and the whole slot is compared, so the 15 blanks behind
             // them are checked too.
             c.encodeInto(u"niño", slot.data());
             return bytesOf(slot);
         },
         filled("ni" + hex("8587") + "o")},
        {"EncodeByCut", [&](FieldCodec& c) { return bytesOf(c.encodeByCut(Nineteen16 + u"á")); }, filled(Nineteen)},
        {"EncodedLength", [&](FieldCodec& c) { return std::to_string(c.encodedLength(u"¿Qué?")); }, "7"},
        {"EncodeAll", [&](FieldCodec& c) { return c.encodeAll(u"食é\u00E6\u0300"); }, hex("9048857e8663")},
        {"EncodeAllByIconv", [&](FieldCodec& c) { return c.encodeAllByIconv(u"食é\u00E6\u0300"); },
         hex("9048857e8663")},
        {"Ascii", [&](FieldCodec& c) { return bytesOf(c.encode(u"comer")) + unitsOf(c.decode(filled("vivir").data())); },
         filled("comer") + unitsOf(u"vivir" + blanks(15))},
    };
    for (const auto& u : uses) {
        // Made anew for each entry: with one codec for the whole table, an earlier entry could
        // already have opened the converter a later one is meant to need first.
        FieldCodec fresh;
        EXPECT_EQ(u.use(fresh), u.want) << u.name << ", first use";
        EXPECT_EQ(u.use(fresh), u.want) << u.name << ", second use";
        EXPECT_EQ(u.use(FieldCodec::local()), u.want) << u.name << ", a codec in use";
    }
}

// The tables of codes are made once a process, by whichever thread needs a
// row first: threads that need the same rows at once all write what iconv
// writes.
TEST(FieldCodec, ThreadsMakingTheSameRowsAtOnceEncodeAsIconv)
{
    const std::u16string texts[] = {u"hablé", u"niño ¿qué?", u"食べる", u"ﾀﾍﾞﾙ", u"①Ⅰ㈱ⅰ纊", u"€\u00E6\u0300\u02E9\u02E5",
                                    u"한글", u"\u00E6x", u"a\U0001F600b"};
    std::vector<std::string> want;
    // Takes the expected bytes from iconv before the threads start, so they can be compared with
    // what encodeAll gives.
    FieldCodec judge;
    for (const auto& text : texts)
        want.push_back(judge.encodeAllByIconv(text));
    constexpr int Threads = 8;
    // The count must equal the number of threads that arrive; with fewer arrivals they would all
    // wait forever.
    std::latch start(Threads);
    // Sized before the threads start, so the outer vector never reallocates under them. Each
    // thread appends to its own element alone, which is why no lock is needed.
    std::vector<std::vector<std::string>> got(Threads);
    {
        // Leaving this block destroys the jthreads, which joins them, so the results are complete
        // when they are read below.
        std::vector<std::jthread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] {
                FieldCodec codec;
                // Each codec is constructed before this wait, so the threads are released together
                // straight into encoding.
                start.arrive_and_wait();
                for (const auto& text : texts)
                    got[static_cast<std::size_t>(t)].push_back(codec.encodeAll(text));
            });
    }
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(got[static_cast<std::size_t>(t)], want) << "thread " << t;
}
