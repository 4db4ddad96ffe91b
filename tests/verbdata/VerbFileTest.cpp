#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "verbdata/FieldCodec.h"
#include "FirstLayoutJournal.h"
#include "support/TempDir.h"
#include "support/FileBytes.h"
#include "support/TestData.h"
#include "verbdata/VerbFile.h"
#include "verbdata/RecordArithmetic.h"
#include "support/CaseName.h"

using verbdata::FileError;
using verbdata::VerbFile;
using verbdata::VerbRecord;

namespace {

constexpr int Length = 1060;

std::u16string blanks(std::size_t n) { return std::u16string(n, u' '); }

std::u16string padded(const std::u16string& text) { return text + blanks(20 - text.size()); }

std::u16string number(int i)
{
    std::string digits = "f" + std::to_string(i);
    return std::u16string(digits.begin(), digits.end());
}

VerbRecord recordOf(const std::map<int, std::u16string>& fields)
{
    VerbRecord record;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        record.setField(i, u"");
    for (const auto& [index, text] : fields)
        record.setField(index, text);
    return record;
}

// Every field of `record` is as listed, the others 20 blanks.
void expectFields(const VerbRecord& record, const std::map<int, std::u16string>& fields, const std::string& what)
{
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        auto it = fields.find(i);
        const std::u16string expected = it == fields.end() ? blanks(20) : padded(it->second);
        EXPECT_EQ(record.field(i), expected) << what << ", field " << i;
    }
}

VerbRecord junk()
{
    VerbRecord record;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        record.setField(i, u"junk");
    return record;
}

class VerbFileTest : public ::testing::Test {
protected:
    support::TempDir dir;
    const std::string path = dir.file("esp_verb.dat");

    // The file is opened for writing, so the committed fixture is not used in place.
    std::string copyOf(const std::string& fixture)
    {
        const std::string copy = dir.file(fixture);
        support::writeBytes(copy, support::readBytes(support::fixturePath(fixture)));
        return copy;
    }
};

TEST_F(VerbFileTest, OpenCreatesAMissingFileEmpty)
{
    ASSERT_FALSE(std::filesystem::exists(path));
    VerbFile file;
    file.open(path, Length);
    EXPECT_TRUE(file.isOpen());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(file.length(), 0);
    EXPECT_EQ(file.fileName(), path);
    EXPECT_EQ(file.recordLength(), Length);
}

TEST_F(VerbFileTest, OpenKeepsWhatTheFileHolds)
{
    const std::string bytes(1590, 'x');
    support::writeBytes(path, bytes);
    VerbFile file;
    file.open(path, Length);
    EXPECT_EQ(file.length(), 1590);
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(support::readBytes(path), bytes);
}

TEST_F(VerbFileTest, FieldIGoesToTheTwentyBytesAtOffsetTwentyI)
{
    std::map<int, std::u16string> fields;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        fields[i] = number(i);
    fields[7] = u"comer";
    fields[8] = u"食べる";
    fields[52] = u"último";
    VerbFile file;
    file.open(path, Length);
    file.write(1, recordOf(fields));
    file.close();

    const std::string bytes = support::readBytes(path);
    ASSERT_EQ(bytes.size(), 1060u);
    EXPECT_EQ(bytes.substr(7 * 20, 20), "comer" + std::string(15, ' '));
    EXPECT_EQ(bytes.substr(8 * 20, 20), "\x90\x48\x82\xd7\x82\xe9" + std::string(14, ' '));
    EXPECT_EQ(bytes.substr(52 * 20, 20), "\x85\x8f" "ltimo" + std::string(13, ' '));
    for (int i : {0, 1, 2, 3, 4, 5, 6, 9, 51}) {
        std::string digits = "f" + std::to_string(i);
        EXPECT_EQ(bytes.substr(i * 20, 20), digits + std::string(20 - digits.size(), ' ')) << "field " << i;
    }
}

TEST_F(VerbFileTest, WritesExtendAndOverwriteOneRecordAtATime)
{
    VerbFile file;
    file.open(path, Length);
    for (int n = 1; n <= 3; ++n) {
        file.write(n, recordOf({{0, number(n)}, {52, u"último"}}));
        EXPECT_EQ(file.length(), n * 1060);
    }
    const VerbRecord second = recordOf({{0, u"hablé"}, {1, u"活用表活用表活用表活用表"}, {2, u"ﾀﾍﾞﾙ"}});
    file.write(2, second);
    EXPECT_EQ(file.length(), 3180);

    VerbRecord read;
    file.read(1, read);
    expectFields(read, {{0, number(1)}, {52, u"último"}}, "record 1");
    file.read(2, read);
    // Ten double-byte kanji fill the 20 bytes; the rest is cut.
    expectFields(read, {{0, u"hablé"}, {1, u"活用表活用表活用表活"}, {2, u"ﾀﾍﾞﾙ"}}, "record 2");
    file.read(3, read);
    expectFields(read, {{0, number(3)}, {52, u"último"}}, "record 3");
}

TEST_F(VerbFileTest, WritingPastTheEndZeroFillsTheGap)
{
    VerbFile file;
    file.open(path, Length);
    file.write(3, recordOf({{0, u"ir"}}));
    EXPECT_EQ(file.length(), 3180);

    EXPECT_EQ(support::readBytes(path).substr(0, 2120), std::string(2120, '\0'));
    VerbRecord read = junk();
    for (int n : {1, 2}) {
        file.read(n, read);
        EXPECT_EQ(read, VerbRecord()) << "record " << n << " reads as 20 U+0000 in every field";
    }
    file.read(3, read);
    expectFields(read, {{0, u"ir"}}, "record 3");
}

TEST_F(VerbFileTest, NeverAssignedRecordIsWrittenAsZeroBytes)
{
    VerbFile file;
    file.open(path, Length);
    file.write(1, VerbRecord());
    EXPECT_EQ(support::readBytes(path), std::string(1060, '\0'));
    VerbRecord read = junk();
    file.read(1, read);
    EXPECT_EQ(read, VerbRecord());
}

TEST_F(VerbFileTest, ReadBeyondTheEndGivesFiftyThreeBlankFields)
{
    VerbFile file;
    file.open(path, Length);
    file.write(1, recordOf({{0, u"ir"}}));
    file.write(2, recordOf({{0, u"ser"}}));
    for (int n : {3, 4, 100, 32767}) {
        VerbRecord read = junk();
        file.read(n, read);
        expectFields(read, {}, "record " + std::to_string(n));
    }
    EXPECT_EQ(file.length(), 2120);
}

TEST_F(VerbFileTest, PartialLastRecordGivesWhatIsThereAndBlanks)
{
    // Record 2 has 30 bytes: field 0 whole, field 1 cut after a lead byte.
    std::string bytes(1060, ' ');
    bytes += "comer" + std::string(15, ' ');
    bytes += "\x90\x48\x82\xd7\x82\xe9" "abc" "\x82";
    support::writeBytes(path, bytes);
    VerbFile file;
    file.open(path, Length);
    VerbRecord read = junk();
    file.read(2, read);
    expectFields(read, {{0, u"comer"}, {1, u"食べるabc\uFFFD"}}, "record 2");
    EXPECT_EQ(support::readBytes(path), bytes);
}

