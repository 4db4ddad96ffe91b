#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "editing/ModRecord.h"
#include "study/Drill.h"
#include "study/Item.h"
#include "verbdata/VerbRecord.h"

namespace conjugation {
struct Explanation;
}

namespace services {

// What a drill takes from the table: the verbs with the forms they have,
// each question's form and infinitive, and where the rules' form differs
// from the stored one. Reads the records as the file holds them
// (ModRecord::ReadStoredRecord), so a card being edited loses nothing; the
// table is never written.
class DrillSource {
public:
    explicit DrillSource(editing::ModRecord& rec) : rec_(rec) {}

    // Every stored verb with the forms it has; a blank form (nothing but
    // spaces, U+0000 and full-width spaces) is never asked. The file's
    // bytes in one pass, told blank or not without decoding them. The
    // drill-only forms are those the rules make for the infinitive: all of
    // them for a verb, none for a text that is no infinitive.
    std::vector<study::DrillVerb> verbs();
    // Those of them that follow one of the patterns (VerbPattern::key).
    // Keys not known match nothing.
    std::vector<study::DrillVerb> verbs(const std::vector<std::string>& patternKeys);
    // The item's form, the right answer: the table's for a stored tense,
    // the rules' for a drill-only one.
    std::u16string form(const study::Item& item);
    std::u16string infinitive(int record);
    // The rules' form where it differs from the table's, or nothing (and
    // nothing for a drill-only item: the rules made it).
    std::u16string ruleDiffers(const study::Item& item);
    // Why the rules' form of the item is what it is (reasonOf, one line):
    // the right answer's reason for a drill-only item or a stored one the
    // rules agree with, the rules' own form's where ruleDiffers gives one.
    // Nothing for a text that is no verb. Explained once per infinitive.
    std::u16string reason(const study::Item& item);
    // What kind of mistake a wrong answer is, from the item's record as
    // the file holds it (classifyMistake); the source must outlive it.
    study::Drill::Classifier classifier();
    // The next question reads its record afresh: the file may have been
    // stored to since.
    void forget()
    {
        recordNumber_ = 0;
        drillOnlyRecord_ = 0;
    }

private:
    const verbdata::VerbRecord& record(int n);
    // Every record with a form, as the file holds it: its number, its
    // filled forms and its bytes.
    void scan(const std::function<void(int record, std::uint64_t filled, const char* bytes)>& take);

    // What the rules say of a record's infinitive, kept while its bytes
    // stay: whether it is a verb (asked of every record at each start) and
    // its patterns (asked for a drill of patterns).
    struct Known {
        std::array<char, 20> bytes{};
        bool read = false;
        bool verb = false;
        bool patternsRead = false;
        std::uint64_t patterns = 0;
    };
    Known& known(int record, const char* bytes);
    // The infinitive the bytes read as, decoded into `text`.
    static std::u16string_view infinitiveOf(const Known& k, std::array<char16_t, 20>& text);
    std::vector<Known> known_;

    editing::ModRecord& rec_;
    // The last record read, so one question reads its record once.
    int recordNumber_ = 0;
    verbdata::VerbRecord record_;
    // The drill-only forms of one record, as the rules make them.
    int drillOnlyRecord_ = 0;
    std::array<std::u16string, study::Item::DrillOnlyTenses * study::Item::Persons> drillOnly_;
    // The rules' explanation of the last infinitive explained: a drill
    // asks one verb's forms in a row, and its mistakes' list again.
    std::u16string explained_;
    std::shared_ptr<const conjugation::Explanation> explanation_;
};

} // namespace services
