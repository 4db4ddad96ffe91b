// What one drill asks, on a table made by genfile: each question, then how
// many verbs, tenses and persons the drill asked and how often a verb came
// twice in a row. A fresh study database in a temporary folder, so every
// item is new and the day's allowance of new items applies as on a first
// drill. genfile's verbs repeat, so records and infinitives are counted
// apart.
//
//   bench_drillmix TABLE [QUESTIONS [SEED]]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <unistd.h>

#include "editing/ModRecord.h"
#include "services/DrillSource.h"
#include "study/Drill.h"
#include "study/StudyDatabase.h"
#include "study/Time.h"
#include "vocabulary/Names.h"

namespace {

std::string utf8(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_drillmix TABLE [QUESTIONS [SEED]]\n");
        return 2;
    }
    const int questions = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;

    char folder[] = "/tmp/tavorin-drillmix-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    int status = 0;
    {
        editing::ModRecord rec;
        rec.OpenDataFileToRead(argv[1]);
        services::DrillSource source(rec);
        study::StudyDatabase db(std::string(folder) + "/" + study::StudyDatabase::FileName);

        const std::int64_t now = std::time(nullptr);
        study::DrillChoice choice;
        choice.questions = questions;
        choice.startOfToday = now - now % study::Day;
        choice.seed = seed;
        study::Drill drill(&db, source.verbs(), choice, [&](const study::Item& item) { return source.form(item); },
            source.classifier());

        std::set<int> verbs, tenses, persons;
        std::set<std::u16string> infinitives;
        int repeats = 0;
        std::u16string last;
        while (const std::optional<study::Question> q = drill.next(now)) {
            const study::Item& item = q->item;
            std::printf("%3d  %5d %-16s %-22s %s\n", drill.asked(), item.record, utf8(source.infinitive(item.record)).c_str(),
                utf8(vocabulary::tenseName(item.tense)).c_str(),
                utf8(vocabulary::PersonNames[static_cast<std::size_t>(item.person)]).c_str());
            const std::u16string infinitive = source.infinitive(item.record);
            repeats += infinitive == last;
            last = infinitive;
            verbs.insert(item.record);
            infinitives.insert(infinitive);
            tenses.insert(item.tense);
            persons.insert(item.person);
            drill.answer(q->form, now);
        }
        std::printf("%d questions: %zu records (%zu infinitives), %zu tenses, %zu persons; the same verb twice in a row %d times\n",
            drill.asked(), verbs.size(), infinitives.size(), tenses.size(), persons.size(), repeats);
        rec.CloseDataFile();
    }
    std::filesystem::remove_all(folder);
    return status;
}
