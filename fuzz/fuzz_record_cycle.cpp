// The record cycle on an arbitrary file: the input is the whole data file.
//
// It opens with a record length of 1060 and reports the input's length.
// Every counted record (the first 16 on huge inputs) and the one after them
// read without a fault; a record that lies wholly past the end reads as
// blanks.
//
// Two stores follow, and each must read back exactly as predicted:
// - record 1 as it was read, stored unedited: it reads back the same,
//   except that bytes the codec could not read (U+FFFD) are now '?';
// - a record of texts picked from an alphabet whose file forms are known,
//   stored just past the last counted record or one further (the gap of two
//   adds without a store): each field reads back as its text cut to 20
//   code units, then to the whole characters that fit in 20 bytes, with
//   '?' for a character the file cannot hold.
// No other byte of the file changes; a gap reads back as zero bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "verbdata/RecordArithmetic.h"
#include "Require.h"
#include "verbdata/VerbFile.h"
#include "verbdata/VerbRecord.h"

using verbdata::VerbFile;
using verbdata::VerbRecord;

namespace {

constexpr int RecordLength = 1060;
constexpr std::int64_t MostReads = 16;

// A character, its code units, what the file turns it into when read back,
// and how many bytes that takes in the file.
struct Glyph {
    std::u16string text;
    std::u16string readBack;
    std::size_t bytes;
};

const std::vector<Glyph>& alphabet()
{
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> g;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            g.push_back({std::u16string(1, c), std::u16string(1, c), 1});
        for (char16_t c : std::u16string(u"áéíóúüñÁÉÍÓÚÜÑ¡¿あ日本語活用ー"))
            g.push_back({std::u16string(1, c), std::u16string(1, c), 2});
        g.push_back({u"ｱ", u"ｱ", 1});          // half-width katakana: one byte
        g.push_back({u"\U0001F600", u"?", 1}); // no form in the file
        g.push_back({u"ก", u"?", 1});
        return g;
    }();
    return glyphs;
}

// The field a list of glyphs gives after a store and a read.
std::u16string expectedField(const std::vector<const Glyph*>& glyphs)
{
    std::u16string out;
    std::size_t units = 0;
    std::size_t bytes = 0;
    for (const Glyph* g : glyphs) {
        units += g->text.size();
        bytes += g->bytes;
        if (units > VerbRecord::FieldWidth || bytes > 20)
            break;
        out += g->readBack;
    }
    out.resize(VerbRecord::FieldWidth, u' ');
    return out;
}

// A folder of this process's own, removed at exit.
std::string scratchFolder;

void removeScratch()
{
    unlink((scratchFolder + "/esp_verb.dat").c_str());
    rmdir(scratchFolder.c_str());
}

std::string scratchFile()
{
    // tmpfs when there is one, so that each store's fdatasync costs nothing.
    const char* tmp = getenv("TMPDIR");
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp ? tmp : "/tmp";
    std::string dir = base + "/tavorin-fuzz-XXXXXX";
    FUZZ_REQUIRE(mkdtemp(dir.data()) != nullptr);
    scratchFolder = dir;
    atexit(removeScratch);
    return dir + "/esp_verb.dat";
}

std::string contents(const std::string& path)
{
    std::string bytes;
    int fd = ::open(path.c_str(), O_RDONLY);
    FUZZ_REQUIRE(fd >= 0);
    char buffer[65536];
    ssize_t r;
    while ((r = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(r));
    ::close(fd);
    return bytes;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FUZZ_REQUIRE(fd >= 0);
    FUZZ_REQUIRE(::write(fd, data, size) == static_cast<ssize_t>(size));
    ::close(fd);
}

VerbRecord withQuestionMarks(VerbRecord record)
{
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        std::u16string f = record.field(i);
        std::replace(f.begin(), f.end(), char16_t(0xFFFD), u'?');
        record.setField(i, f);
    }
    return record;
}

// Takes the input's bytes in turn, from the start again when they run out.
class ByteStream {
public:
    ByteStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return size_ == 0 ? 0 : data_[at_++ % size_]; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = scratchFile();
    writeFile(path, data, size);
    const std::int64_t length = static_cast<std::int64_t>(size);

    VerbFile file;
    file.open(path, RecordLength);
    FUZZ_REQUIRE(file.length() == length);
    const std::int64_t count = verbdata::recordCount(length, RecordLength);

    VerbRecord record;
    for (std::int64_t n = 1; n <= std::min(count, MostReads); ++n)
        file.read(n, record);
    file.read(count + 1, record);
    if (count * RecordLength >= length)
        for (int i = 0; i < VerbRecord::FieldCount; ++i)
            FUZZ_REQUIRE(record.fieldView(i) == std::u16string(VerbRecord::FieldWidth, u' '));

    VerbRecord first;
    file.read(1, first);
    file.write(1, first);
    VerbRecord back;
    file.read(1, back);
    FUZZ_REQUIRE(back == withQuestionMarks(first));

    ByteStream stream(data, size);
    const std::vector<Glyph>& glyphs = alphabet();
    VerbRecord made;
    std::vector<std::u16string> expected;
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        std::vector<const Glyph*> picked(stream.next() % 26);
        std::u16string text;
        for (const Glyph*& g : picked) {
            g = &glyphs[stream.next() % glyphs.size()];
            text += g->text;
        }
        made.setField(i, text);
        expected.push_back(expectedField(picked));
    }
    const std::int64_t target = std::max<std::int64_t>(count, 1) + 1 + (stream.next() & 1);
    file.write(target, made);
    file.read(target, back);
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        FUZZ_REQUIRE(back.fieldView(i) == expected[i]);
    file.close();

    // Only the two stored records changed; the file grew to the last one.
    const std::string after = contents(path);
    const std::size_t targetStart = static_cast<std::size_t>((target - 1) * RecordLength);
    FUZZ_REQUIRE(after.size() == targetStart + RecordLength);
    for (std::size_t at = RecordLength; at < targetStart; ++at)
        FUZZ_REQUIRE(after[at] == (at < size ? static_cast<char>(data[at]) : '\0'));
    return 0;
}
