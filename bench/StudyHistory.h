#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "study/Item.h"
#include "study/Time.h"

namespace bench {

// "Now" for the generated histories, and how far back they reach.
inline constexpr std::int64_t HistoryNow = 1'750'000'000;
inline constexpr std::int64_t HistorySpan = 200 * study::Day;

struct HistoryShape {
    long long answers = 100000;
    // Items drawn over the whole table (false), or taken in record order as
    // a learner working down the table would, half of the answers to items
    // already seen (true).
    bool ordered = false;
    int verbs = study::Item::MaxRecord;
    // The last answer's second: the history ends just before it.
    std::int64_t now = HistoryNow;
    // One machine's share of the history: answer n goes to machine
    // n % machines, so that the files of all machines together hold the
    // same answers as one file would. Each file's schedules are its own
    // answers' alone, as that machine would have them before a gather.
    int machines = 1;
    int machine = 0;
    // Each answer with its id and form, as recordAnswer writes them, so
    // that another machine's gather takes it in.
    bool asRecorded = false;
};

struct HistoryMade {
    long long scheduled = 0; // items with a memory state
    long long dueNow = 0;    // due at HistoryNow
};

// A study database at `path` holding a history of `shape.answers` answers
// over the HistorySpan before HistoryNow, to the 47 forms of each verb (48
// less the imperative's "yo"), each scheduled by the real FSRS code, written
// in one transaction: the same rows recordAnswer writes, far faster than one
// commit each. `formOf` gives the form each item is scheduled for.
HistoryMade writeHistory(const std::string& path, const HistoryShape& shape,
                         const std::function<std::u16string(const study::Item&)>& formOf);

} // namespace bench
