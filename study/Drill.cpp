#include "Drill.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace study {

namespace {

constexpr int DuePage = 64;

bool blank(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\0' || c == u'\u3000'; });
}

} // namespace

Tally DrillSummary::total() const
{
    Tally sum;
    for (const Tally& t : tenses) {
        sum.right += t.right;
        sum.accentOnly += t.accentOnly;
        sum.wrong += t.wrong;
    }
    return sum;
}

Drill::Drill(StudyDatabase* database, std::vector<DrillVerb> verbs, const DrillChoice& choice, FormSource formOf)
    : database_(database)
    , choice_(choice)
    , forms_(choice.forms())
    , formOf_(std::move(formOf))
    , random_(choice.seed)
{
    std::erase_if(verbs, [](const DrillVerb& v) { return v.record < 1 || v.record > Item::MaxRecord; });
    std::sort(verbs.begin(), verbs.end(), [](const DrillVerb& a, const DrillVerb& b) { return a.record < b.record; });
    verbs.erase(std::unique(verbs.begin(), verbs.end(),
                    [](const DrillVerb& a, const DrillVerb& b) { return a.record == b.record; }),
        verbs.end());
    if (choice.verbs == DrillChoice::Verbs::Range) {
        std::erase_if(verbs, [&](const DrillVerb& v) { return v.record < choice.firstRecord || v.record > choice.lastRecord; });
    } else if (choice.verbs == DrillChoice::Verbs::LastAdded) {
        // Records only grow, so the last added are the highest numbers.
        const std::size_t keep = static_cast<std::size_t>(std::max(choice.lastAdded, 0));
        if (verbs.size() > keep)
            verbs.erase(verbs.begin(), verbs.end() - static_cast<std::ptrdiff_t>(keep));
    }
    verbs_ = std::move(verbs);
    if (!verbs_.empty()) {
        firstCode_ = Item{verbs_.front().record, 0, 0}.code();
        endCode_ = Item{verbs_.back().record + 1, 0, 0}.code();
    }
    askedForms_.assign(verbs_.size(), 0);
    scheduled_.assign(verbs_.size(), 0);
    known_.assign(verbs_.size(), false);
}

std::optional<Question> Drill::next(std::int64_t now)
{
    current_.reset();
    if (asked_ >= choice_.questions || verbs_.empty())
        return std::nullopt;
    if (std::optional<Question> question = nextDue(now))
        return question;
    if (choice_.verbs == DrillChoice::Verbs::Due)
        return std::nullopt;
    return nextNew();
}

std::optional<Question> Drill::nextDue(std::int64_t now)
{
    if (!database_ || dueDone_)
        return std::nullopt;
    try {
        for (;;) {
            if (duePosition_ == duePage_.size()) {
                duePage_ = database_->dueItems(now, DuePage, lastDue_, firstCode_, endCode_);
                duePosition_ = 0;
                if (duePage_.empty()) {
                    dueDone_ = true;
                    return std::nullopt;
                }
            }
            const DueItem due = duePage_[duePosition_++];
            lastDue_ = due;
            if (!askable(due.item))
                continue;
            std::u16string form = formOf_(due.item);
            if (blank(form))
                continue;
            // Edited on the card since: a new item now, for the next tier.
            if (database_->syncAnswer(due.item, form)) {
                scheduled_[static_cast<std::size_t>(indexOf(due.item.record))] &= ~(std::uint64_t(1) << due.item.form());
                continue;
            }
            return ask(due.item, std::move(form), true);
        }
    } catch (const StudyError& error) {
        lose(error);
        return std::nullopt;
    }
}

void Drill::know(std::size_t first, std::size_t last)
{
    if (database_) {
        try {
            // Both in record order: one pass.
            const std::vector<ScheduledForms> verbs
                = database_->scheduledForms(verbs_[first].record, verbs_[last].record);
            std::size_t v = first;
            for (const ScheduledForms& verb : verbs) {
                while (v <= last && verbs_[v].record < verb.record)
                    ++v;
                if (v > last)
                    break;
                if (verbs_[v].record == verb.record)
                    scheduled_[v] = verb.forms;
            }
        } catch (const StudyError& error) {
            lose(error); // from now on every item counts as new
        }
    }
    std::fill(known_.begin() + static_cast<std::ptrdiff_t>(first), known_.begin() + static_cast<std::ptrdiff_t>(last) + 1, true);
}