TEST_F(VerbFileTest, ReadsAFileWrittenByAnotherCp932WriterFieldForField)
{
    // tests/data/cp932_records.dat: cd tests/data && python3 make_fixtures.py
    // (each field '...'.encode('cp932') filled with b' ' to 20 bytes).
    const std::vector<std::map<int, std::u16string>> expected = {
        {{0, u"comer"}, {1, u"comido"}, {2, u"comiendo"}, {5, u"como"}, {6, u"comes"}, {7, u"come"},
         {8, u"comemos"}, {9, u"comeis"}, {10, u"comen"}, {52, u"comed"}},
        {{0, u"食べる"}, {1, u"たべた"}, {2, u"タベテイル"}, {3, u"ﾀﾍﾞﾙ"}, {4, u"①Ⅰ㈱"},
         {5, u"活用表活用表活用表活"}, {6, u"abcdefghijklmnopqrst"}, {7, u"～∵￢"},
         {8, u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ"}, {47, u"命令法"}},
        {{0, u"ir"}, {1, u"ⅰ纊"}, {52, u"id"}},
    };
    VerbFile file;
    file.open(copyOf("cp932_records.dat"), Length);
    ASSERT_EQ(file.length(), 3180);
    for (std::size_t n = 1; n <= expected.size(); ++n) {
        VerbRecord read;
        file.read(static_cast<std::int64_t>(n), read);
        expectFields(read, expected[n - 1], "record " + std::to_string(n));
    }
}

TEST_F(VerbFileTest, RecordsReadFromAnotherWriterAreWrittenBackTheSame)
{
    const std::string original = support::readBytes(support::fixturePath("cp932_records.dat"));
    {
        VerbFile source;
        source.open(copyOf("cp932_records.dat"), Length);
        VerbFile copy;
        copy.open(path, Length);
        for (int n = 1; n <= 3; ++n) {
            VerbRecord record;
            source.read(n, record);
            copy.write(n, record);
        }
    }
    // Python puts ⅰ and 纊 in the NEC-selected IBM rows (EE EF, ED 40);
    // they come back in the IBM rows (FA 40, FA 5C), as Windows writes them.
    std::string expected = original;
    const std::size_t ibm = 2 * 1060 + 20;
    ASSERT_EQ(expected.substr(ibm, 4), "\xee\xef\xed\x40");
    expected.replace(ibm, 4, "\xfa\x40\xfa\x5c");
    EXPECT_EQ(support::readBytes(path), expected);
}

TEST_F(VerbFileTest, AccentedLettersRoundTripAsTheirShiftJis2004Bytes)
{
    // tests/data/accented_record.dat: cd tests/data && python3 make_fixtures.py
    // (each character in cp932, else in shift_jis_2004, whole characters to 20 bytes).
    const std::map<int, std::u16string> texts = {
        {0, u"áéíóúüñ"}, {1, u"ÁÉÍÓÚÜÑ"}, {2, u"¡¿"}, {3, u"hablé"}, {4, u"niño"}, {5, u"¿Qué tal?"},
        {6, u"pingüino"}, {7, u"€©"}, {8, u"abcdefghijklmnopqrsá"}, {9, u"abcdefghijklmnopqrs食"},
        {10, u"comeríamos"},
    };
    std::map<int, std::u16string> read = texts;
    // The letter at byte 20 would straddle the end of the slot.
    read[8] = u"abcdefghijklmnopqrs";
    read[9] = u"abcdefghijklmnopqrs";

    VerbFile file;
    file.open(path, Length);
    file.write(1, recordOf(texts));
    EXPECT_EQ(support::readBytes(path), support::readBytes(support::fixturePath("accented_record.dat")));
    VerbRecord back;
    file.read(1, back);
    expectFields(back, read, "own file");

    VerbFile fixture;
    fixture.open(copyOf("accented_record.dat"), Length);
    fixture.read(1, back);
    expectFields(back, read, "fixture");
}

TEST_F(VerbFileTest, FieldsInBlocksReadAsReadDoes)
{
    // More records than one block, a partial last record and one wholly
    // beyond the end, which read as blanks like read() gives them.
    VerbFile file;
    file.open(path, Length);
    constexpr int Records = 300;
    for (int n = 1; n <= Records; ++n)
        file.write(n, recordOf({{0, number(n)}, {1, u"活用表"}, {3, u"hablé"}, {4, u"ñ ¿?"}}));
    {
        std::string bytes = support::readBytes(path);
        bytes.resize(bytes.size() - 1060 / 2 + 10);
        support::writeBytes(path, bytes);
    }
    constexpr int Fields = 5;
    constexpr int Asked = Records + 1;
    std::vector<char16_t> cells(static_cast<std::size_t>(Asked) * Fields * VerbRecord::FieldWidth, u'x');
    file.readFields(1, Asked, Fields, cells.data());
    for (int n = 1; n <= Asked; ++n) {
        VerbRecord read;
        file.read(n, read);
        for (int f = 0; f < Fields; ++f) {
            const std::size_t at = (static_cast<std::size_t>(n - 1) * Fields + f) * VerbRecord::FieldWidth;
            EXPECT_EQ(std::u16string(cells.data() + at, VerbRecord::FieldWidth), read.field(f))
                << "record " << n << " field " << f;
        }
    }
}

TEST_F(VerbFileTest, LockRefusesASecondOpenUntilTheFirstCloses)
{
    VerbFile first;
    first.open(path, Length);
    first.write(1, recordOf({{0, u"hablar"}}));
    const std::string before = support::readBytes(path);

    // flock belongs to the open file description, so this is refused too.
    VerbFile second;
    try {
        second.open(path, Length);
        FAIL() << "second open was allowed";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.isLocked());
        EXPECT_EQ(e.operation(), FileError::Operation::Lock);
        EXPECT_EQ(e.fileName(), path);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(support::readBytes(path), before);

    first.write(2, recordOf({{0, u"comer"}}));
    first.close();
    second.open(path, Length);
    EXPECT_EQ(second.length(), 2120);
}

// Makes one system call fail; every other call is the real one.
enum class Call { Open, Flock, Fstat, Pread, Pwrite, PwriteNothing, Fdatasync, Close };

class FailingCalls : public verbdata::SystemCalls {
public:
    FailingCalls(Call failing, int error)
        : failing_(failing)
        , error_(error)
    {
    }

    int open(const char* path, int flags, mode_t mode) override
    {
        return failing_ == Call::Open ? fail() : SystemCalls::open(path, flags, mode);
    }
    int flock(int fd, int operation) override
    {
        return failing_ == Call::Flock ? fail() : SystemCalls::flock(fd, operation);
    }
    int fstat(int fd, struct stat* st) override
    {
        return failing_ == Call::Fstat ? fail() : SystemCalls::fstat(fd, st);
    }
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override
    {
        return failing_ == Call::Pread ? fail() : SystemCalls::pread(fd, buffer, count, offset);
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override
    {
        if (failing_ == Call::PwriteNothing)
            return 0;
        return failing_ == Call::Pwrite ? fail() : SystemCalls::pwrite(fd, buffer, count, offset);
    }
    int fdatasync(int fd) override { return failing_ == Call::Fdatasync ? fail() : SystemCalls::fdatasync(fd); }
    int close(int fd) override
    {
        // The descriptor is released even when the close reports a failure.
        int r = SystemCalls::close(fd);
        return failing_ == Call::Close ? fail() : r;
    }

private:
    int fail()
    {
        errno = error_;
        return -1;
    }

    Call failing_;
    int error_;
};

struct FailureCase {
    const char* name;
    Call call;
    int error;
    FileError::Operation operation;
    int reported;       // the errno the error carries
    bool keepsOldBytes; // false where the record had reached the file already
    bool aboutJournal;  // the first such call is the journal's, which the error names
};

void PrintTo(const FailureCase& c, std::ostream* os) { support::printName(c, os); }

class VerbFileFailure : public VerbFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VerbFileFailure, ThrowsWithNameAndReasonAndWritesNothingMore)
{
    const FailureCase& c = GetParam();
    {
        VerbFile setup;
        setup.open(path, Length);
        setup.write(1, recordOf({{0, u"viejo"}}));
    }
    const std::string oldBytes = support::readBytes(path);
    const VerbRecord fresh = recordOf({{0, u"nuevo"}, {1, u"ñandú"}});

    FailingCalls calls(c.call, c.error);
    VerbFile file(calls);
    try {
        file.open(path, Length);
        file.length();
        VerbRecord read;
        file.read(1, read);
        file.write(1, fresh);
        file.close();
        FAIL() << "no failure reported";
    } catch (const FileError& e) {
        EXPECT_EQ(e.operation(), c.operation);
        const std::string named = c.aboutJournal ? path + "-journal" : path;
        EXPECT_EQ(e.fileName(), named);
        EXPECT_EQ(e.errorNumber(), c.reported);
        EXPECT_EQ(e.reason(), std::strerror(c.reported));
        EXPECT_EQ(e.isLocked(), c.operation == FileError::Operation::Lock && c.reported == EWOULDBLOCK);
        const std::string what = e.what();
        EXPECT_NE(what.find(named), std::string::npos) << what;
        EXPECT_NE(what.find(std::strerror(c.reported)), std::string::npos) << what;
    }
    // After a failure the file is not written again.
    EXPECT_THROW(file.write(2, fresh), FileError);

    std::string expected = oldBytes;
    if (!c.keepsOldBytes) {
        VerbFile other;
        other.open(dir.file("fresh.dat"), Length);
        other.write(1, fresh);
        expected = support::readBytes(dir.file("fresh.dat"));
    }
    EXPECT_EQ(support::readBytes(path), expected);
}

using Op = FileError::Operation;

INSTANTIATE_TEST_SUITE_P(
    SystemCalls, VerbFileFailure,
    ::testing::Values(
        FailureCase{"OpenDenied", Call::Open, EACCES, Op::Open, EACCES, true, false},
        FailureCase{"OpenIo", Call::Open, EIO, Op::Open, EIO, true, false},
        FailureCase{"LockHeld", Call::Flock, EWOULDBLOCK, Op::Lock, EWOULDBLOCK, true, false},
        FailureCase{"LockUnavailable", Call::Flock, ENOLCK, Op::Lock, ENOLCK, true, false},
        FailureCase{"LengthIo", Call::Fstat, EIO, Op::Length, EIO, true, false},
        FailureCase{"ReadIo", Call::Pread, EIO, Op::Read, EIO, true, false},
        FailureCase{"ReadDenied", Call::Pread, EACCES, Op::Read, EACCES, true, false},
        // The journal is written, and flushed, before the record.
        FailureCase{"WriteIo", Call::Pwrite, EIO, Op::Write, EIO, true, true},
        FailureCase{"WriteNoSpace", Call::Pwrite, ENOSPC, Op::Write, ENOSPC, true, true},
        FailureCase{"WriteWritesNothing", Call::PwriteNothing, 0, Op::Write, ENOSPC, true, true},
        FailureCase{"SyncIo", Call::Fdatasync, EIO, Op::Sync, EIO, true, true},
        FailureCase{"SyncNoSpace", Call::Fdatasync, ENOSPC, Op::Sync, ENOSPC, true, true},
        FailureCase{"CloseIo", Call::Close, EIO, Op::Close, EIO, false, true}), support::caseName);

// Hands over at most 7 bytes per call and is interrupted once each way.
class ShortTransfers : public verbdata::SystemCalls {
public:
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override
    {
        if (!readInterrupted_) {
            readInterrupted_ = true;
            errno = EINTR;
            return -1;
        }
        return SystemCalls::pread(fd, buffer, count < 7 ? count : 7, offset);
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override
    {
        if (!writeInterrupted_) {
            writeInterrupted_ = true;
            errno = EINTR;
            return -1;
        }
        return SystemCalls::pwrite(fd, buffer, count < 7 ? count : 7, offset);
    }

private:
    bool readInterrupted_ = false;
    bool writeInterrupted_ = false;
};

TEST_F(VerbFileTest, ShortAndInterruptedTransfersStillMoveWholeRecords)
{
    std::map<int, std::u16string> fields;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        fields[i] = i % 2 ? u"活用表" + number(i) : u"hablé" + number(i);
    const VerbRecord record = recordOf(fields);
    {
        VerbFile real;
        real.open(dir.file("real.dat"), Length);
        real.write(2, record);
    }
    ShortTransfers calls;
    VerbFile file(calls);
    file.open(path, Length);
    file.write(2, record);
    EXPECT_EQ(support::readBytes(path), support::readBytes(dir.file("real.dat")));
    VerbRecord read;
    file.read(2, read);
    EXPECT_EQ(read, record);
}

// ---- The journal's name, and what it is applied to -------------------------

// Real calls; keeps what the journal holds whenever something is flushed,
// so that a test has the journal a store leaves when it is cut short.
class JournalCapture : public verbdata::SystemCalls {
public:
    explicit JournalCapture(std::string journal)
        : journal_(std::move(journal))
    {
    }
    int fdatasync(int fd) override
    {
        const int r = SystemCalls::fdatasync(fd);
        if (std::string bytes = support::readBytes(journal_); !bytes.empty())
            captured = bytes;
        return r;
    }
    std::string captured;

private:
    std::string journal_;
};

std::vector<std::string> setAside(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("esp_verb.dat-journal.invalid-"))
            names.push_back(entry.path().string());
    return names;
}

// `count` records, each named by its number and `tag` at both ends.
std::string tableOf(int count, const std::u16string& tag)
{
    support::TempDir scratch;
    const std::string file = scratch.file("t.dat");
    VerbFile table;
    table.open(file, Length);
    for (int n = 1; n <= count; ++n)
        table.write(n, recordOf({{0, number(n)}, {1, tag}, {52, tag}}));
    table.close();
    return support::readBytes(file);
}

class JournalTest : public VerbFileTest {
protected:
    const std::string journal = path + "-journal";
    // Differs from every table's records in both halves.
    const VerbRecord fresh = recordOf({{0, u"nuevo"}, {1, u"ñandú"}, {52, u"último"}});

    // The journal a store of record `n` leaves when cut short, on a table
    // of `count` records, and the file as that cut leaves it: the first
    // half of the new record written.
    struct Cut {
        std::string before;
        std::string journal;
        std::string torn;
    };
    Cut cutStore(int count, std::int64_t n)
    {
        Cut cut;
        support::writeBytes(path, tableOf(count, u"antes"));
        cut.before = support::readBytes(path);
        JournalCapture calls(journal);
        {
            VerbFile file(calls);
            file.open(path, Length);
            file.write(n, fresh);
            file.close();
        }
        const std::string after = support::readBytes(path);
        cut.journal = calls.captured;
        const std::size_t offset = static_cast<std::size_t>((n - 1) * Length);
        cut.torn = cut.before;
        if (cut.torn.size() < offset + Length / 2)
            cut.torn.resize(offset + Length / 2, '\0');
        cut.torn.replace(offset, Length / 2, after.substr(offset, Length / 2));
        support::writeBytes(path, cut.before);
        return cut;
    }
};

enum class Found { SymlinkToAnotherFile, DanglingSymlink, SymlinkToTheDataFile, HardLinkToTheDataFile,
    HardLinkToAnotherFile, Pipe, Folder };

struct JournalName {
    const char* name;
    Found found;
    FileError::Operation operation;
    FileError::Kind kind;
};

void PrintTo(const JournalName& c, std::ostream* os) { support::printName(c, os); }

const JournalName JournalNames[] = {
    {"SymlinkToAnotherFile", Found::SymlinkToAnotherFile, FileError::Operation::NotAFile, FileError::Kind::SymbolicLink},
    {"DanglingSymlink", Found::DanglingSymlink, FileError::Operation::NotAFile, FileError::Kind::SymbolicLink},
    {"SymlinkToTheDataFile", Found::SymlinkToTheDataFile, FileError::Operation::NotAFile, FileError::Kind::SymbolicLink},
    {"HardLinkToTheDataFile", Found::HardLinkToTheDataFile, FileError::Operation::NotAFile,
        FileError::Kind::SameAsDataFile},
    {"HardLinkToAnotherFile", Found::HardLinkToAnotherFile, FileError::Operation::NotAFile, FileError::Kind::HardLink},
    {"Pipe", Found::Pipe, FileError::Operation::NotAFile, FileError::Kind::Pipe},
    {"Folder", Found::Folder, FileError::Operation::Open, FileError::Kind::None},
};

class JournalNameTest : public JournalTest, public ::testing::WithParamInterface<JournalName> {};

// Whatever the journal's name leads to, the open refuses it, naming the
// journal, and no file is changed, made or removed.
TEST_P(JournalNameTest, IsRefusedAndNoFileChanges)
{
    const JournalName& c = GetParam();
    support::writeBytes(path, tableOf(3, u"tabla"));
    const std::string other = dir.file("notes.txt");
    support::writeBytes(other, "the user's own notes\n");
    switch (c.found) {
    case Found::SymlinkToAnotherFile: ASSERT_EQ(::symlink(other.c_str(), journal.c_str()), 0); break;
    case Found::DanglingSymlink: ASSERT_EQ(::symlink(dir.file("missing.txt").c_str(), journal.c_str()), 0); break;
    case Found::SymlinkToTheDataFile: ASSERT_EQ(::symlink(path.c_str(), journal.c_str()), 0); break;
    case Found::HardLinkToTheDataFile: ASSERT_EQ(::link(path.c_str(), journal.c_str()), 0); break;
    case Found::HardLinkToAnotherFile: ASSERT_EQ(::link(other.c_str(), journal.c_str()), 0); break;
    case Found::Pipe: ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); break;
    case Found::Folder: ASSERT_EQ(::mkdir(journal.c_str(), 0700), 0); break;
    }
    const std::string table = support::readBytes(path);

    VerbFile file;
    try {
        file.open(path, Length);
        FAIL() << "the open took it";
    } catch (const FileError& e) {
        EXPECT_EQ(e.operation(), c.operation) << e.what();
        EXPECT_EQ(e.kind(), c.kind) << e.what();
        EXPECT_EQ(e.fileName(), journal);
    }
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(support::readBytes(path), table);
    EXPECT_EQ(support::readBytes(other), "the user's own notes\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.txt")));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(journal)));
    EXPECT_TRUE(setAside(dir.file("")).empty());
}

