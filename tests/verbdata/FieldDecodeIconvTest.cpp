// The field decoder reads through tables filled from iconv; here every byte
// and every double-byte code, placed in a field, must read exactly as glibc's
// iconv reads the same field when asked directly.
#include "verbdata/FieldCodec.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <iconv.h>

#include <gtest/gtest.h>

namespace {

using verbdata::FieldCodec;

class Converter {
public:
    Converter(const char* from)
        : cd_(iconv_open("UTF-16LE", from))
    {
    }
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts from `in` on until the end or the first byte iconv refuses;
    // returns whether it reached the end, and leaves `in` where it stopped.
    bool run(const char*& in, std::size_t& left, std::u16string& out, bool whole = false)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char16_t buffer[64];
        char* to = reinterpret_cast<char*>(buffer);
        std::size_t room = sizeof buffer;
        const std::size_t r = iconv(cd_, const_cast<char**>(&in), &left, &to, &room);
        const bool failed = r == static_cast<std::size_t>(-1);
        iconv(cd_, nullptr, nullptr, &to, &room);
        const std::size_t units = static_cast<std::size_t>(to - reinterpret_cast<char*>(buffer)) / 2;
        if (!failed || !whole)
            out.append(buffer, units);
        return !failed && left == 0;
    }

private:
    iconv_t cd_;
};

// What the file's fields mean, from iconv alone: CP932 read on as far as it
// goes; where it stops, a code of rows 0x85/0x86 read as Shift_JIS-2004;
// failing that, the byte reads as U+FFFD and reading starts again after it.
std::u16string iconvReading(const std::string& field, Converter& cp932, Converter& x0213)
{
    std::u16string text;
    const char* in = field.data();
    std::size_t left = field.size();
    while (!cp932.run(in, left, text)) {
        const unsigned char lead = static_cast<unsigned char>(*in);
        if ((lead == 0x85 || lead == 0x86) && left >= 2) {
            const char* pair = in;
            std::size_t pairLeft = 2;
            std::u16string code;
            if (x0213.run(pair, pairLeft, code, true) && !code.empty()) {
                text += code;
                in += 2;
                left -= 2;
                continue;
            }
        }
        text += u'\uFFFD';
        ++in;
        --left;
    }
    return text;
}

std::string hex(const std::string& bytes)
{
    std::string s;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        s += b;
    }
    return s;
}

struct Decoding : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(cp932.ok());
        ASSERT_TRUE(x0213.ok());
    }

    // Decodes each field both ways; reports the first few that differ.
    void expectAsIconv(const std::vector<std::string>& fields)
    {
        FieldCodec& codec = FieldCodec::local();
        int wrong = 0;
        for (const std::string& field : fields) {
            const std::u16string want = iconvReading(field, cp932, x0213);
            // Guard units after the field's room: the decoder must never write there.
            constexpr char16_t Guard = 0xBEEF;
            std::u16string out(field.size() + 8, Guard);
            const std::size_t n = codec.decode(field.data(), field.size(), out.data());
            const bool guarded = n <= field.size()
                && out.find_first_not_of(Guard, field.size()) == std::u16string::npos;
            out.resize(std::min(n, out.size()));
            if ((out != want || !guarded) && ++wrong <= 8)
                ADD_FAILURE() << "field " << hex(field) << (guarded ? "" : "written past its room");
        }
        EXPECT_EQ(wrong, 0);
    }

    Converter cp932{"CP932"};
    Converter x0213{"SHIFT_JISX0213"};
};

// Each byte at the head of a field, followed by letters and blanks, and as
// the last byte, where a lead byte has no trail.
TEST_F(Decoding, EveryByteReadsAsIconvReadsIt)
{
    std::vector<std::string> fields;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        std::string head = "?ar" + std::string(17, ' ');
        head[0] = c;
        std::string tail(20, ' ');
        tail[19] = c;
        fields.push_back(head);
        fields.push_back(tail);
        fields.push_back({'x', c, 'x'});
    }
    expectAsIconv(fields);
}

// Each lead byte with each trail in the middle of a field, where a refused
// pair must not take the letters after it, and at the field's end.
TEST_F(Decoding, EveryBytePairReadsAsIconvReadsIt)
{
    std::vector<std::string> fields;
    fields.reserve(2 * 256 * 256);
    for (int lead = 0; lead < 256; ++lead)
        for (int trail = 0; trail < 256; ++trail) {
            std::string middle = "ab??cd" + std::string(14, ' ');
            std::string end(20, ' ');
            middle[2] = end[18] = static_cast<char>(lead);
            middle[3] = end[19] = static_cast<char>(trail);
            fields.push_back(middle);
            fields.push_back(end);
        }
    expectAsIconv(fields);
}

} // namespace
