// The Anki file: its header lines checked against Anki's text-import rules
// (headers only at the top, each "#key:value" with a known key, the
// separator, column numbers within the columns, which the first note line
// counts when no #columns names them), every note line with that number of
// fields and no tab inside a field; how Anki maps the columns to a note
// type's fields; then the notes themselves and their stable IDs.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/AnkiExport.h"
#include "verbdata/VerbRecord.h"

namespace {

using verbdata::VerbRecord;

struct AnkiFile {
    std::map<std::string, std::string> headers;
    std::vector<std::vector<std::string>> notes;
    std::vector<std::string> violations;
};

// Reads the file as Anki's importer does: '#' lines at the top are headers;
// after them, records separated by tabs, a field in double quotes may hold
// line breaks and doubled quotes.
AnkiFile parseAnki(const std::string& text)
{
    static const std::set<std::string> known = {"separator",   "html",        "tags",        "columns",
                                                "notetype",    "deck",        "notetype column", "deck column",
                                                "tags column", "guid column", "if matches",  "match scope"};
    AnkiFile file;
    std::size_t at = 0;
    while (at < text.size() && text[at] == '#') {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            file.violations.push_back("header without ':': " + line);
            continue;
        }
        const std::string key = line.substr(1, colon - 1);
        if (!known.count(key))
            file.violations.push_back("unknown header: " + key);
        if (file.headers.count(key))
            file.violations.push_back("header twice: " + key);
        file.headers[key] = line.substr(colon + 1);
    }
    while (at < text.size()) {
        if (text[at] == '#')
            file.violations.push_back("a line after the notes begins with '#'");
        std::vector<std::string> fields(1);
        bool quoted = false;
        bool fieldStart = true;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (quoted) {
                if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                    fields.back() += '"';
                    ++at;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    fields.back() += c;
                }
                continue;
            }
            if (c == '"' && fieldStart) {
                quoted = true;
                fieldStart = false;
                continue;
            }
            if (c == '\t') {
                fields.emplace_back();
                fieldStart = true;
                continue;
            }
            if (c == '\n') {
                ++at;
                break;
            }
            if (c == '"')
                file.violations.push_back("a quote inside an unquoted field");
            fields.back() += c;
            fieldStart = false;
        }
        if (quoted)
            file.violations.push_back("a quoted field is not closed");
        for (const std::string& f : fields)
            if (f.find('\t') != std::string::npos)
                file.violations.push_back("a tab inside a field");
        file.notes.push_back(fields);
    }
    return file;
}

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The columns' names: those #columns gives, or as many empty names as the
// first note line has fields (Anki counts the columns there when no header
// names them).
std::vector<std::string> columnLabels(const AnkiFile& file)
{
    if (file.headers.count("columns"))
        return split(file.headers.at("columns"), '\t');
    if (file.notes.empty())
        return {};
    return std::vector<std::string>(file.notes.front().size());
}

// The 1-based column that fills each field of a note type with these field
// names, 0 for none, as Anki maps them: by name when any column is named,
// otherwise by position, the guid and tags columns skipped either way; the
// first field falls back to the first free column.
std::vector<int> fieldColumns(const AnkiFile& file, const std::vector<std::string>& fieldNames)
{
    std::set<int> meta;
    for (const char* key : {"guid column", "tags column", "deck column", "notetype column"})
        if (file.headers.count(key))
            meta.insert(std::stoi(file.headers.at(key)));
    const std::vector<std::string> labels = columnLabels(file);
    const int count = static_cast<int>(labels.size());
    std::vector<int> columns(fieldNames.size(), 0);
    columns[0] = 1;
    const bool named = std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return !l.empty(); });
    if (named) {
        for (std::size_t f = 0; f < fieldNames.size(); ++f)
            for (int c = 1; c <= count; ++c)
                if (!meta.count(c) && labels[static_cast<std::size_t>(c - 1)] == fieldNames[f])
                    columns[f] = c;
    } else {
        std::size_t f = 0;
        for (int c = 1; c <= count && f < fieldNames.size(); ++c)
            if (!meta.count(c))
                columns[f++] = c;
    }
    return columns;
}