INSTANTIATE_TEST_SUITE_P(Each, JournalNameTest, ::testing::ValuesIn(JournalNames), support::caseName);

enum class Change { None, Landed, RestoredFromABackup, CopiedBackInPlace, RewrittenInPlace, ReachedThroughALink };

struct AtNextStart {
    const char* name;
    int records;    // in the table the store was made on
    std::int64_t n; // the store's record
    Change change;  // what became of the file before the next start
    bool setAside;  // the journal is kept aside, unused
};

void PrintTo(const AtNextStart& c, std::ostream* os) { support::printName(c, os); }

const AtNextStart AtNextStarts[] = {
    // The store's own file: put back, or kept once the store landed.
    {"ItsOwnTornStore", 10, 2, Change::None, false},
    {"ItsOwnTornAppend", 10, 11, Change::None, false},
    {"ItsOwnLandedStore", 10, 2, Change::Landed, false},
    // 50 records became 10, 500 became 0, before the journal named its file.
    {"RestoredFromABackup", 10, 11, Change::RestoredFromABackup, true},
    {"CopiedBackInPlace", 10, 11, Change::CopiedBackInPlace, true},
    {"RewrittenInPlaceWithOtherRecords", 10, 2, Change::RewrittenInPlace, true},
    {"ReachedThroughALinkToAnotherTable", 0, 1, Change::ReachedThroughALink, true},
};

