#include "CsvWriter.h"

#include "Utf8.h"
#include "vocabulary/Names.h"

namespace exchange {

namespace {

bool needsApostrophe(std::u16string_view text)
{
    if (text.empty())
        return false;
    switch (text[0]) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
    case u'\'':
        return true;
    default:
        return false;
    }
}

bool needsQuotes(std::string_view bytes)
{
    for (char c : bytes)
        if (c == ',' || c == '"' || c == '\r' || c == '\n' || c == '\t')
            return true;
    return false;
}

} // namespace

CsvWriter::CsvWriter()
{
    out_ = "\xEF\xBB\xBF";
}

void CsvWriter::cell(std::u16string_view text)
{
    if (cellsInRow_ > 0)
        out_.push_back(',');
    ++cellsInRow_;
    lastWasEmpty_ = text.empty();
    scratch_.clear();
    if (needsApostrophe(text))
        scratch_.push_back('\'');
    appendUtf8(scratch_, text);
    if (!needsQuotes(scratch_)) {
        out_ += scratch_;
        return;
    }
    out_.push_back('"');
    for (char c : scratch_) {
        if (c == '"')
            out_.push_back('"');
        out_.push_back(c);
    }
    out_.push_back('"');
}

void CsvWriter::endRow()
{
    if (cellsInRow_ == 1 && lastWasEmpty_)
        out_ += "\"\"";
    out_ += "\r\n";
    cellsInRow_ = 0;
}

std::string csvText(std::span<const verbdata::VerbRecord> records)
{
    using verbdata::VerbRecord;
    CsvWriter writer;
    writer.reserve(records.size() * 500 + 1024);
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        writer.cell(vocabulary::fieldName(i));
    writer.endRow();
    for (const VerbRecord& record : records) {
        for (int i = 0; i < VerbRecord::FieldCount; ++i)
            writer.cell(verbdata::withoutFilling(record.fieldView(i)));
        writer.endRow();
    }
    return writer.take();
}

} // namespace exchange