// Checks the rules the headers set for the rest of the file.
void checkAgainstHeaders(const AnkiFile& file)
{
    for (const std::string& v : file.violations)
        ADD_FAILURE() << v;
    ASSERT_TRUE(file.headers.count("separator"));
    std::string separator = file.headers.at("separator");
    std::transform(separator.begin(), separator.end(), separator.begin(), ::tolower);
    EXPECT_TRUE(separator == "tab" || separator == "\t");
    ASSERT_TRUE(file.headers.count("html"));
    EXPECT_EQ(file.headers.at("html"), "false");
    // Anki takes only these three values, as written.
    if (file.headers.count("if matches")) {
        const std::string& v = file.headers.at("if matches");
        EXPECT_TRUE(v == "update current" || v == "keep current" || v == "keep both") << v;
    }
    const std::vector<std::string> columns = columnLabels(file);
    const int count = static_cast<int>(columns.size());
    for (const char* key : {"guid column", "tags column"}) {
        ASSERT_TRUE(file.headers.count(key)) << key;
        const int n = std::stoi(file.headers.at(key));
        EXPECT_GE(n, 1) << key;
        EXPECT_LE(n, count) << key;
    }
    EXPECT_NE(file.headers.at("guid column"), file.headers.at("tags column"));
    const std::size_t guid = std::stoul(file.headers.at("guid column")) - 1;
    const std::size_t tags = std::stoul(file.headers.at("tags column")) - 1;
    std::set<std::string> guids;
    for (const auto& note : file.notes) {
        ASSERT_EQ(note.size(), columns.size());
        EXPECT_TRUE(guids.insert(note[guid]).second) << "guid twice: " << note[guid];
        EXPECT_FALSE(note[guid].empty());
        for (char c : note[tags])
            EXPECT_TRUE(c > ' ' && c < 0x7F) << "tag " << note[tags];
    }
}

VerbRecord hablar()
{
    const char16_t* forms[48] = {
        u"hablo", u"hablas", u"habla", u"hablamos", u"habláis", u"hablan",
        u"hablaba", u"hablabas", u"hablaba", u"hablábamos", u"hablabais", u"hablaban",
        u"hablaré", u"hablarás", u"hablará", u"hablaremos", u"hablaréis", u"hablarán",
        u"hable", u"hables", u"hable", u"hablemos", u"habléis", u"hablen",
        u"hablara", u"hablaras", u"hablara", u"habláramos", u"hablarais", u"hablaran",
        u"hablaría", u"hablarías", u"hablaría", u"hablaríamos", u"hablaríais", u"hablarían",
        u"hablé", u"hablaste", u"habló", u"hablamos", u"hablasteis", u"hablaron",
        u"", u"habla", u"hable", u"hablemos", u"hablad", u"hablen",
    };
    VerbRecord r;
    r.setInfinitive(u"hablar");
    r.setPastParticiple(u"hablado");
    r.setPresentParticiple(u"hablando");
    r.setExtra1(u"話す");
    r.setExtra2(u"（自）しゃべる");
    for (int k = 0; k < 48; ++k)
        r.setForms(k, forms[k]);
    return r;
}

VerbRecord onlyPresent(std::u16string_view infinitive, std::u16string_view yo)
{
    VerbRecord r;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        r.setField(i, u"");
    r.setInfinitive(infinitive);
    r.setForms(0, yo);
    return r;
}

TEST(AnkiHeaders, FollowAnkisTextImportRules)
{
    VerbRecord odd = onlyPresent(u"#raro", u"con\ttab y \"comillas\"");
    odd.setForms(1, u"línea\nrota");
    const std::vector<VerbRecord> table{hablar(), odd, onlyPresent(u"", u"nadie"), hablar()};
    const std::string text = exchange::ankiText(table);
    const AnkiFile file = parseAnki(text);
    checkAgainstHeaders(file);
    EXPECT_EQ(file.headers.at("deck"), "Tavorin スペイン語動詞");
    EXPECT_EQ(text.substr(0, text.find("\nhablar")), "#separator:tab\n#html:false\n#deck:Tavorin スペイン語動詞\n"
                                                     "#guid column:3\n#tags column:4\n#if matches:update current");
    EXPECT_EQ(file.notes.size(), 8u + 1u + 8u);
}

