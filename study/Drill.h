#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "DrillChoice.h"
#include "Item.h"
#include "Outcome.h"
#include "StudyDatabase.h"
#include "StudyError.h"

namespace study {

// A verb the drill may ask: its record number and which of its 48 forms
// are filled (bit k: VerbRecord::Forms(k) is not blank). An empty form is
// never asked.
struct DrillVerb {
    int record = 0;
    std::uint64_t filled = 0;
};

struct Question {
    Item item;
    std::u16string form; // the table's form: the right answer
    bool due = false;    // a review rather than a new item
};

struct AnswerResult {
    Outcome outcome = Outcome::Wrong;
    bool countedRight = false;
    std::u16string form;
    // Set on the answer whose recording failed; from then on the drill
    // records nothing, and this is the message to show once.
    std::optional<StudyError> recordingFailed;
};

struct Tally {
    int right = 0;
    int accentOnly = 0;
    int wrong = 0;
    int total() const { return right + accentOnly + wrong; }
};

struct DrillSummary {
    std::array<Tally, Item::Tenses> tenses{};
    Tally total() const;
};

// One drill: picks the questions, judges and records the answers, and
// counts them by tense. The windows only show what it gives.
//
// Questions: due items first, oldest due first, then new items (without a
// schedule) in record order or shuffled; never the same item twice in one
// drill; only verbs of the choice, chosen tenses and persons, filled forms.
// With no database (it could not be opened, or failed), new items only,
// and nothing is recorded.
class Drill {
public:
    // The table's current form of an item.
    using FormSource = std::function<std::u16string(const Item&)>;

    // `database` may be null; a failure reading it is kept in
    // recordingError() and the drill goes on without it. `verbs` in any order.
    Drill(StudyDatabase* database, std::vector<DrillVerb> verbs, const DrillChoice& choice, FormSource formOf);

    // The next question at `now`, or none when the drill has asked its
    // count or has nothing left to ask. A question left unanswered counts
    // as asked and is not recorded. A due item whose form differs from the
    // one it was scheduled for has its schedule dropped here (it comes
    // again with the new items).
    std::optional<Question> next(std::int64_t now);

    // Judges the answer to the last question, records it, and counts it.
    AnswerResult answer(std::u16string_view typed, std::int64_t now);

    bool recording() const { return database_ != nullptr; }
    const std::optional<StudyError>& recordingError() const { return error_; }
    int asked() const { return asked_; }
    const DrillSummary& summary() const { return summary_; }

private:
    std::optional<Question> nextDue(std::int64_t now);
    std::optional<Question> nextNew();
    // Reads which forms of verbs_[first..last] have a schedule.
    void know(std::size_t first, std::size_t last);
    // Position of the record among verbs_, or -1.
    int indexOf(int record) const;
    bool askable(const Item& item) const;
    Question ask(const Item& item, std::u16string form, bool due);
    void lose(const StudyError& error);

    StudyDatabase* database_;
    std::vector<DrillVerb> verbs_; // those chosen, by record
    DrillChoice choice_;
    std::uint64_t forms_;
    FormSource formOf_;
    std::int64_t firstCode_ = 0;
    std::int64_t endCode_ = 0;

    std::vector<std::uint64_t> askedForms_;
    std::vector<std::uint64_t> scheduled_; // as far as known_
    std::vector<bool> known_;

    std::vector<DueItem> duePage_;
    std::size_t duePosition_ = 0;
    std::optional<DueItem> lastDue_;
    bool dueDone_ = false;

    std::size_t newPosition_ = 0;
    std::mt19937_64 random_;

    std::optional<Question> current_;
    int asked_ = 0;
    DrillSummary summary_;
    std::optional<StudyError> error_;
};

} // namespace study