std::optional<Question> Drill::nextNew()
{
    // Which items of a verb have a schedule is read only as the search
    // reaches the verb: in record order a page of verbs at a time, shuffled
    // one verb at a time for the verb drawn. A draw that lands on a
    // scheduled item is drawn again (still uniform over the new items);
    // after many such draws, all verbs are read at once.
    constexpr std::size_t Page = 256;
    constexpr int DrawsBeforeReadingAll = 64;
    auto candidates = [&](std::size_t v) {
        return verbs_[v].filled & forms_ & ~askedForms_[v] & ~(known_[v] ? scheduled_[v] : 0);
    };
    int draws = 0;
    for (;;) {
        std::size_t v = 0;
        int form = 0;
        if (!choice_.shuffleNew) {
            for (; newPosition_ < verbs_.size(); ++newPosition_) {
                if (!known_[newPosition_])
                    know(newPosition_, std::min(newPosition_ + Page, verbs_.size()) - 1);
                if (candidates(newPosition_) != 0)
                    break;
            }
            if (newPosition_ == verbs_.size())
                return std::nullopt;
            v = newPosition_;
            form = std::countr_zero(candidates(v));
        } else {
            std::uint64_t total = 0;
            for (std::size_t i = 0; i < verbs_.size(); ++i)
                total += static_cast<std::uint64_t>(std::popcount(candidates(i)));
            if (total == 0)
                return std::nullopt;
            std::uint64_t pick = random_() % total;
            for (;; ++v) {
                const std::uint64_t count = static_cast<std::uint64_t>(std::popcount(candidates(v)));
                if (pick < count)
                    break;
                pick -= count;
            }
            std::uint64_t mask = candidates(v);
            for (; pick > 0; --pick)
                mask &= mask - 1;
            form = std::countr_zero(mask);
            if (!known_[v]) {
                know(v, v);
                if (scheduled_[v] & (std::uint64_t(1) << form)) {
                    if (++draws == DrawsBeforeReadingAll)
                        know(0, verbs_.size() - 1);
                    continue;
                }
            }
        }
        const Item item = Item::ofForm(verbs_[v].record, form);
        std::u16string text = formOf_(item);
        if (blank(text)) { // the caller's mask was out of date
            askedForms_[v] |= std::uint64_t(1) << form;
            continue;
        }
        return ask(item, std::move(text), false);
    }
}

int Drill::indexOf(int record) const
{
    const auto found = std::lower_bound(
        verbs_.begin(), verbs_.end(), record, [](const DrillVerb& v, int r) { return v.record < r; });
    return found != verbs_.end() && found->record == record ? static_cast<int>(found - verbs_.begin()) : -1;
}

bool Drill::askable(const Item& item) const
{
    if (!item.valid())
        return false;
    const int v = indexOf(item.record);
    if (v < 0)
        return false;
    const std::uint64_t bit = std::uint64_t(1) << item.form();
    return (verbs_[static_cast<std::size_t>(v)].filled & forms_ & bit) && !(askedForms_[static_cast<std::size_t>(v)] & bit);
}

Question Drill::ask(const Item& item, std::u16string form, bool due)
{
    askedForms_[static_cast<std::size_t>(indexOf(item.record))] |= std::uint64_t(1) << item.form();
    ++asked_;
    current_ = Question{item, std::move(form), due};
    return *current_;
}

AnswerResult Drill::answer(std::u16string_view typed, std::int64_t now)
{
    if (!current_)
        throw std::logic_error("study: an answer with no question");
    const Question question = std::move(*current_);
    current_.reset();

    AnswerResult result;
    result.outcome = judgeAnswer(typed, question.form);
    result.countedRight = result.outcome == Outcome::Right
        || (result.outcome == Outcome::AccentOnly && choice_.accentCountsAsRight);
    result.form = question.form;
    Tally& tally = summary_.tenses[static_cast<std::size_t>(question.item.tense)];
    switch (result.outcome) {
    case Outcome::Right: ++tally.right; break;
    case Outcome::AccentOnly: ++tally.accentOnly; break;
    case Outcome::Wrong: ++tally.wrong; break;
    }
    if (database_) {
        try {
            database_->recordAnswer({question.item, question.form, typed, result.outcome,
                gradeOf(result.outcome, choice_.accentCountsAsRight), Mistake::None, now});
        } catch (const StudyError& error) {
            lose(error);
            result.recordingFailed = error;
        }
    }
    return result;
}

void Drill::lose(const StudyError& error)
{
    if (!error_)
        error_ = error;
    database_ = nullptr;
}

} // namespace study