class JournalAtNextStart : public JournalTest, public ::testing::WithParamInterface<AtNextStart> {};

TEST_P(JournalAtNextStart, IsAppliedOnlyToTheStoreItWasMadeFor)
{
    const AtNextStart& c = GetParam();
    const Cut cut = cutStore(c.records, c.n);
    ASSERT_FALSE(cut.journal.empty());
    std::string expected;
    switch (c.change) {
    case Change::None:
        support::writeBytes(path, cut.torn);
        expected = cut.before;
        break;
    case Change::Landed: {
        VerbFile file;
        file.open(path, Length);
        file.write(c.n, fresh);
        file.close();
        expected = support::readBytes(path);
        break;
    }
    case Change::RestoredFromABackup: {
        const std::string backup = dir.file("backup.dat");
        support::writeBytes(backup, tableOf(50, u"copia"));
        ASSERT_EQ(::rename(backup.c_str(), path.c_str()), 0);
        expected = support::readBytes(path);
        break;
    }
    case Change::CopiedBackInPlace:
        support::writeBytes(path, tableOf(50, u"copia"));
        expected = support::readBytes(path);
        break;
    case Change::RewrittenInPlace:
        support::writeBytes(path, tableOf(c.records, u"otra"));
        expected = support::readBytes(path);
        break;
    case Change::ReachedThroughALink: {
        support::TempDir elsewhere;
        const std::string table = elsewhere.file("esp_verb.dat");
        support::writeBytes(table, tableOf(500, u"otra"));
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_EQ(::symlink(table.c_str(), path.c_str()), 0);
        expected = support::readBytes(path);
        // The journal is looked for beside the real file, where the link leads.
        support::writeBytes(table + "-journal", cut.journal);
        VerbFile file;
        file.open(path, Length);
        EXPECT_EQ(file.journalName(), table + "-journal");
        file.close();
        EXPECT_EQ(support::readBytes(table), expected);
        EXPECT_EQ(setAside(elsewhere.file("")).size(), 1u);
        return;
    }
    }
    support::writeBytes(journal, cut.journal);

    VerbFile file;
    file.open(path, Length);
    EXPECT_EQ(support::readBytes(path), expected);
    const std::vector<std::string> kept = setAside(dir.file(""));
    if (c.setAside) {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(support::readBytes(kept[0]), cut.journal);
        EXPECT_EQ(file.setAsideJournal(), kept[0]);
    } else {
        EXPECT_TRUE(kept.empty());
        EXPECT_EQ(file.setAsideJournal(), "");
    }
    // The session goes on with a journal of its own.
    EXPECT_EQ(support::readBytes(journal), "");
    file.write(1, recordOf({{0, u"después"}}));
    file.close();
    EXPECT_FALSE(std::filesystem::exists(journal));
}

