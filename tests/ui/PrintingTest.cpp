// Print and PDF: a record's conjugation table and the whole list, written
// as PDF and read back with poppler-utils (pdftotext for the text, pdffonts
// for the embedded fonts, pdftoppm for the pages as images), as a reader's
// program sees them.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <memory>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "ui/exchange/Printing.h"
#include "verbdata/VerbRecord.h"
#include "vocabulary/Names.h"

using verbdata::VerbRecord;

namespace {

// The command's standard output; status 0 or a test failure.
std::string run(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        ADD_FAILURE() << command;
        return out;
    }
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe.release()), 0) << command;
    return out;
}

std::string utf8(std::u16string_view text)
{
    const QString q = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    return q.toStdString();
}

// Every form of añadir as the card holds it, the free fields in Japanese.
VerbRecord anadir()
{
    static const char16_t* const forms[] = {
        u"añadir", u"añadido", u"añadiendo", u"足す", u"付け加える",
        u"añado", u"añades", u"añade", u"añadimos", u"añadís", u"añaden",
        u"añadía", u"añadías", u"añadíaX", u"añadíamos", u"añadíais", u"añadían",
        u"añadiré", u"añadirás", u"añadirá", u"añadiremos", u"añadiréis", u"añadirán",
        u"añada", u"añadas", u"añadaX", u"añadamos", u"añadáis", u"añadan",
        u"añadiera", u"añadieras", u"añadieraX", u"añadiéramos", u"añadierais", u"añadieran",
        u"añadiría", u"añadirías", u"añadiríaX", u"añadiríamos", u"añadiríais", u"añadirían",
        u"añadí", u"añadiste", u"añadió", u"añadimosP", u"añadisteis", u"añadieron",
        u"", u"añade!", u"añada!", u"añadamos!", u"añadid", u"añadan!",
    };
    VerbRecord record;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        record.setField(i, forms[i]);
    return record;
}

class PrintingTest : public testing::Test {
protected:
    support::TempDir folder;
    const std::string pdf = folder.file("out.pdf");

    std::string textOf() { return run("pdftotext -enc UTF-8 -layout '" + pdf + "' -"); }
    int pages() { return std::stoi(run("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'")); }
};

} // namespace

TEST_F(PrintingTest, ARecordPageHoldsEveryFormTheTenseTitlesAndTheKanji)
{
    const VerbRecord record = anadir();
    const QByteArray bytes = ui::Printing::recordPdf(record, 7);
    support::writeBytes(pdf, bytes.toStdString());
    ASSERT_EQ(pages(), 1);
    const std::string text = textOf();
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        const std::string form = utf8(verbdata::withoutFilling(record.fieldView(i)));
        if (!form.empty()) {
            EXPECT_NE(text.find(form), std::string::npos) << "field " << i << " " << form;
        }
    }
    for (const std::u16string_view tense : vocabulary::TenseNames)
        EXPECT_NE(text.find(utf8(tense)), std::string::npos) << utf8(tense);
    EXPECT_NE(text.find("活用表 7"), std::string::npos);
    EXPECT_NE(text.find("él/ella/usted"), std::string::npos);
    EXPECT_NE(text.find("ellos/ellas/ustedes"), std::string::npos);

    // Japanese from IPA Mincho, embedded, as every font the page uses.
    const std::string fonts = run("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find("IPAMincho"), std::string::npos) << fonts;
    std::istringstream lines(fonts);
    std::string line;
    int listed = 0;
    for (bool past = false; std::getline(lines, line);) {
        if (past) {
            std::istringstream words(line);
            std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
            // name, type…, encoding, emb, sub, uni, object, generation
            ASSERT_GE(w.size(), 6u) << line;
            EXPECT_EQ(w[w.size() - 5], "yes") << line;
            ++listed;
        }
        past = past || line.starts_with("---");
    }
    EXPECT_GE(listed, 1);

    // Drawn, not only text: the page as an image has ink on it.
    run("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + folder.file("page") + "'");
    QImage page(QString::fromStdString(folder.file("page.png")));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 413, 1); // A4 at 50 dpi
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 1000);
}

