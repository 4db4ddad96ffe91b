#pragma once

#include <memory>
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

    static study::ItemState answer(study::StudyDatabase& db, study::Item item, std::u16string_view form,
        study::Outcome outcome, std::int64_t at, std::u16string_view typed = u"x")
    {
        return db.recordAnswer({item, form, typed, outcome, study::qualityOf(outcome, true), at});
    }
};
