/*
 * Runs one drill: the constructor narrows the verbs, the first next() plans the questions, later
 * calls hand them out, and an answer method judges the current one and records the result. Sets of
 * forms are 64-bit masks held in pairs, index 0 for stored forms and 1 for drill-only ones. The
 * `taken` masks keep a form from being planned twice, and `known` tells whether `scheduled` has
 * been read yet. Each answer uses up the current question, so it needs a next() before it. After
 * the first StudyError caught here the drill goes on without its database.
 */
#include "Drill.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <map>
#include <stdexcept>

namespace study {

namespace {

// An empty text is blank too, since all_of holds for an empty range.
bool blank(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\0' || c == u'\u3000'; });
}

// The index into the paired masks (has, taken, known, scheduled, forms_). A slot is counted within
// its half, so bit() means nothing without this index.
int half(const Item& item) { return item.stored() ? 0 : 1; }
std::uint64_t bit(const Item& item) { return std::uint64_t(1) << item.slot(); }

// Draws one of `count` with the drill's generator; the same on every
// platform, unlike the standard distributions.
std::size_t draw(std::mt19937_64& random, std::size_t count) { return static_cast<std::size_t>(random() % count); }

// Records start at 1, so -1 equals no verb and also serves as "no previous question" in
// arrangeFrom.
int verbOf(const std::vector<Item>& items) { return items.empty() ? -1 : items.front().record; }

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

// Leaves verbs_ sorted by record with no record twice. indexOf searches it by halves, know walks
// it beside the database rows, and the planners take its front and back as the bounds of their
// queries. The generator is seeded from the choice, so the same seed with the same verbs and
// schedule gives the same plan.
Drill::Drill(StudyDatabase* database, std::vector<DrillVerb> verbs, const DrillChoice& choice, FormSource formOf,
    Classifier classify)
    : database_(database)
    , choice_(choice)
    , forms_{choice.forms(), choice.drillOnlyForms()}
    , formOf_(std::move(formOf))
    , classify_(std::move(classify))
    , random_(choice.seed)
{
    std::erase_if(verbs, [](const DrillVerb& v) { return v.record < 1 || v.record > Item::MaxRecord; });
    const auto byRecord = [](const DrillVerb& a, const DrillVerb& b) { return a.record < b.record; };
    if (!std::is_sorted(verbs.begin(), verbs.end(), byRecord)) // the table gives them in order
        std::sort(verbs.begin(), verbs.end(), byRecord);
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
    verbs_.reserve(verbs.size());
    for (const DrillVerb& v : verbs) {
        Verb verb;
        verb.record = v.record;
        // Bits from FormsPerVerb upward are cut off, because planNew counts the set bits and turns
        // a bit's position straight into a form number.
        verb.has = {v.filled & ((std::uint64_t(1) << Item::FormsPerVerb) - 1), v.drillOnly & ((std::uint64_t(1) << Item::FormsPerVerb) - 1)};
        verbs_.push_back(verb);
    }
}

void Drill::setInfinitives(std::function<std::u16string(int record)> infinitiveOf)
{
    infinitiveOf_ = std::move(infinitiveOf);
}

// The plan is made once, with the time of the first call; later calls only move position_ on. A
// question still unanswered is dropped here without being tallied or recorded.
std::optional<Question> Drill::next(std::int64_t now)
{
    current_.reset();
    if (!planMade_)
        plan(now);
    while (position_ < plan_.size()) {
        const Pick& pick = plan_[position_++];
        Question question;
        question.due = pick.due;
        for (const Item& item : pick.items) {
            std::u16string form = formOf_(item);
            if (blank(form)) // emptied on the card since the drill began
                continue;
            // A review edited on the card since its schedule began is new
            // again: asked now, as a new item.
            if (pick.due && database_) {
                // A failure here does not cost the question: lose() clears database_, so the
                // remaining items skip the check and are still asked. In a question of several
                // persons `due` stays true even if one of them turned out to be new.
                try {
                    if (database_->syncAnswer(item, form) && pick.items.size() == 1)
                        question.due = false;
                } catch (const StudyError& error) {
                    lose(error);
                }
            }
            question.items.push_back(item);
            question.forms.push_back(std::move(form));
        }
        // The planned count goes down with a dropped question, so planned_ remains the number
        // already asked plus those still in the plan.
        if (question.items.empty()) {
            --planned_;
            continue;
        }
        question.item = question.items.front();
        question.form = question.forms.front();
        ++asked_;
        current_ = question;
        return question;
    }
    return std::nullopt;
}

// Due questions are planned first and new ones fill what is left: with 20 wanted and 12 due,
// planNew is asked for 8. The order matters, since planDue marks its forms as taken and may use up
// part of the allowance that planNew then receives. Listed items are not cut to the number of
// questions.
void Drill::plan(std::int64_t now)
{
    planMade_ = true;
    const int questions = std::clamp(choice_.questions, 0, MaxQuestions);
    std::vector<Pick> first;
    std::vector<Pick> second;
    switch (choice_.verbs) {
    case DrillChoice::Verbs::Items: first = planItems(); break;
    case DrillChoice::Verbs::Weak: first = planWeak(questions); break;
    default:
        // Nothing is scheduled without a database: no day's allowance.
        int allowance = INT_MAX;
        // With 10 new items a day and 7 already begun since startOfToday, 3 remain; with 12 begun
        // the result is 0, not -2. If the read fails, the allowance stays unlimited, as in a drill
        // without a database.
        if (database_ && choice_.verbs != DrillChoice::Verbs::Due) {
            try {
                allowance = std::max(choice_.newPerDay - database_->newItemsSince(choice_.startOfToday), 0);
            } catch (const StudyError& error) {
                lose(error);
            }
        }
        if (database_)
            first = planDue(now, questions, allowance);
        if (choice_.verbs != DrillChoice::Verbs::Due)
            second = planNew(questions - static_cast<int>(first.size()), allowance);
        break;
    }
    plan_ = arrange(std::move(first), std::move(second));
    planned_ = static_cast<int>(plan_.size());
}

// Tests available() and not chosen(), so a listed item is asked even when the choice's forms leave
// it out. The taken bit drops an item listed twice. indexOf cannot give -1 here, because
// available() has already found the record.
std::vector<Drill::Pick> Drill::planItems()
{
    std::vector<Item> items;
    for (const Item& item : choice_.items) {
        if (!available(item) || (verbs_[static_cast<std::size_t>(indexOf(item.record))].taken[static_cast<std::size_t>(half(item))] & bit(item)))
            continue;
        take(item);
        items.push_back(item);
    }
    return group(items, false);
}

std::vector<Drill::Pick> Drill::planWeak(int questions)
{
    if (!database_ || questions <= 0 || verbs_.empty())
        return {};
    const bool allPersons = choice_.mode == DrillChoice::Mode::AllPersons;
    // Some to spare for those the choice leaves out.
    const int limit = questions * (allPersons ? Item::Persons : 1) * 4;
    std::vector<Item> weak;
    try {
        for (int h = 0; h < 2; ++h) {
            if (forms_[static_cast<std::size_t>(h)] == 0)
                continue;
            // Drill-only forms are numbered as if they belonged to a record DrillOnlyRow higher,
            // so each half is one unbroken range of codes. For records 5 to 9 the bounds are 5 and
            // 10 times FormsPerVerb, plus the offset. Records inside the range that are not in
            // this drill are sorted out by chosen().
            const std::int64_t rowOffset = h == 0 ? 0 : Item::DrillOnlyRow;
            const std::vector<Item> some = database_->weakItems(choice_.weakKind, choice_.weakSince, limit,
                (verbs_.front().record + rowOffset) * Item::FormsPerVerb,
                (verbs_.back().record + 1 + rowOffset) * Item::FormsPerVerb);
            weak.insert(weak.end(), some.begin(), some.end());
        }
    } catch (const StudyError& error) {
        lose(error);
    }
    std::vector<Pick> picks;
    std::vector<Item> items;
    // chosen() also refuses taken forms. When all persons are asked, a second weak person of a
    // tense already picked is therefore skipped and makes no question of its own.
    for (const Item& item : weak) {
        if (!chosen(item))
            continue;
        if (!allPersons) {
            take(item);
            picks.push_back({{item}, true});
        } else {
            // The weak item's tense with its other chosen persons.
            items = personsOf(static_cast<std::size_t>(indexOf(item.record)), item.tense);
            for (const Item& i : items)
                take(i);
            picks.push_back({items, true});
        }
        if (static_cast<int>(picks.size()) == questions)
            break;
    }
    return picks;
}

// Reads both halves up to the limit, merges them by due time and keeps the earliest. `allowance`
// is lowered by the new persons that are asked along with due ones.
std::vector<Drill::Pick> Drill::planDue(std::int64_t now, int questions, int& allowance)
{
    if (questions <= 0 || verbs_.empty())
        return {};
    const bool allPersons = choice_.mode == DrillChoice::Mode::AllPersons;
    // Enough items for that many questions, however they fall into tenses.
    const std::size_t limit = static_cast<std::size_t>(questions) * (allPersons ? Item::Persons : 1);
    const int firstRecord = verbs_.front().record;
    const int lastRecord = verbs_.back().record;
    std::vector<DueItem> due;
    for (int h = 0; h < 2; ++h) {
        if (forms_[static_cast<std::size_t>(h)] == 0)
            continue;
        const std::int64_t rowOffset = h == 0 ? 0 : Item::DrillOnlyRow;
        const std::vector<DueItem> some = readDue(now, (firstRecord + rowOffset) * Item::FormsPerVerb,
            (lastRecord + 1 + rowOffset) * Item::FormsPerVerb, limit);
        due.insert(due.end(), some.begin(), some.end());
    }
    // The halves were read separately, so they have to be sorted together before the cut, or
    // stored forms would push out drill-only ones due earlier. Equal times are ordered by item
    // code, which keeps the plan repeatable.
    std::stable_sort(due.begin(), due.end(), [](const DueItem& a, const DueItem& b) {
        return a.due != b.due ? a.due < b.due : a.item.code() < b.item.code();
    });
    if (due.size() > limit)
        due.resize(limit);

    std::vector<Pick> picks;
    if (!allPersons) {
        for (const DueItem& d : due) {
            if (static_cast<int>(picks.size()) == questions)
                break;
            take(d.item);
            picks.push_back({{d.item}, true});
        }
        return picks;
    }
    // One question per tense of a verb, the longest due first; it asks
    // the tense's other chosen persons too (the new ones among them while
    // the day's allowance lasts), but in a drill of due items only.
    std::vector<std::pair<int, int>> tenses;
    std::map<std::pair<int, int>, std::vector<Item>> dueOf;
    // Once there are enough tenses, an item of a further tense is passed over, but later items of
    // a tense already listed still join it. The loop therefore goes on to the end.
    for (const DueItem& d : due) {
        const std::pair<int, int> key{d.item.record, d.item.tense};
        if (!dueOf.count(key)) {
            if (static_cast<int>(tenses.size()) == questions)
                continue;
            tenses.push_back(key);
        }
        dueOf[key].push_back(d.item);
    }
    for (const auto& key : tenses) {
        std::vector<Item> items = dueOf[key];
        if (choice_.verbs != DrillChoice::Verbs::Due) {
            const std::size_t v = static_cast<std::size_t>(indexOf(key.first));
            const int h = key.second < Item::Tenses ? 0 : 1;
            // isScheduled() looks only at the `scheduled` mask and does not check `known`. Without
            // this read, every person would count as new and be charged to the allowance.
            if (!verbs_[v].known[static_cast<std::size_t>(h)])
                know(v, v, h);
            items = personsOf(v, key.second);
            // New persons come in together or not at all. With an allowance of 2, a tense with two
            // new persons takes both and leaves 0; one with three new persons asks only its
            // scheduled ones and leaves the 2 untouched.
            const int fresh = static_cast<int>(
                std::count_if(items.begin(), items.end(), [&](const Item& i) { return !isScheduled(i); }));
            if (fresh <= allowance)
                allowance -= fresh;
            else
                std::erase_if(items, [&](const Item& i) { return !isScheduled(i); });
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.person < b.person; });
        for (const Item& item : items)
            take(item);
        picks.push_back({std::move(items), true});
    }
    return picks;
}

// Reads page by page because the choice of forms and the taken marks are applied here, after the
// query, so a page may yield few usable items. `limit` must be at least 1, since the size is
// compared only after an item is added. After a failure, what was kept so far is returned.
std::vector<DueItem> Drill::readDue(std::int64_t now, std::int64_t firstCode, std::int64_t endCode, std::size_t limit)
{
    std::vector<DueItem> kept;
    // Twice the limit, held between 64 and 512: a limit of 20 reads 64 at a time, 100 reads 200,
    // and 400 reads 512.
    const int page = static_cast<int>(std::clamp<std::size_t>(limit * 2, 64, 512));
    std::optional<DueItem> after;
    try {
        for (;;) {
            const std::vector<DueItem> items = database_->dueItems(now, page, after, firstCode, endCode);
            for (const DueItem& due : items) {
                if (!chosen(due.item))
                    continue;
                kept.push_back(due);
                if (kept.size() == limit)
                    return kept;
            }
            // A page that is not full is the last one.
            if (static_cast<int>(items.size()) < page)
                return kept;
            // The next page continues after the last item read, not the last one kept; otherwise
            // rejected items at the end of a page would be read again.
            after = items.back();
        }
    } catch (const StudyError& error) {
        lose(error);
        return kept;
    }
}

// Loads the scheduled forms of the verbs from index `first` to index `last`, both included, for
// one half. The arguments are positions in verbs_, not record numbers.
void Drill::know(std::size_t first, std::size_t last, int h)
{
    const std::size_t hh = static_cast<std::size_t>(h);
    if (database_) {
        try {
            const int offset = h == 0 ? 0 : Item::DrillOnlyRow;
            // Both in record order: one pass.
            const std::vector<ScheduledForms> rows
                = database_->scheduledForms(verbs_[first].record + offset, verbs_[last].record + offset);
            // For verbs 3, 7, 9 and rows 3, 5, 9: row 5 moves v to verb 7 and matches nothing,
            // then row 9 moves it to verb 9. Verb 7 has no row and keeps an empty mask, so its
            // forms count as new.
            std::size_t v = first;
            for (const ScheduledForms& row : rows) {
                while (v <= last && verbs_[v].record + offset < row.record)
                    ++v;
                if (v > last)
                    break;
                if (verbs_[v].record + offset == row.record)
                    verbs_[v].scheduled[hh] |= row.forms;
            }
        } catch (const StudyError& error) {
            lose(error); // from now on every item counts as new
        }
    }
    // Marked even with no database or after a failed read, so that planNew does not try the same
    // verb again at each draw.
    for (std::size_t v = first; v <= last; ++v)
        verbs_[v].known[hh] = true;
}

// Needs at least one verb, as size() - 1 would wrap around on an empty list; planNew returns
// before this in that case.
void Drill::knowAll()
{
    for (int h = 0; h < 2; ++h)
        if (forms_[static_cast<std::size_t>(h)] != 0)
            know(0, verbs_.size() - 1, h);
}

std::vector<Drill::Pick> Drill::planNew(int questions, int allowance)
{
    // New items are drawn at random, uniformly over the verbs' new forms,
    // no verb more often than its share (raised as verbs run out), so
    // that the questions can be put in an order where verbs alternate.
    // Which forms of a verb have a schedule is read only as a draw lands
    // on it; a draw that lands on a scheduled form is drawn again, and
    // after many such draws all verbs are read at once.
    std::vector<Pick> picks;
    if (questions <= 0 || verbs_.empty())
        return picks;
    const bool allPersons = choice_.mode == DrillChoice::Mode::AllPersons;
    int want = questions;
    // One form a question means the allowance limits the number of questions directly. When all
    // persons are asked, the cost of a tense is known only once it is drawn, so the check is made
    // in the loop below.
    if (!allPersons && allowance < want) {
        want = allowance;
        capped_ = true;
    }
    if (want <= 0)
        return picks;

    // As long as a verb's schedule is unread, its scheduled forms are counted as candidates. The
    // counts are then upper bounds, corrected when a draw lands on the verb.
    auto candidates = [&](std::size_t v, int h) {
        const Verb& verb = verbs_[v];
        const std::size_t hh = static_cast<std::size_t>(h);
        return verb.has[hh] & forms_[hh] & ~verb.taken[hh] & ~(verb.known[hh] ? verb.scheduled[hh] : 0);
    };
    auto count = [&](std::size_t v) {
        return static_cast<std::uint64_t>(std::popcount(candidates(v, 0)) + std::popcount(candidates(v, 1)));
    };
    std::vector<std::uint64_t> counts(verbs_.size());
    std::vector<int> picked(verbs_.size(), 0);
    std::size_t withForms = 0;
    for (std::size_t v = 0; v < verbs_.size(); ++v) {
        counts[v] = count(v);
        withForms += counts[v] != 0;
    }
    if (withForms == 0)
        return picks;
    // Rounded up: 10 questions over 4 verbs with forms give a share of 3, since a share of 2 would
    // allow only 8.
    int share = static_cast<int>((static_cast<std::size_t>(want) + withForms - 1) / withForms);
    std::uint64_t total = 0;
    // A verb that has reached its share weighs nothing in the draw, though its count stays and
    // comes back into play when the share is raised.
    auto weight = [&](std::size_t v) { return picked[v] < share ? counts[v] : 0; };
    auto sum = [&]() {
        total = 0;
        for (std::size_t v = 0; v < verbs_.size(); ++v)
            total += weight(v);
    };
    sum();
    // The old weight has to leave the total before the count changes. If `total` were larger than
    // the sum of the weights, the walk that finds the drawn verb could run past the last one.
    auto recount = [&](std::size_t v) {
        total -= weight(v);
        counts[v] = count(v);
        total += weight(v);
    };

    constexpr int DrawsBeforeReadingAll = 64;
    int draws = 0;
    bool readAll = false;
    while (static_cast<int>(picks.size()) < want) {
        // Nothing can be drawn: either no verb has a form left, and the plan ends shorter than
        // wanted, or the remaining verbs have used up their share, which then goes up by one.
        if (total == 0) {
            if (std::none_of(counts.begin(), counts.end(), [](std::uint64_t c) { return c != 0; }))
                break;
            ++share;
            sum();
            continue;
        }
        // The number drawn is a position in the row of all weighted forms. With weights 3, 0, 5
        // and a draw of 4, the first verb takes off 3, the second nothing, and the remaining 1 is
        // the second candidate of the third verb.
        std::uint64_t pick = random_() % total;
        std::size_t v = 0;
        for (;; ++v) {
            if (pick < weight(v))
                break;
            pick -= weight(v);
        }
        int h = 0;
        std::uint64_t mask = candidates(v, 0);
        if (pick >= static_cast<std::uint64_t>(std::popcount(mask))) {
            pick -= static_cast<std::uint64_t>(std::popcount(mask));
            mask = candidates(v, 1);
            h = 1;
        }
        // Each step clears the lowest set bit, so the candidate sought ends up lowest. For mask
        // 10110 and pick 2 the mask becomes 10100, then 10000, and the slot is 4.
        for (; pick > 0; --pick)
            mask &= mask - 1;
        const int slot = std::countr_zero(mask);
        const Item item = Item::ofForm(verbs_[v].record, slot + h * Item::FormsPerVerb);
        // The first draw on this half of the verb reads its schedule. If the drawn form proves to
        // be new it is used; otherwise the corrected counts serve for another draw.
        if (!verbs_[v].known[static_cast<std::size_t>(h)]) {
            know(v, v, h);
            const bool scheduled = verbs_[v].scheduled[static_cast<std::size_t>(h)] & bit(item);
            recount(v);
            if (scheduled) {
                // After this every half in use is known, so no later draw is thrown away.
                if (++draws == DrawsBeforeReadingAll && !readAll) {
                    readAll = true;
                    knowAll();
                    for (std::size_t u = 0; u < verbs_.size(); ++u)
                        counts[u] = count(u);
                    sum();
                }
                continue;
            }
        }
        std::vector<Item> items{item};
        if (allPersons) {
            items = personsOf(v, item.tense);
            // Persons already scheduled are asked along at no cost. The first tense drawn whose
            // new persons exceed the allowance ends the new questions, even if a smaller one might
            // still have fitted.
            const int fresh = static_cast<int>(std::count_if(
                items.begin(), items.end(), [&](const Item& i) { return !isScheduled(i); }));
            if (fresh > allowance) {
                capped_ = true;
                break;
            }
            allowance -= fresh;
        }
        for (const Item& i : items)
            take(i);
        picks.push_back({std::move(items), false});
        // The order matters: the forms are taken first because count() reads those marks, and the
        // old weight is subtracted before `picked` and the count change, since weight() depends on
        // both.
        total -= weight(v);
        ++picked[v];
        counts[v] = count(v);
        total += weight(v);
    }
    return picks;
}

// Leaves out persons that an earlier question has taken. The result is in order of person without
// a sort.
std::vector<Item> Drill::personsOf(std::size_t v, int tense) const
{
    std::vector<Item> items;
    for (int p = 0; p < Item::Persons; ++p) {
        const Item item{verbs_[v].record, tense, p};
        if (item.valid() && chosen(item) && !(verbs_[v].taken[static_cast<std::size_t>(half(item))] & bit(item)))
            items.push_back(item);
    }
    return items;
}

// When all persons are asked, items of one verb and tense share a question, placed where the first
// of them stood. Tense 0 person 3, tense 1 person 2, tense 0 person 1 of one verb give two
// questions, the first with persons 1 and 3.
std::vector<Drill::Pick> Drill::group(const std::vector<Item>& items, bool due) const
{
    std::vector<Pick> picks;
    if (choice_.mode != DrillChoice::Mode::AllPersons) {
        for (const Item& item : items)
            picks.push_back({{item}, due});
        return picks;
    }
    std::map<std::pair<int, int>, std::size_t> at;
    for (const Item& item : items) {
        const auto [found, added] = at.try_emplace({item.record, item.tense}, picks.size());
        if (added)
            picks.push_back({{}, due});
        picks[found->second].items.push_back(item);
    }
    for (Pick& pick : picks)
        std::sort(pick.items.begin(), pick.items.end(), [](const Item& a, const Item& b) { return a.person < b.person; });
    return picks;
}

namespace {

// Counts neighbours of the same verb; starting at 1 gives 0 for an empty list or a single
// question.
template <typename Picks> int repeats(const Picks& picks)
{
    int count = 0;
    for (std::size_t i = 1; i < picks.size(); ++i)
        count += verbOf(picks[i].items) == verbOf(picks[i - 1].items);
    return count;
}

} // namespace

std::vector<Drill::Pick> Drill::arrange(std::vector<Pick> first, std::vector<Pick> second)
{
    // The due questions lead; where the two parts meet, either may give
    // way. Both ways are made from the seed, and the one with fewer
    // repeats is kept.
    std::mt19937_64 forward(random_());
    std::mt19937_64 backward(random_());
    // `first` and `second` are copied here because the backward way below needs them again.
    std::vector<Pick> a = arrangeFrom(first, -1, forward);
    std::vector<Pick> a2 = arrangeFrom(second, a.empty() ? -1 : verbOf(a.back().items), forward);
    a.insert(a.end(), a2.begin(), a2.end());
    if (first.empty() || second.empty() || repeats(a) == 0)
        return a;
    // The new part is laid out freely, then the due part is built outward from its first verb and
    // reversed. If the new part opens with verb 8, the due part starts its building with a verb
    // other than 8 where it can, and that question ends up next to the 8. `second` is not empty
    // here, so front() exists.
    std::vector<Pick> b2 = arrangeFrom(std::move(second), -1, backward);
    std::vector<Pick> b = arrangeFrom(std::move(first), verbOf(b2.front().items), backward);
    std::reverse(b.begin(), b.end());
    b.insert(b.end(), b2.begin(), b2.end());
    // On a tie the forward order is kept.
    return repeats(b) < repeats(a) ? b : a;
}

std::vector<Drill::Pick> Drill::arrangeFrom(std::vector<Pick> picks, int previous, std::mt19937_64& random) const
{
    // Built one question at a time, each drawn among those that still let
    // the rest follow without a verb next to itself; when no such order
    // is left, the most frequent verb goes wherever it does not repeat,
    // which leaves the fewest repeats. A different tense from the last
    // question is preferred.
    std::vector<Pick> out;
    out.reserve(picks.size());
    std::map<int, int> left;
    for (const Pick& pick : picks)
        ++left[verbOf(pick.items)];
    int previousTense = -1;
    std::vector<std::size_t> can;
    std::vector<std::size_t> better;
    while (!picks.empty()) {
        const int m = static_cast<int>(picks.size());
        int top = -1;
        int topCount = 0;
        int secondCount = 0;
        // Finds the highest count with its verb, and the highest among the others. Two verbs with
        // 3 each give 3 for both, so a tie for the top is not lost.
        for (const auto& [verb, n] : left) {
            if (n > topCount) {
                secondCount = topCount;
                topCount = n;
                top = verb;
            } else if (n > secondCount) {
                secondCount = n;
            }
        }
        // After a question of `verb`, the rest can follow without a repeat.
        auto fits = [&](int verb) {
            // After this question m - 1 remain. The verb just asked can fill at most every second
            // place from the second on, (m - 1) / 2; another verb may begin at once and fill m /
            // 2. With m = 4, three remain: one at most for the same verb, two for another.
            const int own = left[verb] - 1;
            const int others = verb == top ? secondCount : topCount;
            return own <= (m - 1) / 2 && others <= m / 2;
        };
        can.clear();
        for (std::size_t i = 0; i < picks.size(); ++i) {
            const int verb = verbOf(picks[i].items);
            if (verb != previous && fits(verb))
                can.push_back(i);
        }
        // For verbs A A A B nothing fits, so the most frequent, A, is placed; then B, as A would
        // repeat; then A and A. That makes one repeat, the fewest possible. The last fallback is
        // reached only when a single verb remains and a repeat cannot be avoided.
        if (can.empty()) {
            for (std::size_t i = 0; i < picks.size(); ++i) {
                const int verb = verbOf(picks[i].items);
                if (previous != top ? verb == top : verb != top)
                    can.push_back(i);
            }
            if (can.empty())
                for (std::size_t i = 0; i < picks.size(); ++i)
                    can.push_back(i);
        }
        better.clear();
        for (std::size_t i : can)
            if (picks[i].items.front().tense != previousTense)
                better.push_back(i);
        const std::vector<std::size_t>& from = better.empty() ? can : better;
        const std::size_t chosenAt = from[draw(random, from.size())];
        Pick pick = std::move(picks[chosenAt]);
        picks.erase(picks.begin() + static_cast<std::ptrdiff_t>(chosenAt));
        previous = verbOf(pick.items);
        previousTense = pick.items.front().tense;
        if (--left[previous] == 0)
            left.erase(previous);
        out.push_back(std::move(pick));
    }
    return out;
}

// Gives -1 for a record that is not in this drill. Callers that use the result as an index must
// know beforehand that the record is there.
int Drill::indexOf(int record) const
{
    const auto found = std::lower_bound(
        verbs_.begin(), verbs_.end(), record, [](const Verb& v, int r) { return v.record < r; });
    return found != verbs_.end() && found->record == record ? static_cast<int>(found - verbs_.begin()) : -1;
}

// Asks only whether the verb has this form; the forms chosen for the drill and the taken marks
// play no part. Invalid items are refused first, before their slot is used for a shift.
bool Drill::available(const Item& item) const
{
    if (!item.valid())
        return false;
    const int v = indexOf(item.record);
    return v >= 0 && (verbs_[static_cast<std::size_t>(v)].has[static_cast<std::size_t>(half(item))] & bit(item));
}

bool Drill::chosen(const Item& item) const
{
    if (!available(item) || !(forms_[static_cast<std::size_t>(half(item))] & bit(item)))
        return false;
    const Verb& verb = verbs_[static_cast<std::size_t>(indexOf(item.record))];
    return !(verb.taken[static_cast<std::size_t>(half(item))] & bit(item));
}

// The item's record must be in the drill, as the index is used unchecked.
void Drill::take(const Item& item)
{
    verbs_[static_cast<std::size_t>(indexOf(item.record))].taken[static_cast<std::size_t>(half(item))] |= bit(item);
}

// Answers from what know() has loaded; until then it says false for each item of that half.
bool Drill::isScheduled(const Item& item) const
{
    const Verb& verb = verbs_[static_cast<std::size_t>(indexOf(item.record))];
    return verb.scheduled[static_cast<std::size_t>(half(item))] & bit(item);
}

AnswerResult Drill::answer(std::u16string_view typed, std::int64_t now)
{
    if (!current_)
        throw std::logic_error("study: an answer with no question");
    // The question is moved out and cleared before judging, so a second answer to it throws and
    // cannot be tallied twice. Only the first item is judged here; a question of several persons
    // goes through answerAll.
    const Question question = std::move(*current_);
    current_.reset();
    const Outcome outcome = judgeAnswer(typed, question.form);
    return settle(question.item, question.form, typed, outcome, classify(question.item, typed, question.form, outcome), now);
}

std::vector<AnswerResult> Drill::answerAll(std::span<const std::u16string> typed, std::int64_t now)
{
    if (!current_)
        throw std::logic_error("study: an answer with no question");
    const Question question = std::move(*current_);
    current_.reset();
    std::vector<AnswerResult> results;
    for (std::size_t i = 0; i < question.items.size(); ++i) {
        // Persons without a typed entry are judged as an empty answer, and entries beyond the
        // question's persons are ignored. Each person is tallied and recorded separately.
        const std::u16string_view given = i < typed.size() ? std::u16string_view(typed[i]) : std::u16string_view();
        const Outcome outcome = judgeAnswer(given, question.forms[i]);
        results.push_back(settle(question.items[i], question.forms[i], given, outcome,
            classify(question.items[i], given, question.forms[i], outcome), now));
    }
    return results;
}

AnswerResult Drill::recognize(std::u16string_view infinitive, int tense, int person, std::int64_t now)
{
    if (!current_)
        throw std::logic_error("study: an answer with no question");
    if (!infinitiveOf_)
        throw std::logic_error("study: recognizing with no infinitives");
    const Question question = std::move(*current_);
    current_.reset();
    const Item& item = question.item;
    const Item named{item.record, tense, person};
    const Outcome verb = judgeAnswer(infinitive, infinitiveOf_(item.record));
    std::u16string namedForm;
    if (named == item)
        namedForm = question.form;
    else if (available(named))
        namedForm = formOf_(named);
    // The forms are compared, not the items, so a form shared by two persons (hablaba, yo and él)
    // is right under either name. A named form that differs only in its accent does not count as
    // the same.
    const bool same = !blank(namedForm) && judgeAnswer(namedForm, question.form) == Outcome::Right;
    // A wrong verb or a different form makes the answer wrong; otherwise the infinitive's own
    // result stands, so a slip in its accent gives AccentOnly.
    const Outcome outcome = verb == Outcome::Wrong || !same ? Outcome::Wrong : verb;
    Mistake mistake = Mistake::None;
    if (outcome == Outcome::AccentOnly)
        mistake = Mistake::AccentOnly;
    else if (outcome == Outcome::Wrong)
        mistake = verb == Outcome::Wrong ? Mistake::Other : tense == item.tense ? Mistake::Person : Mistake::Tense;
    // What is noted as typed is the form the learner named, where the verb was right and that form
    // exists; otherwise the infinitive as given.
    const std::u16string typed = verb == Outcome::Wrong || blank(namedForm) ? std::u16string(infinitive) : namedForm;
    return settle(item, question.form, typed, outcome, mistake, now, named);
}

// An answer that is not right must carry a mistake. A classifier that returns None is therefore
// overruled by the fallback, which follows from the outcome alone.
Mistake Drill::classify(const Item& item, std::u16string_view typed, const std::u16string& form, Outcome outcome) const
{
    if (outcome == Outcome::Right)
        return Mistake::None;
    const Mistake fallback = outcome == Outcome::AccentOnly ? Mistake::AccentOnly : Mistake::Other;
    if (!classify_)
        return fallback;
    const Mistake mistake = classify_(item, typed, form);
    return mistake == Mistake::None ? fallback : mistake;
}

// The common end of the answer methods. The tally and the list of mistakes are updated before the
// database is touched, so the summary includes the answer even if recording fails.
AnswerResult Drill::settle(const Item& item, const std::u16string& form, std::u16string_view typed, Outcome outcome,
    Mistake mistake, std::int64_t now, std::optional<Item> named)
{
    AnswerResult result;
    result.outcome = outcome;
    result.countedRight = outcome == Outcome::Right || (outcome == Outcome::AccentOnly && choice_.accentCountsAsRight);
    result.form = form;
    result.mistake = outcome == Outcome::Right ? Mistake::None : mistake;
    // An accent slip is tallied as accentOnly and listed among the mistakes even when the choice
    // counts it as right; that choice affects countedRight and the grade.
    Tally& tally = summary_.tenses[static_cast<std::size_t>(item.tense)];
    switch (outcome) {
    case Outcome::Right: ++tally.right; break;
    case Outcome::AccentOnly: ++tally.accentOnly; break;
    case Outcome::Wrong: ++tally.wrong; break;
    }
    if (outcome != Outcome::Right) {
        ++summary_.mistakes[static_cast<std::size_t>(result.mistake)];
        mistakes_.push_back({item, std::u16string(typed), form, result.mistake, named});
    }
    // Only the answer whose write failed carries recordingFailed. Later ones find no database and
    // skip this block.
    if (database_) {
        try {
            database_->recordAnswer(
                {item, form, typed, outcome, gradeOf(outcome, choice_.accentCountsAsRight), result.mistake, now});
        } catch (const StudyError& error) {
            lose(error);
            result.recordingFailed = error;
        }
    }
    return result;
}

// Keeps the first error and cuts off the database for the rest of the drill. Code that goes on
// after a call to this must test database_ again before using it.
void Drill::lose(const StudyError& error)
{
    if (!error_)
        error_ = error;
    database_ = nullptr;
}

} // namespace study
