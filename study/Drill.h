#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DrillChoice.h"
#include "Item.h"
#include "Mistake.h"
#include "Outcome.h"
#include "StudyDatabase.h"
#include "StudyError.h"

namespace study {

// A verb the drill may ask: its record number, which of its 48 stored
// forms are filled (bit k: VerbRecord::Forms(k) is not blank), and which
// drill-only forms the rules make for it (bit Item::slot()). An empty form
// is never asked.
struct DrillVerb {
    int record = 0;
    std::uint64_t filled = 0;
    std::uint64_t drillOnly = 0;
};

struct Question {
    Item item;           // in AllPersons, the first of `items`
    std::u16string form; // the table's form: the right answer (in Recognize, the form shown)
    bool due = false;    // a review rather than a new item
    // AllPersons: the tense's persons asked, and their forms; otherwise
    // `item` and `form` alone.
    std::vector<Item> items;
    std::vector<std::u16string> forms;
};

struct AnswerResult {
    Outcome outcome = Outcome::Wrong;
    bool countedRight = false;
    std::u16string form;
    Mistake mistake = Mistake::None;
    // Set on the answer whose recording failed; from then on the drill
    // records nothing, and this is the message to show once.
    std::optional<StudyError> recordingFailed;
};

// A wrong or accent-only answer, for the list at the end of a drill.
struct MistakeEntry {
    Item item;
    std::u16string typed; // in Recognize, the form the learner's answer names (or the infinitive given, when not the verb's)
    std::u16string form;
    Mistake mistake = Mistake::Other;
    // Recognize: the tense and person the learner named.
    std::optional<Item> named;
};

struct Tally {
    int right = 0;
    int accentOnly = 0;
    int wrong = 0;
    int total() const { return right + accentOnly + wrong; }
};

struct DrillSummary {
    std::array<Tally, Item::AllTenses> tenses{};
    std::array<int, MistakeCount> mistakes{}; // by Mistake
    Tally total() const;
};

// One drill: plans the questions, judges and records the answers, and
// counts them by tense and by class of mistake. The windows only show what
// it gives.
//
// The plan, made on the first next(): due items first (the longest due of
// them), then new items (without a schedule) drawn at random, at most the
// day's allowance of new ones; Weak and Items ask their own items. The
// questions are shuffled by the choice's seed so that no verb comes twice
// in a row unless nothing else is left to put between. Never the same item
// twice in one drill; only verbs of the choice, chosen tenses and persons,
// filled forms. With no database (it could not be opened, or failed), new
// items only, no daily limit, and nothing is recorded.
class Drill {
public:
    // The most questions one drill asks, however many are due: the plan
    // stays quick to make, and another drill asks the rest.
    static constexpr int MaxQuestions = 1000;

    // The current form of an item: the table's, or the rules' for a
    // drill-only one.
    using FormSource = std::function<std::u16string(const Item&)>;
    // What kind of mistake a wrong or accent-only answer is.
    using Classifier = std::function<Mistake(const Item&, std::u16string_view typed, std::u16string_view form)>;

    // `database` may be null; a failure reading it is kept in
    // recordingError() and the drill goes on without it. `verbs` in any
    // order. Without `classify`, an accent-only answer is AccentOnly and
    // every wrong one Other.
    Drill(StudyDatabase* database, std::vector<DrillVerb> verbs, const DrillChoice& choice, FormSource formOf,
        Classifier classify = {});

    // The verbs' infinitives, which Recognize judges the verb by.
    void setInfinitives(std::function<std::u16string(int record)> infinitiveOf);

    // The next question at `now`, or none when the drill has asked its
    // plan. A question left unanswered counts as asked and is not
    // recorded. A due item whose form differs from the one it was
    // scheduled for has its schedule dropped here and is asked as a new
    // item; one whose form is blank now is left out (planned() drops by
    // one).
    std::optional<Question> next(std::int64_t now);