// A second import updates the notes Anki has (found by their IDs) instead
// of keeping them as they were.
TEST(AnkiHeaders, ASecondImportUpdatesTheNotes)
{
    const AnkiFile file = parseAnki(exchange::ankiText(std::vector<VerbRecord>{hablar()}));
    ASSERT_TRUE(file.headers.count("if matches"));
    EXPECT_EQ(file.headers.at("if matches"), "update current");
    EXPECT_EQ(file.headers.at("guid column"), "3");
}

// Anki's stock Basic type is named, with its fields, in the profile's
// language: whatever the names, the front fills the first field and the
// back the second, and neither the ID nor the tags lands in a field.
TEST(AnkiFields, FrontAndBackWhateverTheFieldNames)
{
    const AnkiFile file = parseAnki(exchange::ankiText(std::vector<VerbRecord>{hablar()}));
    checkAgainstHeaders(file);
    const std::vector<std::vector<std::string>> noteTypes = {
        {"表面", "裏面"}, {"Front", "Back"}, {"Vorderseite", "Rückseite"}, {"Text", "Back Extra"},
        {"Front", "Back", "Notes"},
    };
    for (const auto& fields : noteTypes) {
        const std::vector<int> columns = fieldColumns(file, fields);
        EXPECT_EQ(columns[0], 1) << fields[0];
        EXPECT_EQ(columns[1], 2) << fields[1];
        for (std::size_t f = 2; f < columns.size(); ++f)
            EXPECT_EQ(columns[f], 0) << fields[f] << " is left alone";
    }
}

TEST(AnkiHeaders, DeckNameGivenByTheCallerOnOneLine)
{
    const std::vector<VerbRecord> table{hablar()};
    EXPECT_EQ(parseAnki(exchange::ankiText(table, u"西語::動詞")).headers.at("deck"), "西語::動詞");
    const AnkiFile broken = parseAnki(exchange::ankiText(table, u"a\tb\nc"));
    checkAgainstHeaders(broken);
    EXPECT_EQ(broken.headers.at("deck"), "a b c");
    EXPECT_EQ(parseAnki(exchange::ankiText(table, u"  ")).headers.at("deck"), "Tavorin スペイン語動詞");
}

TEST(AnkiNotes, OnePerTenseWithThePersonsOnTheBack)
{
    const std::vector<VerbRecord> table{hablar()};
    const AnkiFile file = parseAnki(exchange::ankiText(table));
    ASSERT_EQ(file.notes.size(), 8u);
    const std::vector<std::string>& present = file.notes[0];
    EXPECT_EQ(present[0], "hablar（直説法現在）");
    EXPECT_EQ(present[1], "話す\n（自）しゃべる\n\nyo: hablo\ntú: hablas\nél/ella/usted: habla\nnosotros: hablamos\nvosotros: habláis\n"
                          "ellos/ellas/ustedes: hablan");
    EXPECT_EQ(present[3], "tavorin::presente");
    const std::vector<std::string>& imperative = file.notes[7];
    EXPECT_EQ(imperative[0], "hablar（命令法）");
    EXPECT_EQ(imperative[1], "話す\n（自）しゃべる\n\ntú: habla\nusted: hable\nnosotros: hablemos\nvosotros: hablad\nustedes: hablen");
    EXPECT_EQ(imperative[3], "tavorin::imperativo");
    const char* titles[8] = {"直説法現在", "直説法不完了過去", "直説法未来", "接続法現在",
                             "接続法過去 ra 形", "直説法過去未来", "直説法過去", "命令法"};
    std::set<std::string> tags;
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(file.notes[t][0], std::string("hablar（") + titles[t] + "）");
        tags.insert(file.notes[t][3]);
    }
    EXPECT_EQ(tags.size(), 8u) << "one tag per tense";
}