INSTANTIATE_TEST_SUITE_P(Each, JournalAtNextStart, ::testing::ValuesIn(AtNextStarts), support::caseName);

// A second journal set aside in the same second keeps the first.
TEST_F(JournalTest, ASetAsideJournalIsNeverOverwritten)
{
    support::writeBytes(path, tableOf(3, u"tabla"));
    for (const char* bytes : {"first journal", "second journal"}) {
        support::writeBytes(journal, bytes);
        VerbFile file;
        file.open(path, Length);
        file.close();
    }
    std::vector<std::string> kept = setAside(dir.file(""));
    ASSERT_EQ(kept.size(), 2u);
    std::vector<std::string> contents{support::readBytes(kept[0]), support::readBytes(kept[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first journal", "second journal"}));
    EXPECT_EQ(support::readBytes(path), tableOf(3, u"tabla"));
}

struct CraftedEntry {
    const char* name;
    std::int64_t offset;
    std::int64_t oldLength;
    std::int64_t recordLength;
    std::size_t oldBytes;
};

void PrintTo(const CraftedEntry& c, std::ostream* os) { support::printName(c, os); }

// Entries in the layout the previous version read, with bounds no store of
// a 10-record table has: none reaches the file.
const CraftedEntry CraftedEntries[] = {
    {"OldLengthOfATerabyte", Length, std::int64_t{1} << 40, Length, static_cast<std::size_t>(Length)},
    {"OffsetATerabyteOut", std::int64_t{1} << 40, (std::int64_t{1} << 40) + 10, Length, 10},
    {"CutsTheTableToNothing", 0, 0, Length, 0},
    {"CutsMoreThanOneRecord", 3 * Length, 3 * Length, Length, 0},
    {"NotOnARecord", 1000, 10 * Length, Length, static_cast<std::size_t>(Length)},
    {"PastRecord32767", 32767 * Length, 32767 * Length, Length, 0},
    {"RecordOfAnotherLength", 0, 10 * Length, 2000, 2000},
};

class CraftedJournal : public JournalTest, public ::testing::WithParamInterface<CraftedEntry> {};

TEST_P(CraftedJournal, NeverReachesTheFile)
{
    const CraftedEntry& c = GetParam();
    support::writeBytes(path, tableOf(10, u"tabla"));
    const std::string table = support::readBytes(path);
    const std::string entry = firstlayout::entry(c.offset, c.oldLength, c.recordLength,
        std::string(c.oldBytes, 'x'), std::string(static_cast<std::size_t>(c.recordLength), 'y'));
    support::writeBytes(journal, entry);

    VerbFile file;
    file.open(path, Length);
    EXPECT_EQ(file.length(), static_cast<std::int64_t>(table.size()));
    file.close();
    EXPECT_EQ(std::filesystem::file_size(path), table.size());
    EXPECT_EQ(support::readBytes(path), table);
    const std::vector<std::string> kept = setAside(dir.file(""));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(support::readBytes(kept[0]), entry);
}

INSTANTIATE_TEST_SUITE_P(Each, CraftedJournal, ::testing::ValuesIn(CraftedEntries), support::caseName);

// What the previous version left, whole and within bounds: a file as
// before or after its store is as it should be, and the journal is done
// with; a torn record cannot be told from another file's without the new
// bytes, so that journal is set aside and the file left as found.
TEST_F(JournalTest, AJournalOfThePreviousVersionIsAppliedToNothing)
{
    const std::string table = tableOf(10, u"tabla");
    const std::string newRecord(static_cast<std::size_t>(Length), 'n');
    const std::string oldRecord = table.substr(Length, Length);
    std::string landed = table;
    landed.replace(Length, Length, newRecord);
    std::string torn = table;
    torn.replace(Length, 530, newRecord.substr(0, 530));
    const std::string entry = firstlayout::entry(Length, 10 * Length, Length, oldRecord, newRecord);
    for (const auto& [file, kept] : {std::pair{table, false}, std::pair{landed, false}, std::pair{torn, true}}) {
        support::TempDir folder;
        const std::string data = folder.file("esp_verb.dat");
        support::writeBytes(data, file);
        support::writeBytes(data + "-journal", entry);
        VerbFile verbs;
        verbs.open(data, Length);
        verbs.close();
        EXPECT_EQ(support::readBytes(data), file);
        EXPECT_EQ(setAside(folder.file("")).size(), kept ? 1u : 0u);
        EXPECT_FALSE(std::filesystem::exists(data + "-journal"));
    }
}

// ---- The file's name while the file is open -------------------------------

enum class Meanwhile { RenamedOver, Deleted, RenamedAway, LinkRetargeted, AnotherHardLinkAdded };

struct WhileOpen {
    const char* name;
    Meanwhile meanwhile;
    bool stores; // the next store is still made
};

void PrintTo(const WhileOpen& c, std::ostream* os) { support::printName(c, os); }

const WhileOpen WhileOpenCases[] = {
    {"RenamedOverByAnEditor", Meanwhile::RenamedOver, false},
    {"Deleted", Meanwhile::Deleted, false},
    {"RenamedAway", Meanwhile::RenamedAway, false},
    {"LinkRetargeted", Meanwhile::LinkRetargeted, false},
    {"AnotherHardLinkAdded", Meanwhile::AnotherHardLinkAdded, true},
};

class NameWhileOpen : public JournalTest, public ::testing::WithParamInterface<WhileOpen> {};

// A store into a file that no longer bears the name would be lost without
// a word: when the name leads elsewhere, or nowhere, nothing is stored and
// the failure says so; a name that still leads to the file stores as ever.
TEST_P(NameWhileOpen, StoresOnlyWhileTheNameLeadsToTheOpenFile)
{
    const WhileOpen& c = GetParam();
    const std::string target = dir.file("tabla.dat");
    const std::string opened = c.meanwhile == Meanwhile::LinkRetargeted ? dir.file("link.dat") : path;
    support::writeBytes(target, tableOf(3, u"tabla"));
    if (c.meanwhile == Meanwhile::LinkRetargeted)
        ASSERT_EQ(::symlink(target.c_str(), opened.c_str()), 0);
    else
        ASSERT_EQ(::rename(target.c_str(), opened.c_str()), 0);
    const std::string newer = dir.file("newer.dat");
    support::writeBytes(newer, tableOf(4, u"nueva"));

    VerbFile file;
    file.open(opened, Length);
    file.write(1, recordOf({{0, u"primero"}}));
    const std::string stored = support::readBytes(opened);
    std::string kept; // where the open file's bytes are now
    switch (c.meanwhile) {
    case Meanwhile::RenamedOver:
        ASSERT_EQ(::link(opened.c_str(), dir.file("old.dat").c_str()), 0);
        ASSERT_EQ(::rename(newer.c_str(), opened.c_str()), 0);
        kept = dir.file("old.dat");
        break;
    case Meanwhile::Deleted:
        ASSERT_EQ(::link(opened.c_str(), dir.file("old.dat").c_str()), 0);
        ASSERT_EQ(::unlink(opened.c_str()), 0);
        kept = dir.file("old.dat");
        break;
    case Meanwhile::RenamedAway:
        ASSERT_EQ(::rename(opened.c_str(), dir.file("moved.dat").c_str()), 0);
        kept = dir.file("moved.dat");
        break;
    case Meanwhile::LinkRetargeted:
        ASSERT_EQ(::unlink(opened.c_str()), 0);
        ASSERT_EQ(::symlink(newer.c_str(), opened.c_str()), 0);
        kept = target;
        break;
    case Meanwhile::AnotherHardLinkAdded:
        ASSERT_EQ(::link(opened.c_str(), dir.file("second.dat").c_str()), 0);
        kept = opened;
        break;
    }
    const std::string atTheName = std::filesystem::exists(opened) ? support::readBytes(opened) : std::string();

    if (c.stores) {
        file.write(2, recordOf({{0, u"segundo"}}));
        file.close();
        EXPECT_NE(support::readBytes(kept), stored);
        return;
    }
    try {
        file.write(2, recordOf({{0, u"segundo"}}));
        FAIL() << "stored into a file the name no longer leads to";
    } catch (const FileError& e) {
        EXPECT_EQ(e.operation(), FileError::Operation::Replaced) << e.what();
        EXPECT_EQ(e.fileName(), opened);
    }
    EXPECT_THROW(file.write(2, recordOf({{0, u"segundo"}})), FileError);
    EXPECT_EQ(support::readBytes(kept), stored);
    EXPECT_EQ(std::filesystem::exists(opened) ? support::readBytes(opened) : std::string(), atTheName);
}

INSTANTIATE_TEST_SUITE_P(Each, NameWhileOpen, ::testing::ValuesIn(WhileOpenCases), support::caseName);

// The close removes the journal's name only while it leads to its own
// journal: another file put there in the meantime stays.
TEST_F(JournalTest, CloseLeavesAJournalNameThatIsNoLongerItsOwn)
{
    VerbFile file;
    file.open(path, Length);
    file.write(1, recordOf({{0, u"hablar"}}));
    const std::string other = dir.file("other");
    support::writeBytes(other, "another copy's journal");
    ASSERT_EQ(::rename(other.c_str(), journal.c_str()), 0);
    file.close();
    EXPECT_EQ(support::readBytes(journal), "another copy's journal");
}

// The table is renamed over while a copy runs: a second copy, which now
// gets the table's lock on the new file, is refused the journal the first
// still has, rather than sharing it; the first stores nothing more and, at
// its end, leaves the journal (empty) in place; the second then starts.
TEST_F(JournalTest, TwoCopiesNeverShareAJournal)
{
    support::writeBytes(path, tableOf(3, u"tabla"));
    VerbFile first;
    first.open(path, Length);
    first.write(1, recordOf({{0, u"primero"}}));
    const std::string newer = dir.file("newer.dat");
    support::writeBytes(newer, tableOf(4, u"nueva"));
    ASSERT_EQ(::rename(newer.c_str(), path.c_str()), 0);
    const std::string table = support::readBytes(path);

    VerbFile second;
    try {
        second.open(path, Length);
        FAIL() << "the second copy took the first one's journal";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.isLocked()) << e.what();
        EXPECT_EQ(e.fileName(), journal);
    }
    EXPECT_FALSE(second.isOpen());
    try {
        first.write(2, recordOf({{0, u"segundo"}}));
        FAIL() << "stored into the replaced table";
    } catch (const FileError& e) {
        EXPECT_EQ(e.operation(), FileError::Operation::Replaced);
    }
    first.close();
    EXPECT_TRUE(std::filesystem::exists(journal));
    EXPECT_EQ(support::readBytes(journal), "");

    second.open(path, Length);
    second.write(5, recordOf({{0, u"quinto"}}));
    EXPECT_GT(support::readBytes(path).size(), table.size());
    second.close();
    EXPECT_FALSE(std::filesystem::exists(journal));
}

// A table replaced while it runs, even with no store tried since, keeps
// its journal at the end: it may be the new table's by now.
TEST_F(JournalTest, AJournalIsNotRemovedOnceTheTableWasReplaced)
{
    for (const bool deleted : {false, true}) {
        support::writeBytes(path, tableOf(3, u"tabla"));
        VerbFile file;
        file.open(path, Length);
        if (deleted) {
            ASSERT_EQ(::unlink(path.c_str()), 0);
        } else {
            support::writeBytes(dir.file("newer.dat"), tableOf(4, u"nueva"));
            ASSERT_EQ(::rename(dir.file("newer.dat").c_str(), path.c_str()), 0);
        }
        file.close();
        EXPECT_TRUE(std::filesystem::exists(journal)) << (deleted ? "deleted" : "renamed over");
        ASSERT_EQ(::unlink(journal.c_str()), 0);
    }
}

// The journal's name no longer leads to the journal the copy has: an
// entry written there would never be found, so the store is refused,
// naming the journal, and nothing of the table or of the other file at
// the journal's name changes.
TEST_F(JournalTest, AStoreIsRefusedOnceTheJournalsNameLeadsElsewhere)
{
    for (const bool another : {false, true}) {
        support::writeBytes(path, tableOf(3, u"tabla"));
        VerbFile file;
        file.open(path, Length);
        file.write(1, recordOf({{0, u"primero"}}));
        const std::string table = support::readBytes(path);
        ASSERT_EQ(::rename(journal.c_str(), dir.file("moved").c_str()), 0);
        if (another)
            support::writeBytes(journal, "another copy's journal");
        try {
            file.write(2, recordOf({{0, u"segundo"}}));
            FAIL() << "stored with a journal no start would find";
        } catch (const FileError& e) {
            EXPECT_EQ(e.operation(), FileError::Operation::Replaced) << e.what();
            EXPECT_EQ(e.fileName(), journal);
        }
        EXPECT_EQ(support::readBytes(path), table);
        EXPECT_EQ(support::readBytes(dir.file("moved")), "");
        if (another) {
            file.close();
            EXPECT_EQ(support::readBytes(journal), "another copy's journal");
            ASSERT_EQ(::unlink(journal.c_str()), 0);
        }
    }
}

// ---- Opened only to read ----------------------------------------------------

// Readers of the table run side by side under its shared lock and make no
// journal; a writer is refused beside them, and they beside a writer.
TEST_F(JournalTest, ReadersShareTheTableAndMakeNoJournal)
{
    support::writeBytes(path, tableOf(3, u"tabla"));
    const std::string table = support::readBytes(path);
    VerbFile readers[3];
    for (VerbFile& reader : readers)
        reader.openToRead(path, Length);
    VerbFile writer;
    try {
        writer.open(path, Length);
        FAIL() << "a writer beside the readers";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.isLocked()) << e.what();
    }
    VerbRecord read;
    readers[2].read(2, read);
    expectFields(read, {{0, number(2)}, {1, u"tabla"}, {52, u"tabla"}}, "record 2");
    EXPECT_THROW(readers[0].write(1, fresh), FileError);
    EXPECT_THROW(readers[1].append(std::span(&fresh, 1)), FileError);
    EXPECT_FALSE(std::filesystem::exists(journal));
    for (VerbFile& reader : readers)
        reader.close();
    EXPECT_EQ(support::readBytes(path), table);
    EXPECT_FALSE(std::filesystem::exists(journal));

    writer.open(path, Length);
    VerbFile late;
    try {
        late.openToRead(path, Length);
        FAIL() << "a reader beside the writer";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.isLocked()) << e.what();
        EXPECT_EQ(e.fileName(), path);
    }
    writer.close();
}

