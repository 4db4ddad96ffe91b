#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "editing/CardView.h"
#include "editing/Folding.h"
#include "editing/RecordSearch.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/FileError.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbFile.h"
#include "verbdata/VerbRecord.h"
#include "support/CaseName.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

using editing::RecordSearch;
using editing::RecordSearchHit;
using editing::RecordSearchHits;
using editing::RecordSearchOptions;
using editing::RecordSearchOverlay;
using editing::RecordSearchPattern;
using editing::SearchDirection;
using verbdata::FieldCodec;
using verbdata::VerbFile;
using verbdata::VerbRecord;

namespace {

constexpr int Fields = VerbRecord::FieldCount;
constexpr int Slot = FieldCodec::SlotSize;
constexpr int Length = Fields * Slot;

constexpr RecordSearchOptions Accents{.ignoreAccents = false, .exact = false};
constexpr RecordSearchOptions NoAccents{.ignoreAccents = true, .exact = false};
constexpr RecordSearchOptions Exact{.ignoreAccents = true, .exact = true};
constexpr RecordSearchOptions ExactAccents{.ignoreAccents = false, .exact = true};

// A field's bytes as the program writes them.
std::string slotOf(std::u16string_view text)
{
    const FieldCodec::Slot slot = FieldCodec::local().encode(text);
    return std::string(slot.data(), slot.size());
}

// A record's bytes: the listed fields as written, the others blank; a
// listed raw slot is taken as it is, filled with blanks to its 20 bytes.
struct RawSlot {
    std::string bytes;
};
std::string recordBytes(const std::map<int, std::u16string>& fields, const std::map<int, RawSlot>& raw = {})
{
    std::string record(Length, ' ');
    for (const auto& [i, text] : fields)
        record.replace(static_cast<std::size_t>(i) * Slot, Slot, slotOf(text));
    for (const auto& [i, slot] : raw) {
        std::string bytes = slot.bytes;
        bytes.resize(Slot, ' ');
        record.replace(static_cast<std::size_t>(i) * Slot, Slot, bytes);
    }
    return record;
}

std::u16string fromCp932(const std::string& bytes) { return FieldCodec::local().decode(bytes.data(), bytes.size()); }

std::vector<RecordSearchHit> allHits(const RecordSearchHits& hits)
{
    std::vector<RecordSearchHit> all;
    hits.forEach([&](RecordSearchHit hit) { all.push_back(hit); });
    return all;
}

} // namespace

namespace editing {
void PrintTo(const RecordSearchHit& hit, std::ostream* os) { *os << "(" << hit.record << ", " << hit.field << ")"; }
} // namespace editing

namespace {

class SearchFile : public ::testing::Test {
protected:
    support::TempDir dir;
    const std::string path = dir.file("esp_verb.dat");
    VerbFile file;