// Each person's name ends before its form begins, the longest too.
TEST_F(PrintingTest, ARecordPageSetsEachPersonBeforeItsForm)
{
    support::writeBytes(pdf, ui::Printing::recordPdf(anadir(), 1).toStdString());
    struct Word {
        double left, top, right;
        std::string text;
    };
    std::vector<Word> words;
    const std::string boxes = run("pdftotext -enc UTF-8 -bbox '" + pdf + "' -");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    for (std::sregex_iterator m(boxes.begin(), boxes.end(), word), end; m != end; ++m)
        words.push_back({std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), (*m)[4]});
    // Each name as often as the tenses name a form by it (the imperative's
    // usted and ustedes once).
    std::map<std::string, int> named;
    for (int tense = 0; tense < vocabulary::TenseCount; ++tense)
        for (int person = 0; person < vocabulary::PersonCount; ++person)
            ++named[utf8(vocabulary::personName(tense, person))];
    for (const auto& [person, times] : named) {
        int found = 0;
        for (const Word& name : words) {
            if (name.text != person)
                continue;
            ++found;
            const Word* next = nullptr;
            for (const Word& w : words)
                if (std::abs(w.top - name.top) < 1 && w.left > name.left && (!next || w.left < next->left))
                    next = &w;
            // The imperative has no yo: nothing follows it.
            if (next) {
                EXPECT_LT(name.right, next->left) << name.text << " runs into " << next->text;
            }
        }
        EXPECT_EQ(found, times) << person;
    }
}

// Each person's name stands on its form's line, the form next to it: the
// persons from the one list, in every tense, the imperative's yo beside
// its empty field, as the card lays the tense out.
TEST_F(PrintingTest, ARecordPageSetsEachFormBesideItsPerson)
{
    const VerbRecord record = anadir();
    support::writeBytes(pdf, ui::Printing::recordPdf(record, 1).toStdString());
    struct Word {
        double left, top;
        std::string text;
    };
    std::vector<Word> words;
    const std::string boxes = run("pdftotext -enc UTF-8 -bbox '" + pdf + "' -");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
    for (std::sregex_iterator m(boxes.begin(), boxes.end(), word), end; m != end; ++m)
        words.push_back({std::stod((*m)[1]), std::stod((*m)[2]), (*m)[3]});
    // Reading order: top to bottom, left to right; the tenses stand two to
    // a row, so a person's names come in the tenses' order.
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return std::abs(a.top - b.top) >= 1 ? a.top < b.top : a.left < b.left;
    });
    // The tenses that name a person's form alike (all but the imperative's
    // usted and ustedes), in their order.
    std::map<std::pair<int, std::string>, std::vector<int>> tensesOf;
    for (int tense = 0; tense < vocabulary::TenseCount; ++tense)
        for (int person = 0; person < vocabulary::PersonCount; ++person)
            tensesOf[{person, utf8(vocabulary::personName(tense, person))}].push_back(tense);
    for (const auto& [key, tenses] : tensesOf) {
        const auto& [person, name] = key;
        std::size_t k = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i].text != name)
                continue;
            ASSERT_LT(k, tenses.size()) << name;
            const int tense = tenses[k];
            const std::string form = utf8(verbdata::withoutFilling(record.fieldView(vocabulary::fieldOf(tense, person))));
            const bool next = i + 1 < words.size() && std::abs(words[i + 1].top - words[i].top) < 1;
            // The form, or where it is empty another tense's person or nothing.
            const std::string beside = next ? words[i + 1].text : std::string();
            if (form.empty()) {
                EXPECT_TRUE(beside.empty() || beside == name) << name << " in tense " << tense << ": " << beside;
            } else {
                EXPECT_EQ(beside, form) << name << " in tense " << tense;
            }
            ++k;
        }
        EXPECT_EQ(k, tenses.size()) << name;
    }
}

TEST_F(PrintingTest, TheListRunsOverNumberedPages)
{
    std::vector<VerbRecord> records(150, anadir());
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].setField(0, u"verbo" + std::u16string(1, u'A' + static_cast<char16_t>(i % 26)) + u"ñ");
    records[149].setField(0, u"último");
    support::writeBytes(pdf, ui::Printing::listPdf(records).toStdString());
    const int count = pages();
    ASSERT_GE(count, 2);
    const std::string text = textOf();
    // "1 / 3" on the page; pdftotext reads it without the spaces.
    EXPECT_NE(text.find("1/" + std::to_string(count)), std::string::npos);
    EXPECT_NE(text.find(std::to_string(count) + "/" + std::to_string(count)), std::string::npos);
    EXPECT_NE(text.find("último"), std::string::npos);
    EXPECT_NE(text.find("150"), std::string::npos);
    EXPECT_NE(text.find("追加項目 2"), std::string::npos);
    EXPECT_NE(text.find("付け加える"), std::string::npos);
    EXPECT_NE(text.find("añadiendo"), std::string::npos);

    // An empty table still gives one page with the heading.
    support::writeBytes(pdf, ui::Printing::listPdf({}).toStdString());
    EXPECT_EQ(pages(), 1);
    EXPECT_NE(textOf().find("不定法"), std::string::npos);
}