// Read-only media: every open for writing, and making the journal, fails
// with EROFS, as the system answers there.
class ReadOnlyMedia : public verbdata::SystemCalls {
public:
    int open(const char* path, int flags, mode_t mode) override
    {
        return writes(flags) ? refuse() : SystemCalls::open(path, flags, mode);
    }
    int openAt(int folder, const char* name, int flags, mode_t mode) override
    {
        return writes(flags) ? refuse() : SystemCalls::openAt(folder, name, flags, mode);
    }
    ssize_t pwrite(int, const void*, size_t, off_t) override { return refuse(); }
    int ftruncate(int, off_t) override { return refuse(); }

private:
    static bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0; }
    static int refuse()
    {
        errno = EROFS;
        return -1;
    }
};

// A table on read-only media is read, whatever journal that means nothing
// lies beside it; only the open for writing is refused.
TEST_F(JournalTest, ATableOnReadOnlyMediaIsRead)
{
    for (const char* beside : {"", "not a journal of this table"}) {
        support::writeBytes(path, tableOf(3, u"tabla"));
        const std::string table = support::readBytes(path);
        if (*beside)
            support::writeBytes(journal, beside);
        ReadOnlyMedia calls;
        VerbFile writer(calls);
        try {
            writer.open(path, Length);
            FAIL() << "opened for writing";
        } catch (const FileError& e) {
            EXPECT_EQ(e.errorNumber(), EROFS) << e.what();
        }
        VerbFile reader(calls);
        reader.openToRead(path, Length);
        EXPECT_EQ(reader.length(), 3 * Length);
        VerbRecord read;
        reader.read(3, read);
        expectFields(read, {{0, number(3)}, {1, u"tabla"}, {52, u"tabla"}}, "record 3");
        reader.close();
        EXPECT_EQ(support::readBytes(path), table);
        EXPECT_EQ(std::filesystem::exists(journal), *beside != '\0');
        EXPECT_TRUE(setAside(dir.file("")).empty());
        std::filesystem::remove(journal);
    }
}

