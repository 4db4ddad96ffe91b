/*
 * Compares the stored fields with the forms the conjugator makes, and counts and lists the
 * differences. In checkTable each worker reads a block into its own buffer, has checkBlock and
 * checkRecord fill a CheckedBlock, and moves it into that block's slot. The calling thread waits
 * for the slots in order, hands each block on and adds up its counts. `reading` guards the table,
 * `mutex` the slots, the next block number and the failure; where both are held, `reading` is
 * locked first.
 */
#include "TableCheck.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "conjugation/Conjugator.h"
#include "verbdata/FieldCodec.h"

namespace services {

namespace {

using verbdata::VerbRecord;

constexpr int Fields = VerbRecord::FieldCount;
constexpr int Width = VerbRecord::FieldWidth;
constexpr std::int64_t BlockRecords = 128;

struct Slot {
    CheckedBlock block;
    bool done = false;
};

// A block of records as readFields gives them.
void checkBlock(std::int64_t first, std::int64_t count, const char16_t* fields, CheckedBlock& out)
{
    const conjugation::Conjugator conjugator;
    for (std::int64_t r = 0; r < count; ++r) {
        StoredFields stored;
        const char16_t* record = fields + r * Fields * Width;
        // Views into the caller's buffer, filling included: they hold only until the next block is
        // read over it.
        for (int f = 0; f < Fields; ++f)
            stored[std::size_t(f)] = std::u16string_view(record + f * Width, Width);
        checkRecord(conjugator, first + r, stored, out);
    }
}

} // namespace

CheckCounts& CheckCounts::operator+=(const CheckCounts& o)
{
    checked += o.checked;
    empty += o.empty;
    notAVerb += o.notAVerb;
    regularByDefault += o.regularByDefault;
    tooLong += o.tooLong;
    differingRecords += o.differingRecords;
    differingFields += o.differingFields;
    return *this;
}

void checkRecord(const conjugation::Conjugator& conjugator, std::int64_t number, const StoredFields& stored,
                 CheckedBlock& out)
{
    const conjugation::CardCheck result = conjugator.check(stored);
    // Each record adds to just one of empty, notAVerb and checked; the first two leave with no
    // field compared.
    switch (result.rule.status) {
    case conjugation::Conjugation::Status::Empty: ++out.counts.empty; return;
    case conjugation::Conjugation::Status::NotAVerb: ++out.counts.notAVerb; return;
    case conjugation::Conjugation::Status::Conjugated: break;
    }
    ++out.counts.checked;
    out.counts.regularByDefault += result.rule.regularByDefault;
    bool differs = false;
    for (int f = 0; f < Fields; ++f) {
        if (result.verdicts[std::size_t(f)] != conjugation::CardCheck::Verdict::Differs)
            continue;
        const std::u16string& rule = result.rule.field(f);
        std::u16string_view held = verbdata::withoutFilling(stored[std::size_t(f)]);
        verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
        bool cut = false;
        // A rule form too long for the slot is encoded and read back, which gives what the slot
        // can hold of it. Stored text equal to that counts as tooLong and does not make the record
        // a differing one.
        if (codec.encodedLength(rule) > std::size_t(verbdata::FieldCodec::SlotSize)) {
            const verbdata::FieldCodec::Slot slot = codec.encode(rule);
            cut = verbdata::withoutFilling(codec.decode(slot.data())) == held;
        }
        if (cut) {
            ++out.counts.tooLong;
        } else {
            differs = true;
            ++out.counts.differingFields;
        }
        // The texts are copied, since `held` views a buffer that is reused; a cut field is listed
        // too.
        out.differences.push_back({number, f, std::u16string(held), rule, cut});
    }
    out.counts.differingRecords += differs;
}

CheckCounts checkTable(editing::ModRecord& rec, const std::function<void(const CheckedBlock&)>& take)
{
    const std::int64_t count = rec.recordCount();
    // Rounded up for a short last block: 300 records give (300 + 127) / 128 = 3 blocks; an empty
    // table gives none, and so no thread.
    const std::int64_t blocks = (count + BlockRecords - 1) / BlockRecords;
    std::vector<Slot> checked(static_cast<std::size_t>(blocks));
    std::mutex reading;
    std::mutex mutex;
    std::condition_variable blockDone;
    std::int64_t next = 0;
    std::exception_ptr failure;
    // Takes the next block, or none once every block is taken or one failed.
    auto takeBlock = [&](std::int64_t& b) {
        const std::lock_guard state(mutex);
        if (failure || next == blocks)
            return false;
        b = next++;
        return true;
    };
    auto work = [&] {
        std::vector<char16_t> fields(static_cast<std::size_t>(BlockRecords * Fields * Width));
        try {
            for (std::int64_t b = 0;;) {
                Slot result;
                std::int64_t first = 0, n = 0;
                {
                    const std::lock_guard lock(reading);
                    if (!takeBlock(b))
                        return;
                    first = 1 + b * BlockRecords;
                    // Records are numbered from 1: of 300, block 2 starts at 257 and has min(128,
                    // 44) = 44.
                    n = std::min(BlockRecords, count - first + 1);
                    rec.ReadStoredFields(first, n, Fields, fields.data());
                }
                checkBlock(first, n, fields.data(), result.block);
                result.done = true;
                const std::lock_guard state(mutex);
                checked[std::size_t(b)] = std::move(result);
                blockDone.notify_all();
            }
        } catch (...) {
            const std::lock_guard state(mutex);
            // An exception leaving a thread's function would end the program, so it is kept for
            // the caller; of several, the last stays.
            failure = std::current_exception();
            blockDone.notify_all();
        }
    };
    CheckCounts counts;
    {
        // hardware_concurrency may return 0, hence the 1.
        const std::int64_t threads =
            std::min<std::int64_t>({blocks, 8, std::max(1u, std::thread::hardware_concurrency())});
        std::vector<std::jthread> workers;
        for (std::int64_t t = 0; t < threads; ++t)
            workers.emplace_back(work);
        for (std::int64_t b = 0; b < blocks; ++b) {
            Slot slot;
            {
                std::unique_lock state(mutex);
                // A failed block's slot is never done, so a failure must end the wait too.
                blockDone.wait(state, [&] { return failure || checked[std::size_t(b)].done; });
                if (failure)
                    break;
                slot = std::move(checked[std::size_t(b)]);
            }
            // Outside the lock, so that workers can store results while `take` runs.
            take(slot.block);
            counts += slot.block.counts;
        }
    } // joins the workers
    if (failure)
        std::rethrow_exception(failure);
    return counts;
}

} // namespace services
