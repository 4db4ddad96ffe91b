#include "StudyHistory.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "study/Fsrs.h"
#include "study/Mistake.h"
#include "study/Outcome.h"
#include "study/StudyDatabase.h"

namespace bench {

namespace {

using namespace study;

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "bench: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

} // namespace

HistoryMade writeHistory(const std::string& path, const HistoryShape& shape,
                         const std::function<std::u16string(const Item&)>& formOf)
{
    HistoryMade made;
    { StudyDatabase layout(path); }
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db);
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
              "INSERT INTO answers(item, answered_at, outcome, typed, grade, mistake, uid, form)"
              " VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
              -1,
              &insert, nullptr),
        db);
    std::mt19937_64 random(16);
    const Fsrs fsrs;
    struct Schedule {
        MemoryState memory;
        std::int64_t firstAnswered = 0;
    };
    std::unordered_map<std::int64_t, Schedule> schedules;
    std::vector<Item> seen;
    int taken = 0; // ordered: items taken so far, in record order
    for (long long n = 0; n < shape.answers; ++n) {
        Item item;
        if (!shape.ordered) {
            int form = static_cast<int>(random() % 47);
            if (form >= 42)
                ++form;
            item = Item::ofForm(1 + static_cast<int>(random() % static_cast<unsigned>(shape.verbs)), form);
        } else if (seen.empty() || random() % 2 == 0) {
            int form = taken % 47;
            if (form >= 42)
                ++form;
            item = Item::ofForm(1 + taken / 47, form);
            ++taken;
            seen.push_back(item);
        } else {
            item = seen[random() % seen.size()];
        }
        const int roll = static_cast<int>(random() % 10);
        const Outcome outcome = roll < 8 ? Outcome::Right : roll == 8 ? Outcome::AccentOnly : Outcome::Wrong;
        const Grade grade = gradeOf(outcome, true);
        const std::int64_t at = shape.now - HistorySpan + n * HistorySpan / shape.answers;
        if (n % shape.machines != shape.machine)
            continue; // another machine's answer; the draws above are the same on each
        const auto found = schedules.find(item.code());
        const Schedule after = found == schedules.end() ? Schedule{fsrs.review({}, grade, at), at}
                                                        : Schedule{fsrs.review(found->second.memory, grade, at),
                                                              found->second.firstAnswered};
        schedules[item.code()] = after;
        sqlite3_bind_int64(insert, 1, item.code());
        sqlite3_bind_int64(insert, 2, at);
        sqlite3_bind_int(insert, 3, static_cast<int>(outcome));
        sqlite3_bind_text(insert, 4, "forma", -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 5, static_cast<int>(grade));
        sqlite3_bind_int(insert, 6, static_cast<int>(outcome == Outcome::Right ? Mistake::None
                : outcome == Outcome::AccentOnly                               ? Mistake::AccentOnly
                                                                               : Mistake::Other));
        if (shape.asRecorded) {
            const std::string uid = "bench-" + std::to_string(n);
            const std::u16string form = formOf(item);
            sqlite3_bind_text(insert, 7, uid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text16(insert, 8, form.data(), static_cast<int>(form.size() * 2), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert, 7);
            sqlite3_bind_text(insert, 8, "", -1, SQLITE_STATIC);
        }
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_prepare_v2(db,
              "INSERT INTO items(id, answer, state, stability, difficulty, step, reps, lapses, scheduled_days,"
              " reviewed_at, due, first_answered) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              -1, &insert, nullptr),
        db);
    for (const auto& [code, s] : schedules) {
        const std::u16string answer = formOf(Item::fromCode(code));
        sqlite3_bind_int64(insert, 1, code);
        sqlite3_bind_text16(insert, 2, answer.data(), static_cast<int>(answer.size() * 2), SQLITE_TRANSIENT);
        const MemoryState& m = s.memory;
        sqlite3_bind_int(insert, 3, static_cast<int>(m.state));
        sqlite3_bind_double(insert, 4, m.stability);
        sqlite3_bind_double(insert, 5, m.difficulty);
        sqlite3_bind_int(insert, 6, m.step);
        sqlite3_bind_int(insert, 7, m.reps);
        sqlite3_bind_int(insert, 8, m.lapses);
        sqlite3_bind_int(insert, 9, m.scheduledDays);
        sqlite3_bind_int64(insert, 10, m.lastReview);
        sqlite3_bind_int64(insert, 11, m.due);
        sqlite3_bind_int64(insert, 12, s.firstAnswered);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
        made.scheduled += 1;
        made.dueNow += m.due <= shape.now;
    }
    sqlite3_finalize(insert);
    // Each verb's scheduled forms, as recordAnswer keeps them.
    check(sqlite3_exec(db,
              "INSERT INTO verbs(record, scheduled) SELECT id / 48, sum(1 << (id % 48)) FROM items GROUP BY id / 48;"
              "COMMIT",
              nullptr, nullptr, nullptr),
        db);
    sqlite3_close(db);
    return made;
}

} // namespace bench