    // Judges the answer to the last question, records it, and counts it.
    // Write, Recognize or AllPersons alike: Write judges `typed` against
    // the question's form; the others call for their own below.
    AnswerResult answer(std::u16string_view typed, std::int64_t now);
    // AllPersons: one answer per item of the question, in its order; each
    // is judged and recorded as its own item. Missing answers count wrong.
    std::vector<AnswerResult> answerAll(std::span<const std::u16string> typed, std::int64_t now);
    // Recognize: right when `infinitive` is the verb's and its form in
    // `tense` and `person` is the one shown (so either person of a form
    // two persons share). Accent-only in the infinitive is AccentOnly.
    AnswerResult recognize(std::u16string_view infinitive, int tense, int person, std::int64_t now);

    bool recording() const { return database_ != nullptr; }
    const std::optional<StudyError>& recordingError() const { return error_; }
    // Questions asked so far, and in the whole drill (known from the first
    // next() on).
    int asked() const { return asked_; }
    int planned() const { return planned_; }
    // True when the day's allowance of new items left the drill shorter
    // than its question count.
    bool newItemsCapped() const { return capped_; }
    const DrillSummary& summary() const { return summary_; }
    const std::vector<MistakeEntry>& mistakes() const { return mistakes_; }

private:
    // One planned question: one item, or in AllPersons one tense's persons.
    struct Pick {
        std::vector<Item> items;
        bool due = false;
    };
    // What the drill knows of one verb, the table's half and the
    // drill-only half (index 0 and 1).
    struct Verb {
        int record = 0;
        std::array<std::uint64_t, 2> has{};       // filled, or made by the rules
        std::array<std::uint64_t, 2> taken{};     // planned in this drill
        std::array<std::uint64_t, 2> scheduled{}; // as far as known
        std::array<bool, 2> known{};
    };

    void plan(std::int64_t now);
    // Lessens `allowance` by the new items it brings along (AllPersons).
    std::vector<Pick> planDue(std::int64_t now, int questions, int& allowance);
    std::vector<Pick> planWeak(int questions);
    std::vector<Pick> planItems();
    std::vector<Pick> planNew(int questions, int allowance);
    // Items due in one row range that the drill may ask, oldest first, up
    // to `limit` of them.
    std::vector<DueItem> readDue(std::int64_t now, std::int64_t firstCode, std::int64_t endCode, std::size_t limit);
    // Reads which forms of verbs_[first..last] have a schedule, in one half.
    void know(std::size_t first, std::size_t last, int half);
    void knowAll();
    // Groups items into questions: one each, or by tense in AllPersons.
    std::vector<Pick> group(const std::vector<Item>& items, bool due) const;
    // The tense's items the drill may ask of a verb, for AllPersons.
    std::vector<Item> personsOf(std::size_t v, int tense) const;
    // The order of the questions: `first` then `second`, each shuffled,
    // the same verb next to itself as rarely as can be.
    std::vector<Pick> arrange(std::vector<Pick> first, std::vector<Pick> second);
    std::vector<Pick> arrangeFrom(std::vector<Pick> picks, int previous, std::mt19937_64& random) const;

    // Position of the record among verbs_, or -1.
    int indexOf(int record) const;
    bool available(const Item& item) const;
    bool chosen(const Item& item) const;
    void take(const Item& item);
    bool isScheduled(const Item& item) const;
    AnswerResult settle(const Item& item, const std::u16string& form, std::u16string_view typed, Outcome outcome,
        Mistake mistake, std::int64_t now, std::optional<Item> named = std::nullopt);
    Mistake classify(const Item& item, std::u16string_view typed, const std::u16string& form, Outcome outcome) const;
    void lose(const StudyError& error);

    StudyDatabase* database_;
    std::vector<Verb> verbs_; // those chosen, by record
    DrillChoice choice_;
    std::array<std::uint64_t, 2> forms_;
    FormSource formOf_;
    Classifier classify_;
    std::function<std::u16string(int)> infinitiveOf_;

    bool planMade_ = false;
    std::vector<Pick> plan_;
    std::size_t position_ = 0;
    int planned_ = 0;
    bool capped_ = false;
    std::mt19937_64 random_;

    std::optional<Question> current_;
    int asked_ = 0;
    DrillSummary summary_;
    std::vector<MistakeEntry> mistakes_;
    std::optional<StudyError> error_;
};

} // namespace study
