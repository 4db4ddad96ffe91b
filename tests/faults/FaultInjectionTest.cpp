// Injected faults at the file layer: each system call of the verb file
// fails with each of ENOSPC, EIO and EACCES in turn. The failure comes out
// as a FileError naming the file and the system's reason; nothing is
// written after it; and the file holds exactly what the stores before the
// failure left in it.

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "FaultyCalls.h"
#include "ScratchFolder.h"
#include "VerbFile.h"

using faults::Call;
using faults::FaultyCalls;
using verbdata::FileError;
using verbdata::VerbFile;
using verbdata::VerbRecord;

namespace {

constexpr int RecordLength = 1060;

VerbRecord makeRecord(std::u16string_view infinitive, std::u16string_view form)
{
    VerbRecord record;
    record.setInfinitive(infinitive);
    for (int k = 0; k < VerbRecord::FormCount; ++k)
        record.setForms(k, form);
    return record;
}

const VerbRecord First = makeRecord(u"hablar", u"hablé");
const VerbRecord Second = makeRecord(u"añadir", u"añadí");
const VerbRecord NewSecond = makeRecord(u"話す", u"話した");
const VerbRecord Third = makeRecord(u"¿oír?", u"oí");

// A file of two records, written with the real calls.
struct TwoRecordFile {
    faults::ScratchFolder folder;
    std::string path = folder.file("esp_verb.dat");

    TwoRecordFile()
    {
        VerbFile file;
        file.open(path, RecordLength);
        file.write(1, First);
        file.write(2, Second);
        file.close();
    }

    // What the file holds after the first `stores` stores of session().
    std::string after(int stores) const
    {
        faults::ScratchFolder other;
        const std::string copy = other.file("esp_verb.dat");
        faults::writeBytes(copy, faults::fileBytes(path));
        VerbFile file;
        file.open(copy, RecordLength);
        if (stores >= 1)
            file.write(2, NewSecond);
        if (stores >= 2)
            file.write(3, Third);
        file.close();
        return faults::fileBytes(copy);
    }
};

// What the program does with its file: open, count, read, store over a
// record, store a new one, close.
void session(VerbFile& file, const std::string& path)
{
    file.open(path, RecordLength);
    (void)file.length();
    VerbRecord record;
    file.read(1, record);
    file.write(2, NewSecond);
    file.write(3, Third);
    file.close();
}

struct CallFault {
    Call call;
    const char* name;
    FileError::Operation operation;
    // Stores of session() whose bytes reach the file before the fault.
    int storesInFile;
};

const CallFault CallFaults[] = {
    {Call::Open, "open", FileError::Operation::Open, 0},
    {Call::Flock, "flock", FileError::Operation::Lock, 0},
    {Call::Fstat, "fstat", FileError::Operation::Length, 0},
    {Call::Pread, "pread", FileError::Operation::Read, 0},
    {Call::Pwrite, "pwrite", FileError::Operation::Write, 0},
    // The store's bytes are in place whole; only their way to the disk failed.
    {Call::Fdatasync, "fdatasync", FileError::Operation::Sync, 1},
    {Call::Close, "close", FileError::Operation::Close, 2},
};

const int Errors[] = {ENOSPC, EIO, EACCES};

void PrintTo(const CallFault& fault, std::ostream* out) { *out << fault.name; }

std::string errorName(int error)
{
    return error == ENOSPC ? "ENOSPC" : error == EIO ? "EIO" : "EACCES";
}

void expectReported(const FileError& e, FileError::Operation operation, const std::string& path, int error)
{
    EXPECT_EQ(e.operation(), operation);
    EXPECT_EQ(e.fileName(), path);
    EXPECT_EQ(e.errorNumber(), error);
    EXPECT_EQ(e.reason(), std::strerror(error));
    const std::string what = e.what();
    EXPECT_NE(what.find(path), std::string::npos) << what;
    EXPECT_NE(what.find(std::strerror(error)), std::string::npos) << what;
    EXPECT_FALSE(e.isLocked());
}

class FailingCall : public testing::TestWithParam<std::tuple<CallFault, int>> {};

} // namespace

TEST_P(FailingCall, ReportsTheFileAndReasonAndKeepsTheFile)
{
    const auto [fault, error] = GetParam();
    TwoRecordFile data;
    const std::string expected = data.after(fault.storesInFile);

    FaultyCalls calls;
    calls.failNext(fault.call, error);
    {
        VerbFile file(calls);
        try {
            session(file, data.path);
            FAIL() << "no failure reported";
        } catch (const FileError& e) {
            expectReported(e, fault.operation, data.path, error);
        }
        EXPECT_TRUE(calls.fired());
        // A store after the failure is refused and writes nothing.
        const int writes = calls.uses(Call::Pwrite);
        EXPECT_THROW(file.write(1, NewSecond), FileError);
        EXPECT_EQ(calls.uses(Call::Pwrite), writes);
    }
    EXPECT_EQ(calls.openDescriptors(), 0);
    EXPECT_EQ(faults::fileBytes(data.path), expected);
}

INSTANTIATE_TEST_SUITE_P(EachCallEachError, FailingCall,
    testing::Combine(testing::ValuesIn(CallFaults), testing::ValuesIn(Errors)),
    [](const testing::TestParamInfo<FailingCall::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + errorName(std::get<1>(info.param));
    });

namespace {

struct HalfWrite {
    const char* name;
    std::int64_t record;
};

// Over a stored record, just past the end, and past a gap of two records.
const HalfWrite HalfWrites[] = {{"over_record_2", 2}, {"new_record_3", 3}, {"past_a_gap_5", 5}};

void PrintTo(const HalfWrite& where, std::ostream* out) { *out << where.name; }

class HalfWriteThenFailure : public testing::TestWithParam<std::tuple<HalfWrite, int>> {};

} // namespace

// A write that stops half way would leave a record half old and half new,
// or a piece of a record past the end: the old bytes and length come back.
TEST_P(HalfWriteThenFailure, LeavesNoTornRecord)
{
    const auto [where, error] = GetParam();
    TwoRecordFile data;
    const std::string before = faults::fileBytes(data.path);

    FaultyCalls calls;
    {
        VerbFile file(calls);
        file.open(data.path, RecordLength);
        calls.failAfterHalfWrite(error);
        try {
            file.write(where.record, NewSecond);
            FAIL() << "no failure reported";
        } catch (const FileError& e) {
            expectReported(e, FileError::Operation::Write, data.path, error);
        }
        EXPECT_TRUE(calls.fired());
    }
    EXPECT_EQ(faults::fileBytes(data.path), before);
}

INSTANTIATE_TEST_SUITE_P(EachPlaceEachError, HalfWriteThenFailure,
    testing::Combine(testing::ValuesIn(HalfWrites), testing::ValuesIn(Errors)),
    [](const testing::TestParamInfo<HalfWriteThenFailure::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + errorName(std::get<1>(info.param));
    });
