#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editing/ModRecord.h"
#include "study/Drill.h"
#include "study/Item.h"
#include "verbdata/VerbRecord.h"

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
    // bytes in one pass, told blank or not without decoding them.
    std::vector<study::DrillVerb> verbs();
    // Those of them that follow one of the patterns (VerbPattern::key):
    // only the infinitive is decoded, and a verb's patterns are worked out
    // once while its infinitive stays. Keys not known match nothing.
    std::vector<study::DrillVerb> verbs(const std::vector<std::string>& patternKeys);
    // The table's form for the item: the right answer.
    std::u16string form(const study::Item& item);
    std::u16string infinitive(int record);
    // The rules' form where it differs from the table's, or nothing.
    std::u16string ruleDiffers(const study::Item& item);
    // The next question reads its record afresh: the file may have been
    // stored to since.
    void forget() { recordNumber_ = 0; }

private:
    const verbdata::VerbRecord& record(int n);
    // Every record with a form, as the file holds it: its number, its
    // filled forms and its bytes.
    void scan(const std::function<void(int record, std::uint64_t filled, const char* bytes)>& take);

    struct Patterns {
        std::u16string infinitive;
        std::uint64_t bits = 0;
    };
    std::unordered_map<int, Patterns> patterns_;

    editing::ModRecord& rec_;
    // The last record read, so one question reads its record once.
    int recordNumber_ = 0;
    verbdata::VerbRecord record_;
};

} // namespace services