// A store a crash left torn is not read: the reader is refused until an
// open for writing has put the record back, and leaves both files as they
// are. A journal of a store that did not touch the record is no bar.
TEST_F(JournalTest, AReaderRefusesATornStoreUntilAWriterPutsItBack)
{
    const Cut cut = cutStore(10, 2);
    support::writeBytes(path, cut.torn);
    support::writeBytes(journal, cut.journal);
    VerbFile reader;
    try {
        reader.openToRead(path, Length);
        FAIL() << "read a torn record";
    } catch (const FileError& e) {
        EXPECT_EQ(e.operation(), FileError::Operation::TornStore) << e.what();
        EXPECT_EQ(e.fileName(), path);
    }
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(support::readBytes(path), cut.torn);
    EXPECT_EQ(support::readBytes(journal), cut.journal);
    {
        VerbFile writer;
        writer.open(path, Length);
    }
    EXPECT_EQ(support::readBytes(path), cut.before);

    support::writeBytes(journal, cut.journal);
    reader.openToRead(path, Length);
    VerbRecord read;
    reader.read(2, read);
    expectFields(read, {{0, number(2)}, {1, u"antes"}, {52, u"antes"}}, "record 2");
    reader.close();
    EXPECT_EQ(support::readBytes(journal), cut.journal);
}

// The names are those in the folder the file was opened in: a later change
// of the working folder, to one with a table and a journal of its own,
// neither stops the stores nor touches that other folder's files.
TEST_F(JournalTest, TheWorkingFolderMayChangeWhileOpen)
{
    support::TempDir other;
    support::writeBytes(other.file("esp_verb.dat"), tableOf(2, u"otra"));
    support::writeBytes(other.file("esp_verb.dat-journal"), "");
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.file("").c_str()), 0);
    {
        VerbFile file;
        file.open("esp_verb.dat", Length);
        ASSERT_EQ(::chdir(other.file("").c_str()), 0);
        file.write(1, recordOf({{0, u"aquí"}}));
        file.close();
    }
    ASSERT_EQ(::chdir(before.c_str()), 0);
    EXPECT_EQ(support::readBytes(path).size(), 1060u);
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(support::readBytes(other.file("esp_verb.dat")), tableOf(2, u"otra"));
    EXPECT_TRUE(std::filesystem::exists(other.file("esp_verb.dat-journal")));
}

// ---- What the data file's name leads to ----------------------------------

enum class DataIs { Pipe, LinkToDevZero, LinkToDevNull, LinkToARegularFile };

struct DataKind {
    const char* name;
    DataIs is;
    FileError::Kind refused; // None: taken
};

void PrintTo(const DataKind& c, std::ostream* os) { support::printName(c, os); }

const DataKind DataKinds[] = {
    {"Pipe", DataIs::Pipe, FileError::Kind::Pipe},
    {"LinkToDevZero", DataIs::LinkToDevZero, FileError::Kind::Device},
    {"LinkToDevNull", DataIs::LinkToDevNull, FileError::Kind::Device},
    {"LinkToARegularFile", DataIs::LinkToARegularFile, FileError::Kind::None},
};

class DataFileKind : public VerbFileTest, public ::testing::WithParamInterface<DataKind> {};