    void write(const std::string& bytes)
    {
        support::writeBytes(path, bytes);
        file.open(path, Length);
    }
    int storedCount() { return static_cast<int>(verbdata::recordCount(file.length(), Length)); }
    RecordSearchHits find(std::u16string_view query, RecordSearchOptions options, int records = -1,
                          const RecordSearchOverlay& overlay = {})
    {
        return RecordSearch(query, options).run(file, records < 0 ? storedCount() : records, overlay);
    }
};

// What a search compares of a letter.
TEST(Folding, LowerCaseAndWithoutAccentsWhenAsked)
{
    const struct {
        char16_t unit;
        char16_t ignoringAccents;
        char16_t keepingAccents;
    } cases[] = {
        {u'a', u'a', u'a'},   {u'A', u'a', u'a'},   {u'á', u'a', u'á'},   {u'Á', u'a', u'á'},
        {u'é', u'e', u'é'},   {u'Í', u'i', u'í'},   {u'ó', u'o', u'ó'},   {u'Ú', u'u', u'ú'},
        {u'ü', u'u', u'ü'},   {u'Ü', u'u', u'ü'},   {u'ñ', u'n', u'ñ'},   {u'Ñ', u'n', u'ñ'},
        {u'à', u'a', u'à'},   {u'Ç', u'c', u'ç'},   {u'Ÿ', u'y', u'ÿ'},   {u'Č', u'c', u'č'},
        {u'ǖ', u'u', u'ǖ'},   {u'Ǜ', u'u', u'ǜ'},   {u'Ł', u'ł', u'ł'},   {u'Ø', u'ø', u'ø'},
        {u'ß', u'ß', u'ß'},   {u'Æ', u'æ', u'æ'},   {u'¿', u'¿', u'¿'},   {u'¡', u'¡', u'¡'},
        {u'Σ', u'σ', u'σ'},   {u'ς', u'σ', u'σ'},   {u'Ж', u'ж', u'ж'},   {u'Ё', u'ё', u'ё'},
        {u'Ｅ', u'ｅ', u'ｅ'}, {u'ｅ', u'ｅ', u'ｅ'}, {u'Ⅳ', u'ⅳ', u'ⅳ'}, {u'話', u'話', u'話'},
        {u'ア', u'ア', u'ア'}, {u'ぁ', u'ぁ', u'ぁ'}, {u' ', u' ', u' '},   {u'\0', u'\0', u'\0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(editing::foldForSearch(c.unit, true), c.ignoringAccents) << "U+" << std::hex << int(c.unit);
        EXPECT_EQ(editing::foldForSearch(c.unit, false), c.keepingAccents) << "U+" << std::hex << int(c.unit);
    }
}

// One record; the fields a query finds in it.
struct FieldCase {
    const char* name;
    std::map<int, std::u16string> fields;
    std::u16string query;
    RecordSearchOptions options;
    std::vector<int> found;
};

void PrintTo(const FieldCase& c, std::ostream* os) { support::printName(c, os); }

const FieldCase FieldCases[] = {
    // Accents, both ways, and case.
    {"AccentlessQueryFindsAccentedText", {{5, u"está"}, {6, u"niño"}, {7, u"pingüino"}}, u"esta", NoAccents, {5}},
    {"AccentedQueryFindsAccentlessText", {{5, u"esta"}, {6, u"nino"}}, u"está", NoAccents, {5}},
    {"NinoFindsNino", {{5, u"niño"}, {6, u"nino"}, {7, u"NIÑOS"}}, u"nino", NoAccents, {5, 6, 7}},
    {"DiaeresisFoldsToU", {{7, u"pingüino"}}, u"PINGUINO", NoAccents, {7}},
    {"AccentsToldApartKeepTheirLetters", {{5, u"está"}, {6, u"esta"}}, u"esta", Accents, {6}},
    {"AccentsToldApartTheOtherWay", {{5, u"está"}, {6, u"esta"}}, u"está", Accents, {5}},
    {"CaseIsNeverToldApart", {{0, u"Hablar"}, {5, u"ESTÁ"}}, u"hABLAR", Accents, {0}},
    {"AccentedCapitalsAreTheirSmallLetters", {{5, u"ESTÁ"}, {6, u"está"}}, u"está", Accents, {5, 6}},
    {"InvertedMarksAreThemselves", {{3, u"¿qué?"}, {4, u"que"}}, u"¿QUE", NoAccents, {3}},
    // Substring and exact match.
    {"SubstringAnywhereInTheField", {{0, u"hablar"}, {13, u"hablaríamos"}, {8, u"hablo"}}, u"ríam", NoAccents, {13}},
    {"EveryFieldOfTheRecord", {{0, u"comer"}, {1, u"comido"}, {4, u"comer algo"}, {52, u"comed"}}, u"com",
     NoAccents, {0, 1, 4, 52}},
    {"ExactIsTheWholeField", {{0, u"hablar"}, {3, u"hablar de"}, {5, u"hablaba"}}, u"hablar", Exact, {0}},
    {"ExactFoldsTooAndDropsTheQuerysTrailingBlanks", {{0, u"Está"}, {1, u"estás"}}, u"esta  ", Exact, {0}},
    {"ExactTellingAccentsApart", {{0, u"está"}, {1, u"esta"}}, u"ESTA", ExactAccents, {1}},
    {"ExactKeepsLeadingBlanks", {{0, u" ir"}, {1, u"ir"}}, u"ir", Exact, {1}},
    {"TheFillingIsNotText", {{0, u"hablar"}, {1, u"dar a luz"}}, u"ar ", NoAccents, {1}},
    {"NoHit", {{0, u"hablar"}, {3, u"話す"}}, u"tener", NoAccents, {}},
    {"EmptyQueryFindsNothing", {{0, u"hablar"}}, u"", NoAccents, {}},
    {"BlankQueryFindsNothingExactly", {{0, u"hablar"}}, u"   ", Exact, {}},
    {"LongerThanAnyFieldFindsNothing", {{0, u"abcdefghijklmnopqrst"}}, u"abcdefghijklmnopqrstu", NoAccents, {}},
    // Kanji and kana.
    {"KanjiQuery", {{0, u"hablar"}, {3, u"話す"}, {4, u"会話"}}, u"話", NoAccents, {3, 4}},
    {"KanaQuery", {{3, u"はなす"}, {4, u"ハナス"}}, u"はな", NoAccents, {3}},
    {"MixedQuery", {{3, u"〜すべきだ"}, {4, u"すべて"}}, u"〜す", NoAccents, {3}},
    // CP932 reads 〜 (U+301C) back as ～ (U+FF5E): either finds it.
    {"WaveDashEitherWay", {{3, u"\u301Cすべきだ"}, {4, u"\uFF5E"}}, u"\uFF5Eす", NoAccents, {3}},
    {"WaveDashTheOtherWay", {{3, u"\uFF5Eすべきだ"}, {4, u"\u301C"}}, u"\u301C", Exact, {4}},
    {"NoCodeNoHit", {{3, u"?"}}, u"\U0001F600", NoAccents, {}},
    // A byte inside a double-byte character is no character: á is 85 76
    // ("v"), ア is 83 41 ("A"); í and ó end on a lead byte, so "ría" holds
    // the bytes of ヂ (83 61) and "ción" those of 穎 (89 6E).
    {"TrailByteIsNoLetter", {{5, u"está"}, {6, u"vamos"}}, u"v", NoAccents, {6}},
    {"KatakanaTrailIsNoLetter", {{3, u"アイス"}, {4, u"Ana"}}, u"a", NoAccents, {4}},
    {"PairAcrossTwoCharactersIsNoKatakana", {{0, u"hablaría"}, {3, u"ヂ"}}, u"ヂ", NoAccents, {3}},
    {"PairAcrossTwoCharactersIsNoKanji", {{0, u"canción"}}, u"穎", NoAccents, {}},
    // Fields of exactly 20 bytes end where the next begins.
    {"TwentyBytesFoundWhole", {{0, u"abcdefghijklmnopqrst"}, {1, u"uvw"}}, u"abcdefghijklmnopqrst", Exact, {0}},
    {"TwentyBytesEndAtTheirLastByte", {{0, u"abcdefghijklmnopqrst"}, {1, u"uvw"}}, u"qrst", NoAccents, {0}},
    {"NoMatchAcrossFields", {{0, u"abcdefghijklmnopqrst"}, {1, u"uvw"}}, u"tuv", NoAccents, {}},
    {"TwentyBytesOfAccentsEndAtTheirLastByte", {{5, u"áéíóúüñÁÉÍ"}, {6, u"abc"}}, u"ía", Accents, {}},
    {"TwentyBytesOfAccentsEnd", {{5, u"áéíóúüñÁÉÍ"}}, u"uunaei", NoAccents, {5}},
    {"TwentyBytesOfKanji", {{3, u"一二三四五六七八九十"}}, u"九十", NoAccents, {3}},
};

class FieldSearch : public SearchFile, public ::testing::WithParamInterface<FieldCase> {
};

TEST_P(FieldSearch, FindsTheFieldsAsTheyRead)
{
    const FieldCase& c = GetParam();
    // The record between two blank ones, so nothing runs in from either side.
    write(recordBytes({}) + recordBytes(c.fields) + recordBytes({}));
    std::vector<RecordSearchHit> expected;
    for (int f : c.found)
        expected.push_back({2, f});
    const RecordSearchHits hits = find(c.query, c.options);
    EXPECT_EQ(allHits(hits), expected);
    EXPECT_EQ(hits.count(), static_cast<int>(expected.size()));

    // A field's text as the card holds it is matched the same way.
    const RecordSearch search(c.query, c.options);
    for (int f = 0; f < Fields; ++f) {
        const auto it = c.fields.find(f);
        const std::u16string text = it == c.fields.end() ? u"" : it->second;
        EXPECT_EQ(search.matches(text), hits.contains({2, f})) << "field " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Each, FieldSearch, ::testing::ValuesIn(FieldCases), support::caseName);

TEST(FieldSearchCases, PairsAcrossCharactersAreThePairsClaimed)
{
    // The cases above rest on these bytes; a codec that wrote them otherwise
    // would leave the cases testing nothing.
    EXPECT_EQ(slotOf(u"á").substr(0, 2), "\x85\x76");
    EXPECT_EQ(slotOf(u"ア").substr(0, 2), "\x83\x41");
    EXPECT_EQ(slotOf(u"hablaría").substr(6, 3), "\x85\x83\x61");
    EXPECT_EQ(fromCp932("\x83\x61"), u"ヂ");
    EXPECT_EQ(slotOf(u"canción").substr(5, 3), "\x85\x89\x6E");
    EXPECT_EQ(fromCp932("\x89\x6E"), u"穎");
    EXPECT_EQ(slotOf(u"áéíóúüñÁÉÍ").find(' '), std::string::npos);
    EXPECT_EQ(slotOf(u"一二三四五六七八九十").find(' '), std::string::npos);
}

// Bytes only another program writes: U+0000 filling, zero-filled records,
// lone lead bytes, and a pair that reads as two units.
TEST_F(SearchFile, BytesAsTheyReadFromOtherWriters)
{
    const std::string zeros(Length, '\0');
    write(zeros
          + recordBytes({}, {{0, {std::string("hablar") + std::string(14, '\0')}},
                             {1, {std::string("ir") + std::string(18, '\0')}},
                             {2, {"es\x85"}},
                             {3, {"x\x86\x63y"}}})
          + zeros);
    ASSERT_EQ(fromCp932("\x86\x63").size(), 2u) << "a code that reads as two units";
    const std::u16string pair = fromCp932("\x86\x63");

    const struct {
        std::u16string query;
        RecordSearchOptions options;
        std::vector<RecordSearchHit> found;
    } cases[] = {
        {u"hablar", Exact, {{2, 0}}},
        {u"ir", Exact, {{2, 1}}},
        {u"r", NoAccents, {{2, 0}, {2, 1}}},
        // A lone lead byte reads as U+FFFD, and that is all it is.
        {u"es", Exact, {}},
        {u"es\uFFFD", Exact, {{2, 2}}},
        {u"\uFFFD", NoAccents, {{2, 2}}},
        {u"s", NoAccents, {{2, 2}}},
        // Both units of the pair, either one, and the letters round it.
        {u"x" + pair + u"y", Exact, {{2, 3}}},
        {pair, NoAccents, {{2, 3}}},
        {pair.substr(0, 1), NoAccents, {{2, 3}}},
        {pair.substr(1) + u"y", NoAccents, {{2, 3}}},
        {u"x" + pair.substr(1), NoAccents, {}},
        // Zero-filled records hold nothing.
        {u" ", NoAccents, {}},
        {std::u16string(1, u'\0'), NoAccents, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(allHits(find(c.query, c.options)), c.found) << testing::PrintToString(c.query);
}

TEST_F(SearchFile, PartialLastRecordReadsAsItsBytesThenBlanks)
{
    // Record 3 has 35 whole fields and 6 bytes of the 36th: "comer" and the
    // lead byte of í; more than half a record, so the file counts it.
    const std::string third = recordBytes({{0, u"partir"}, {34, u"partíamos"}, {35, u"comeríamos"}, {40, u"dejo"}});
    write(recordBytes({{0, u"hablar"}}) + recordBytes({{0, u"comer"}}) + third.substr(0, 35 * Slot + 6));
    ASSERT_EQ(storedCount(), 3);
    const struct {
        std::u16string query;
        RecordSearchOptions options;
        std::vector<RecordSearchHit> found;
    } cases[] = {
        {u"partir", NoAccents, {{3, 0}}},
        {u"partiamos", Exact, {{3, 34}}},
        {u"comer", NoAccents, {{2, 0}, {3, 35}}},
        {u"comer", Exact, {{2, 0}}},
        {u"comerí", NoAccents, {}},
        {u"dejo", NoAccents, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(allHits(find(c.query, c.options)), c.found) << testing::PrintToString(c.query);
}

// Four hits in six records: (2, 0), (2, 7), (4, 3), (6, 52).
class Navigation : public SearchFile {
protected:
    RecordSearchHits hits;

    void SetUp() override
    {
        write(recordBytes({{0, u"tener"}}) + recordBytes({{0, u"tuve"}, {7, u"tuvo"}}) + recordBytes({{0, u"ir"}})
              + recordBytes({{3, u"TUVIERA"}}) + recordBytes({}) + recordBytes({{52, u"tuvimos"}}));
        hits = find(u"tuv", NoAccents);
    }
};

TEST_F(Navigation, CountsAndPlacesEachHit)
{
    const std::vector<RecordSearchHit> all{{2, 0}, {2, 7}, {4, 3}, {6, 52}};
    EXPECT_EQ(allHits(hits), all);
    EXPECT_EQ(hits.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hits.indexOf(all[static_cast<std::size_t>(i)]), i);
    // A place between hits: the hits before it.
    EXPECT_EQ(hits.indexOf({3, 0}), 2);
    EXPECT_EQ(hits.indexOf({2, 5}), 1);
    EXPECT_EQ(hits.fieldsOf(2), (std::uint64_t{1} << 0) | (std::uint64_t{1} << 7));
}

TEST_F(Navigation, GoesFromTheCurrentRecordBothWaysAndRound)
{
    using D = SearchDirection;
    const struct {
        int current;
        SearchDirection direction;
        std::vector<RecordSearchHit> visits;
    } cases[] = {
        {1, D::Forward, {{2, 0}, {2, 7}, {4, 3}, {6, 52}, {2, 0}}},
        // The current record's own fields come first.
        {2, D::Forward, {{2, 0}, {2, 7}, {4, 3}}},
        {4, D::Forward, {{4, 3}, {6, 52}, {2, 0}}},
        {5, D::Forward, {{6, 52}, {2, 0}}},
        {6, D::Forward, {{6, 52}, {2, 0}}},
        {4, D::Backward, {{4, 3}, {2, 7}, {2, 0}, {6, 52}, {4, 3}}},
        {3, D::Backward, {{2, 7}, {2, 0}, {6, 52}}},
        {1, D::Backward, {{6, 52}, {4, 3}}},
        {2, D::Backward, {{2, 7}, {2, 0}, {6, 52}}},
    };
    for (const auto& c : cases) {
        std::vector<RecordSearchHit> visits;
        std::optional<RecordSearchHit> hit = hits.firstFrom(c.current, c.direction);
        while (hit && visits.size() < c.visits.size()) {
            visits.push_back(*hit);
            hit = hits.next(*hit, c.direction);
        }
        EXPECT_EQ(visits, c.visits) << "from record " << c.current
                                    << (c.direction == D::Forward ? " forward" : " backward");
    }
}

TEST_F(Navigation, GoesOnFromAPlaceThatIsNoHitAnyMore)
{
    EXPECT_EQ(hits.next({3, 10}, SearchDirection::Forward), (RecordSearchHit{4, 3}));
    EXPECT_EQ(hits.next({3, 10}, SearchDirection::Backward), (RecordSearchHit{2, 7}));
    EXPECT_EQ(hits.next({2, 3}, SearchDirection::Forward), (RecordSearchHit{2, 7}));
    EXPECT_EQ(hits.next({2, 3}, SearchDirection::Backward), (RecordSearchHit{2, 0}));
}

TEST_F(Navigation, OneHitIsItsOwnNextAndNoHitIsNone)
{
    const RecordSearchHits one = find(u"ir", Exact);
    ASSERT_EQ(one.count(), 1);
    EXPECT_EQ(one.firstFrom(5, SearchDirection::Forward), (RecordSearchHit{3, 0}));
    EXPECT_EQ(one.next({3, 0}, SearchDirection::Forward), (RecordSearchHit{3, 0}));
    EXPECT_EQ(one.next({3, 0}, SearchDirection::Backward), (RecordSearchHit{3, 0}));

    const RecordSearchHits none = find(u"hablar", NoAccents);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.firstFrom(1, SearchDirection::Forward), std::nullopt);
    EXPECT_EQ(none.next({2, 0}, SearchDirection::Backward), std::nullopt);
    EXPECT_TRUE(allHits(none).empty());
}

class FakeCard : public editing::CardView {
public:
    std::array<std::u16string, Fields> fields;
    void setFieldText(int index, const std::u16string& text) override { fields.at(index) = text; }
    std::u16string fieldText(int index) const override { return fields.at(index); }
};

TEST_F(SearchFile, FindsWhatTheCardAndTheListShow)
{
    // Three stored records; records 4 and 5 added and not stored, the card
    // on record 5 with texts typed and not yet stored.
    write(recordBytes({{0, u"hablar"}}) + recordBytes({{0, u"tener"}}) + recordBytes({{0, u"comer"}}));
    FakeCard card;
    card.fields[0] = u"tenerse";
    card.fields[5] = u"me tengo";
    RecordSearchOverlay overlay;
    overlay.setRecord(5, card);
    const int recordCount = 5;

    EXPECT_EQ(allHits(find(u"tener", NoAccents, recordCount, overlay)),
              (std::vector<RecordSearchHit>{{2, 0}, {5, 0}}));
    EXPECT_EQ(allHits(find(u"teng", NoAccents, recordCount, overlay)), (std::vector<RecordSearchHit>{{5, 5}}));

    // The card on a stored record with unsaved texts: the card wins.
    FakeCard edited;
    edited.fields[0] = u"cantar  ";
    RecordSearchOverlay onStored;
    onStored.setRecord(1, edited);
    EXPECT_EQ(allHits(find(u"hablar", NoAccents, 3, onStored)), std::vector<RecordSearchHit>{});
    EXPECT_EQ(allHits(find(u"cantar", Exact, 3, onStored)), (std::vector<RecordSearchHit>{{1, 0}}));
    // Records the search does not reach are not searched, set or not.
    onStored.setRecord(9, edited);
    EXPECT_EQ(find(u"cantar", NoAccents, 3, onStored).count(), 1);
}

TEST_F(SearchFile, FindsAcrossTheBlocksItReads)
{
    // The file is read in blocks of a few hundred records: hits on either
    // side of where blocks of 123 or 247 records end, and records on the
    // card, are found in order.
    std::string bytes;
    std::map<int, int> stored;
    for (int r : {1, 122, 123, 124, 245, 246, 247, 248, 369, 370, 492, 493, 494, 495, 600, 650})
        stored[r] = r % VerbRecord::FieldCount;
    for (int r = 1; r <= 650; ++r) {
        const auto it = stored.find(r);
        bytes += recordBytes(it == stored.end() ? std::map<int, std::u16string>{{0, u"comer"}}
                                                : std::map<int, std::u16string>{{it->second, u"tuvimos"}});
    }
    write(bytes);
    RecordSearchOverlay overlay;
    RecordSearchOverlay::Texts texts;
    texts[9] = u"tuvimos";
    overlay.setRecord(300, texts);
    overlay.setRecord(494, RecordSearchOverlay::Texts{});
    std::vector<RecordSearchHit> expected;
    for (const auto& [r, f] : stored) {
        if (r == 494)
            continue;
        if (r == 369)
            expected.push_back({300, 9});
        expected.push_back({r, f});
    }
    EXPECT_EQ(allHits(find(u"tuvimos", NoAccents, 650, overlay)), expected);
    // Past the file's end, the blanks of records added and not stored.
    EXPECT_EQ(allHits(find(u"tuvimos", Exact, 700, overlay)), expected);
}

// Reads that fail from the n-th on, once the file is open.
class FailingReads : public verbdata::SystemCalls {
public:
    int failFrom = 0;
    int reads = 0;
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override
    {
        if (failFrom > 0 && ++reads >= failFrom) {
            errno = EIO;
            return -1;
        }
        return SystemCalls::pread(fd, buffer, count, offset);
    }
};

TEST(SearchFailure, AFailedReadIsThrownWhereverItFalls)
{
    // 600 records: three blocks, read ahead of the search.
    support::TempDir dir;
    const std::string path = dir.file("esp_verb.dat");
    std::string bytes;
    for (int r = 0; r < 600; ++r)
        bytes += recordBytes({{0, u"hablar"}});
    support::writeBytes(path, bytes);
    for (const int failing : {1, 2, 3}) {
        FailingReads calls;
        VerbFile file(calls);
        file.open(path, Length);
        calls.failFrom = failing;
        try {
            RecordSearch(u"hablar").run(file, 600);
            ADD_FAILURE() << "no failure with read " << failing << " failing";
        } catch (const verbdata::FileError& e) {
            EXPECT_EQ(e.operation(), verbdata::FileError::Operation::Read) << "read " << failing;
        }
        // A search within one block reads on its own.
        calls.failFrom = calls.reads + 1;
        EXPECT_THROW(RecordSearch(u"hablar").run(file, 10), verbdata::FileError);
    }
}

TEST_F(SearchFile, EmptyFileHasNoHits)
{
    write("");
    const RecordSearchHits hits = find(u"a", NoAccents);
    EXPECT_EQ(hits.count(), 0);
    EXPECT_EQ(hits.firstFrom(0, SearchDirection::Forward), std::nullopt);
}

// The bytes searched against the fields decoded and compared as text, on
// fields of every kind of character, bytes no encoder writes included,
// with queries cut from them.
TEST_F(SearchFile, AgreesWithDecodingEveryField)
{
    std::mt19937 random(14);
    std::vector<std::string> pieces;
    for (std::u16string_view text : {u"a", u"A", u"á", u"Á", u"e", u"é", u"n", u"ñ", u"Ñ", u"u", u"ü", u"i", u"í",
                                     u"o", u"ó", u" ", u"ア", u"ヂ", u"話", u"す", u"穎", u"ぁ", u"¿", u"r", u"s", u"x",
                                     u"Ⅳ", u"ⅳ", u"ｅ", u"Ｅ", u"～"})
        pieces.push_back(slotOf(text).substr(0, FieldCodec::local().encodedLength(text)));
    // Single bytes no encoder writes alone (lead bytes, U+0000 inside a
    // text), and the pair that reads as two units.
    for (const char* bytes : {"\x83", "\x85", "\x86", "\x89", "\x9F", "\xFD", "\xA0", "\x86\x63"})
        pieces.push_back(bytes);
    pieces.push_back(std::string(1, '\0'));
    auto randomSlot = [&]() {
        std::string slot;
        const int pieceCount = static_cast<int>(random() % 12);
        for (int i = 0; i < pieceCount; ++i)
            slot += pieces[random() % pieces.size()];
        slot.resize(Slot, random() % 4 == 0 ? '\0' : ' ');
        return slot;
    };
    constexpr int Records = 40;
    std::string bytes;
    std::vector<std::u16string> texts;
    for (int r = 0; r < Records; ++r)
        for (int f = 0; f < Fields; ++f) {
            const std::string slot = randomSlot();
            bytes += slot;
            texts.push_back(fromCp932(slot));
        }
    write(bytes);

    std::vector<std::u16string> queries{u"a", u"A", u"á", u"n", u"ñ", u"ア", u"ヂ", u"穎", u"話す", u"\uFFFD", u" "};
    for (int i = 0; i < 300; ++i) {
        const std::u16string value(verbdata::withoutFilling(texts[random() % texts.size()]));
        if (value.empty())
            continue;
        const std::size_t from = random() % value.size();
        std::u16string query = value.substr(from, 1 + random() % (value.size() - from));
        if (random() % 2)
            query = editing::foldForSearch(query, random() % 2 == 0);
        queries.push_back(query);
        queries.push_back(value);
    }
    for (const std::u16string& query : queries)
        for (const RecordSearchOptions options : {Accents, NoAccents, Exact, ExactAccents}) {
            const std::u16string folded = editing::foldForSearch(
                options.exact ? verbdata::withoutFilling(query) : std::u16string_view(query), options.ignoreAccents);
            std::vector<RecordSearchHit> expected;
            for (int r = 0; r < Records; ++r)
                for (int f = 0; f < Fields; ++f) {
                    const std::u16string text = editing::foldForSearch(
                        verbdata::withoutFilling(texts[static_cast<std::size_t>(r * Fields + f)]), options.ignoreAccents);
                    if (!folded.empty() && (options.exact ? text == folded : text.find(folded) != std::u16string::npos))
                        expected.push_back({r + 1, f});
                }
            const std::string what = testing::PrintToString(query) + (options.exact ? " exact" : "")
                + (options.ignoreAccents ? "" : " accents");
            ASSERT_EQ(allHits(find(query, options)), expected) << what;
            // The narrower scans the processor may be left with find the same.
            for (const auto width : {RecordSearchPattern::Width::Sixteen, RecordSearchPattern::Width::One}) {
                const RecordSearchPattern pattern(query, options.ignoreAccents, options.exact, width);
                std::vector<RecordSearchHit> found;
                for (int r = 0; r < Records; ++r) {
                    const auto* record = reinterpret_cast<const unsigned char*>(bytes.data()) + r * Length;
                    for (std::uint64_t fields = pattern.matchRecord(record); fields != 0; fields &= fields - 1)
                        found.push_back({r + 1, std::countr_zero(fields)});
                }
                ASSERT_EQ(found, expected) << what << (width == RecordSearchPattern::Width::One ? " bytewise" : " by 16");
            }
        }
}

} // namespace
