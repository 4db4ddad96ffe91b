#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editing/CardView.h"
#include "editing/ListView.h"
#include "editing/ModRecord.h"
#include "editing/RecordIndicator.h"
#include "editing/RecordSearch.h"
#include "editing/RecordSearchCache.h"
#include "verbdata/VerbFile.h"
#include "verbdata/VerbRecord.h"
#include "support/TempDir.h"

using editing::ModRecord;
using editing::RecordSearch;
using editing::RecordSearchCache;
using editing::RecordSearchHit;
using editing::RecordSearchHits;
using editing::RecordSearchOptions;
using editing::RecordSearchOverlay;
using editing::SearchDirection;
using verbdata::VerbFile;
using verbdata::VerbRecord;

namespace {

constexpr int Length = VerbRecord::FieldCount * VerbRecord::FieldWidth;

class Card : public editing::CardView {
public:
    std::array<std::u16string, VerbRecord::FieldCount> fields;
    void setFieldText(int index, const std::u16string& text) override { fields.at(index) = text; }
    std::u16string fieldText(int index) const override { return fields.at(index); }
};

class List : public editing::ListView {
public:
    void setCell(int, int, const std::u16string&) override {}
    void insertRow(const std::u16string&, int) override {}
    void removeLastRow(int) override {}
};

class Indicator : public editing::RecordIndicator {
public:
    void setLabel(const std::u16string&) override {}
    void setMaximum(int) override {}
    void setPosition(int) override {}
};

VerbRecord recordOf(std::u16string infinitive, std::u16string gloss)
{
    VerbRecord record;
    record.setField(0, infinitive);
    record.setField(4, gloss);
    return record;
}

// Twelve records, "hablar" and its forms in some, the card on record 1.
class CachedSearch : public ::testing::Test {
public:
    support::TempDir dir;
    const std::string path = dir.file("esp_verb.dat");
    ModRecord rec;
    Card card;
    List list;
    Indicator indicator;
    RecordSearchCache cache;

    void SetUp() override { reset(); }
    // The twelve records written afresh, the card back on record 1.
    void reset()
    {
        rec.CloseDataFile();
        card.fields = {};
        std::filesystem::remove(path);
        {
            VerbFile file;
            file.open(path, Length);
            for (int n = 1; n <= 12; ++n)
                file.write(n, n % 3 == 0 ? recordOf(u"hablar", u"話す") : recordOf(u"comer", u"hablado"));
        }
        open();
    }
    void open()
    {
        rec.attachCard(&card);
        rec.attachList(&list);
        rec.attachIndicator(&indicator);
        rec.OpenDataFile(path);
        rec.GoToRecord(1);
    }
    RecordSearchOverlay overlay() const
    {
        RecordSearchOverlay o;
        o.setRecord(rec.currentRecord(), card);
        return o;
    }
    const RecordSearchHits& cached(std::u16string_view query, RecordSearchOptions options = {})
    {
        return cache.hits(rec, query, options, overlay());
    }
    RecordSearchHits fresh(std::u16string_view query, RecordSearchOptions options = {})
    {
        return rec.FindRecords(RecordSearch(query, options), overlay());
    }
};

std::vector<RecordSearchHit> allHits(const RecordSearchHits& hits)
{
    std::vector<RecordSearchHit> all;
    hits.forEach([&](RecordSearchHit hit) { all.push_back(hit); });
    return all;
}

TEST_F(CachedSearch, MovesThroughTheHitsAsAFreshSearchDoesWithoutSearchingAgain)
{
    for (const SearchDirection direction : {SearchDirection::Forward, SearchDirection::Backward}) {
        std::optional<RecordSearchHit> kept;
        std::optional<RecordSearchHit> again;
        const int before = cache.searches();
        // Round the whole table and past its end.
        for (int step = 0; step < 30; ++step) {
            const RecordSearchHits& hits = cached(u"habl");
            const RecordSearchHits each = fresh(u"habl");
            kept = kept ? hits.next(*kept, direction) : hits.firstFrom(rec.currentRecord(), direction);
            again = again ? each.next(*again, direction) : each.firstFrom(rec.currentRecord(), direction);
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(kept, again) << "step " << step;
            EXPECT_EQ(hits.count(), each.count());
            EXPECT_EQ(hits.indexOf(*kept), each.indexOf(*again));
        }
        EXPECT_LE(cache.searches(), before + 1);
    }
    EXPECT_EQ(cache.searches(), 1);
}

TEST_F(CachedSearch, SearchesAgainWhenTheTextTheOptionsTheCardOrTheTableChange)
{
    struct Case {
        const char* name;
        // Changes what is searched, then gives the query and options to search with.
        std::function<void(CachedSearch&, std::u16string&, RecordSearchOptions&)> change;
    };
    const std::vector<Case> cases = {
        {"text", [](CachedSearch&, std::u16string& q, RecordSearchOptions&) { q = u"hablar"; }},
        {"accents", [](CachedSearch&, std::u16string&, RecordSearchOptions& o) { o.ignoreAccents = false; }},
        {"exact", [](CachedSearch&, std::u16string&, RecordSearchOptions& o) { o.exact = true; }},
        {"card typed", [](CachedSearch& t, std::u16string&, RecordSearchOptions&) { t.card.fields[7] = u"hablamos"; }},
        {"card moved",
         [](CachedSearch& t, std::u16string&, RecordSearchOptions&) {
             t.rec.GoToRecord(2);
         }},
        {"stored",
         [](CachedSearch& t, std::u16string&, RecordSearchOptions&) {
             t.rec.GoToRecord(2);
             t.card.fields[9] = u"hablaste";
             t.rec.StoreRecord();
             t.rec.GoToRecord(1);
         }},
        {"imported",
         [](CachedSearch& t, std::u16string&, RecordSearchOptions&) {
             const std::vector<VerbRecord> batch = {recordOf(u"hablarse", u"")};
             ASSERT_TRUE(t.rec.AppendRecords(batch));
         }},
        {"reopened",
         [](CachedSearch& t, std::u16string&, RecordSearchOptions&) {
             t.rec.CloseDataFile();
             {
                 VerbFile file;
                 file.open(t.path, Length);
                 file.write(5, recordOf(u"hablador", u""));
             }
             t.open();
         }},
        {"added", [](CachedSearch& t, std::u16string&, RecordSearchOptions&) { ASSERT_TRUE(t.rec.AddRecord()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordSearchCache kept;
        std::u16string query = u"habl";
        RecordSearchOptions options;
        const RecordSearchHits first = kept.hits(rec, query, options, overlay());
        EXPECT_EQ(kept.searches(), 1);
        kept.hits(rec, query, options, overlay());
        EXPECT_EQ(kept.searches(), 1);
        c.change(*this, query, options);
        const RecordSearchHits& after = kept.hits(rec, query, options, overlay());
        EXPECT_EQ(kept.searches(), 2);
        EXPECT_EQ(allHits(after), allHits(fresh(query, options)));
        reset();
    }
}

TEST_F(CachedSearch, AStoredRecordThatNowMatchesIsFound)
{
    const RecordSearchHit none{2, 9};
    EXPECT_FALSE(cached(u"habl").contains(none));
    rec.GoToRecord(2);
    card.fields[9] = u"hablaste";
    rec.StoreRecord();
    rec.GoToRecord(1);
    const RecordSearchHits& hits = cached(u"habl");
    EXPECT_TRUE(hits.contains(none));
    // Record 2's gloss, "hablado", then the form stored.
    EXPECT_EQ(hits.next({2, 4}, SearchDirection::Forward), none);
}

} // namespace