// Only a regular file holds a table; a pipe or a device would read as an
// empty one and swallow every store. Refused before anything is made.
TEST_P(DataFileKind, OnlyARegularFileIsTaken)
{
    const DataKind& c = GetParam();
    const std::string table = dir.file("elsewhere.dat");
    switch (c.is) {
    case DataIs::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case DataIs::LinkToDevZero: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); break;
    case DataIs::LinkToDevNull: ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); break;
    case DataIs::LinkToARegularFile:
        support::writeBytes(table, std::string(1060, ' '));
        ASSERT_EQ(::symlink(table.c_str(), path.c_str()), 0);
        break;
    }
    VerbFile file;
    if (c.refused == FileError::Kind::None) {
        file.open(path, Length);
        file.write(2, recordOf({{0, u"ir"}}));
        file.close();
        EXPECT_EQ(std::filesystem::file_size(table), 2120u);
        EXPECT_TRUE(std::filesystem::is_symlink(path));
        return;
    }
    try {
        file.open(path, Length);
        FAIL() << "the open took it";
    } catch (const FileError& e) {
        EXPECT_EQ(e.operation(), FileError::Operation::NotAFile) << e.what();
        EXPECT_EQ(e.kind(), c.refused);
        EXPECT_EQ(e.fileName(), path);
    }
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(Each, DataFileKind, ::testing::ValuesIn(DataKinds), support::caseName);

} // namespace

namespace {

struct AppendCase {
    const char* name;
    std::size_t fileSize; // before the append, made of records of "antes"
    int records;
};

void PrintTo(const AppendCase& c, std::ostream* os) { support::printName(c, os); }

const AppendCase AppendCases[] = {
    {"three_into_an_empty_file", 0, 3},
    {"two_after_two", 2 * Length, 2},
    {"one_after_two", 2 * Length, 1},
    {"over_a_short_last_record", 2 * Length + 300, 3},
    {"after_a_last_record_more_than_half_there", 2 * Length + 700, 2},
};

class VerbFileAppend : public VerbFileTest, public ::testing::WithParamInterface<AppendCase> {};

} // namespace

// The batch leaves the bytes that storing each record after the last, one
// by one, leaves, and no journal.
TEST_P(VerbFileAppend, WritesWhatStoresAfterTheLastOneByOneWrite)
{
    const AppendCase& c = GetParam();
    std::string table = tableOf(3, u"antes");
    table.resize(c.fileSize);
    std::vector<VerbRecord> records;
    for (int i = 0; i < c.records; ++i)
        records.push_back(recordOf({{0, u"añadir " + std::u16string(1, u'a' + i)}, {1, u"足す"}, {52, u"último"}}));

    const std::string byOne = dir.file("by_one.dat");
    support::writeBytes(byOne, table);
    {
        VerbFile file;
        file.open(byOne, Length);
        for (const VerbRecord& record : records)
            file.write(verbdata::recordCount(file.length(), Length) + 1, record);
        file.close();
    }
    support::writeBytes(path, table);
    VerbFile file;
    file.open(path, Length);
    file.append(records);
    EXPECT_EQ(support::readBytes(path), support::readBytes(byOne));
    VerbRecord back;
    file.read(verbdata::recordCount(file.length(), Length), back);
    expectFields(back, {{0, u"añadir " + std::u16string(1, u'a' + c.records - 1)}, {1, u"足す"}, {52, u"último"}},
        "the last appended");
    file.close();
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(Each, VerbFileAppend, ::testing::ValuesIn(AppendCases), support::caseName);

// A large batch is encoded in blocks on several threads: the file gets
// each record's fields as the codec writes them, in order, whatever the
// block sizes, after a last record cut short.
TEST_F(VerbFileTest, ALargeAppendWritesEachRecordInItsPlace)
{
    const std::u16string texts[] = {u"hablar", u"añadiéramos", u"話す", u"¿qué?", u"ｶﾀｶﾅ", u"\u00E6\u0300b",
                                    u"a\U00020B9Fé", u"abcdefghijklmnopqrsá", u"", u"último"};
    const std::size_t kinds = std::size(texts);
    std::vector<VerbRecord> records;
    for (int i = 0; i < 1500; ++i) {
        VerbRecord r;
        for (int f = 0; f < VerbRecord::FieldCount; ++f)
            r.setField(f, texts[static_cast<std::size_t>(i * 7 + f) % kinds] + std::u16string(1, u'0' + i % 10));
        records.push_back(r);
    }
    const std::string before = tableOf(2, u"antes").substr(0, 2 * Length + 300);
    support::writeBytes(path, before);
    VerbFile file;
    file.open(path, Length);
    file.append(records);
    file.close();
    std::string expected = before.substr(0, 2 * Length);
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    for (const VerbRecord& r : records)
        for (int f = 0; f < VerbRecord::FieldCount; ++f) {
            const verbdata::FieldCodec::Slot slot = codec.encode(r.fieldView(f));
            expected.append(slot.data(), slot.size());
        }
    const std::string after = support::readBytes(path);
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t at = 0; at < after.size(); at += Length)
        ASSERT_EQ(after.substr(at, Length), expected.substr(at, Length)) << "record " << at / Length + 1;
}

namespace {

// The journal's writes fail from the fifth on (its header and old bytes,
// three blocks of records, then the failure).
class JournalWritesFail : public verbdata::SystemCalls {
public:
    explicit JournalWritesFail(std::string journal)
        : journal_(std::move(journal))
    {
    }
    int openAt(int folder, const char* name, int flags, mode_t mode) override
    {
        const int fd = SystemCalls::openAt(folder, name, flags, mode);
        if (journal_.ends_with(name))
            journalFd_ = fd;
        return fd;
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override
    {
        if (fd == journalFd_ && ++writes_ >= 5) {
            errno = EIO;
            return -1;
        }
        return SystemCalls::pwrite(fd, buffer, count, offset);
    }

private:
    std::string journal_;
    int journalFd_ = -1;
    int writes_ = 0;
};

} // namespace

// The journal of a large batch is written block by block as the records
// are encoded: a write that fails on the way is reported, the table is
// as it was, and what the journal got means nothing at the next open.
TEST_F(VerbFileTest, ALargeAppendWhoseJournalFailsOnTheWayChangesNothing)
{
    const std::string before = tableOf(2, u"antes");
    support::writeBytes(path, before);
    const std::vector<VerbRecord> records(3000, recordOf({{0, u"añadir"}, {1, u"足す"}}));
    {
        JournalWritesFail calls(path + "-journal");
        VerbFile file(calls);
        file.open(path, Length);
        try {
            file.append(records);
            FAIL() << "no failure reported";
        } catch (const FileError& e) {
            EXPECT_EQ(e.operation(), FileError::Operation::Write);
            EXPECT_EQ(e.errorNumber(), EIO);
        }
        EXPECT_EQ(support::readBytes(path), before);
    }
    VerbFile again;
    again.open(path, Length);
    EXPECT_EQ(again.length(), static_cast<std::int64_t>(before.size()));
    again.close();
    EXPECT_EQ(support::readBytes(path), before);
}

// Past 32,767 the whole batch is refused, nothing written, and the file
// still takes what fits.
TEST_F(VerbFileTest, AnAppendPastTheLastRecordNumberIsRefusedWhole)
{
    support::writeBytes(path, std::string(32765 * Length, ' '));
    VerbFile file;
    file.open(path, Length);
    const std::vector<VerbRecord> three(3, recordOf({{0, u"ser"}}));
    try {
        file.append(three);
        FAIL() << "no refusal";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::TooManyRecords);
    }
    EXPECT_EQ(file.length(), 32765 * Length);
    file.append(std::span(three).first(2));
    EXPECT_EQ(file.length(), 32767 * Length);
    EXPECT_THROW(file.append(std::span(three).first(1)), FileError);
    file.close();
}
