#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace editing {

// One field that matched: record number (from 1) and field index (0..52);
// the caller names the field ("直説法過去 1").
struct RecordSearchHit {
    int record = 0;
    int field = 0;
    bool operator==(const RecordSearchHit&) const = default;
};

enum class SearchDirection { Forward, Backward };

// Every hit of one search, in record order and, within a record, in field
// order; kept as one bit a field, so that even a query found in every field
// of a full file costs a few hundred KiB, and the count and a hit's place
// among them ("12 件中 3 件目") come without searching again.
class RecordSearchHits {
public:
    RecordSearchHits() = default;
    explicit RecordSearchHits(int recordCount);

    // The fields of `record` that matched, field i as bit i.
    void set(int record, std::uint64_t fields);
    std::uint64_t fieldsOf(int record) const;

    int recordCount() const { return static_cast<int>(fields_.size()); }
    int count() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool contains(RecordSearchHit hit) const;
    // How many hits come before `hit`: for a hit, its place from 0.
    int indexOf(RecordSearchHit hit) const;

    // Going from record `record` itself: Forward, its first hit or the first
    // one after it; Backward, its last hit or the last one before it; past
    // either end the search goes round. None when nothing was found.
    std::optional<RecordSearchHit> firstFrom(int record, SearchDirection direction) const;
    // The hit after (Forward) or before (Backward) the place `from`, going
    // round past the ends; `from` itself when it is the only hit. `from`
    // need not be a hit any more (the file may have changed since).
    std::optional<RecordSearchHit> next(RecordSearchHit from, SearchDirection direction) const;

    // Every hit in order.
    void forEach(const std::function<void(RecordSearchHit)>& take) const;

private:
    // After field `field` of `record` (which may be -1 or 53, before or
    // after all its fields) in the direction, going round.
    std::optional<RecordSearchHit> after(int record, int field, SearchDirection direction) const;

    std::vector<std::uint64_t> fields_; // record n at n - 1
    int count_ = 0;
};

} // namespace editing