// The meaning the learner wrote in the free fields heads every back; an
// empty free field adds no line, and without either the forms come first.
TEST(AnkiNotes, TheFreeFieldsHeadTheBack)
{
    VerbRecord second = onlyPresent(u"comer", u"como");
    second.setExtra2(u"食べる");
    VerbRecord none = onlyPresent(u"vivir", u"vivo");
    VerbRecord tabbed = onlyPresent(u"ir", u"voy");
    tabbed.setExtra1(u" 行く\tいく ");
    const AnkiFile file = parseAnki(exchange::ankiText(std::vector<VerbRecord>{second, none, tabbed}));
    checkAgainstHeaders(file);
    ASSERT_EQ(file.notes.size(), 3u);
    EXPECT_EQ(file.notes[0][1], "食べる\n\nyo: como");
    EXPECT_EQ(file.notes[1][1], "yo: vivo");
    EXPECT_EQ(file.notes[2][1], "行く いく\n\nyo: voy");
    EXPECT_EQ(file.notes[0][0], "comer（直説法現在）") << "the front stays the verb and tense";
}

TEST(AnkiNotes, EmptyTensesFormsAndRecordsGiveNothing)
{
    VerbRecord sparse = onlyPresent(u"llover", u"");
    sparse.setForms(2, u"llueve");
    sparse.setForms(42, u"solo yo"); // the imperative's first slot
    const std::vector<VerbRecord> table{sparse, onlyPresent(u"  ", u"x"), VerbRecord()};
    const AnkiFile file = parseAnki(exchange::ankiText(table));
    ASSERT_EQ(file.notes.size(), 1u);
    EXPECT_EQ(file.notes[0][1], "él/ella/usted: llueve");
}

TEST(AnkiNotes, TabsBecomeBlanksAndQuotesAreKept)
{
    VerbRecord odd = onlyPresent(u"#raro", u"con\ttab y \"comillas\"");
    const std::string text = exchange::ankiText(std::vector<VerbRecord>{odd});
    const AnkiFile file = parseAnki(text);
    checkAgainstHeaders(file);
    ASSERT_EQ(file.notes.size(), 1u);
    EXPECT_EQ(file.notes[0][0], "#raro（直説法現在）");
    EXPECT_EQ(file.notes[0][1], "yo: con tab y \"comillas\"");
}

TEST(AnkiIds, StablePerInfinitiveAndTenseAcrossExports)
{
    VerbRecord changed = hablar();
    changed.setForms(0, u"hablo yo");
    const std::vector<VerbRecord> first{hablar(), onlyPresent(u"comer", u"como")};
    const std::vector<VerbRecord> second{onlyPresent(u"comer ", u"como"), changed};
    auto ids = [](const std::vector<VerbRecord>& table) {
        std::map<std::string, std::string> byFront;
        for (const auto& note : parseAnki(exchange::ankiText(table)).notes)
            byFront[note[0]] = note[2];
        return byFront;
    };
    EXPECT_EQ(ids(first), ids(second));
    EXPECT_EQ(exchange::ankiGuid(u"hablar", 0), exchange::ankiGuid(u"hablar              ", 0));
    EXPECT_NE(exchange::ankiGuid(u"hablar", 0), exchange::ankiGuid(u"hablar", 1));
    EXPECT_NE(exchange::ankiGuid(u"hablar", 0), exchange::ankiGuid(u"hablara", 0));
    EXPECT_EQ(exchange::ankiGuid(u"hablar", 3).rfind("tavorin-", 0), 0u);
}

TEST(AnkiIds, ASecondRecordOfTheSameVerbKeepsItsOwnNotes)
{
    const std::vector<VerbRecord> table{onlyPresent(u"ir", u"voy"), onlyPresent(u"ir", u"iba")};
    const AnkiFile file = parseAnki(exchange::ankiText(table));
    checkAgainstHeaders(file);
    ASSERT_EQ(file.notes.size(), 2u);
    EXPECT_EQ(file.notes[0][2], exchange::ankiGuid(u"ir", 0));
    EXPECT_EQ(file.notes[1][2], exchange::ankiGuid(u"ir", 0, 2));
}

} // namespace
