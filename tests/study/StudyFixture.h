#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "study/StudyDatabase.h"

// A study database in a folder of its own, and answers made briefly.
class StudyFixture : public testing::Test {
protected:
    static constexpr std::int64_t T = 1'700'000'000; // 2023-11-14 22:13:20 UTC

    support::TempDir folder;
    std::string path = folder.file(study::StudyDatabase::FileName);

    std::unique_ptr<study::StudyDatabase> open()
    {
        return std::make_unique<study::StudyDatabase>(path);
    }

    // Graded as the drill grades with accents counted as right; a mistake
    // class as the outcome suggests unless given.
    static study::ItemState answer(study::StudyDatabase& db, study::Item item, std::u16string_view form,
        study::Outcome outcome, std::int64_t at, std::u16string_view typed = u"x",
        std::optional<study::Mistake> mistake = std::nullopt)
    {
        const study::Mistake kind = mistake ? *mistake
            : outcome == study::Outcome::Right  ? study::Mistake::None
            : outcome == study::Outcome::AccentOnly ? study::Mistake::AccentOnly
                                                   : study::Mistake::Other;
        return db.recordAnswer({item, form, typed, outcome, study::gradeOf(outcome, true), kind, at});
    }
};
