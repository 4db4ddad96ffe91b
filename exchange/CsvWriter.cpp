/*
 * Builds CSV text in one growing buffer. Cells pass through cellUtf8(), which sets the separator,
 * guard and quotes, and endRow() closes the row and resets the cell count the next separator
 * depends on. Both csvText() overloads run the same loop over a RecordFeed.
 */
#include "CsvWriter.h"

#include "Utf8.h"
#include "vocabulary/Names.h"

namespace exchange {

namespace {

// The first unit decides, and every sign that does is ASCII: the first
// byte of the UTF-8 tells as well.
bool needsApostrophe(std::string_view text) { return !text.empty() && guardedStart(text[0]); }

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
    // Written at construction and not by clear(), so a stream handed on in pieces has the mark
    // only at its start.
    out_ = "\xEF\xBB\xBF";
}

void CsvWriter::cell(std::u16string_view text)
{
    scratch_.clear();
    appendUtf8(scratch_, text);
    cellUtf8(scratch_);
}

void CsvWriter::cellUtf8(std::string_view text)
{
    if (cellsInRow_ > 0)
        out_.push_back(',');
    ++cellsInRow_;
    lastWasEmpty_ = text.empty();
    const bool apostrophe = needsApostrophe(text);
    if (!needsQuotes(text)) {
        if (apostrophe)
            out_.push_back('\'');
        out_ += text;
        return;
    }
    // The apostrophe goes inside the quotes, because a quote opens a quoted cell only as its first
    // character: -a,"b becomes "'-a,""b".
    out_.push_back('"');
    if (apostrophe)
        out_.push_back('\'');
    for (char c : text) {
        if (c == '"')
            out_.push_back('"');
        out_.push_back(c);
    }
    out_.push_back('"');
}

void CsvWriter::endRow()
{
    // The check needs both values: an empty last cell after others already has a comma before it,
    // so that row is not blank.
    if (cellsInRow_ == 1 && lastWasEmpty_)
        out_ += "\"\"";
    out_ += "\r\n";
    cellsInRow_ = 0;
}

void CsvWriter::headingRow()
{
    for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i)
        cell(vocabulary::fieldName(i));
    endRow();
}

void CsvWriter::row(const ExportFields& fields)
{
    for (int i = 0; i < ExportFields::Count; ++i)
        cellUtf8(fields.field(i));
    endRow();
}

namespace {

std::string wholeCsv(RecordFeed feed)
{
    CsvWriter writer;
    // An estimate only, 6024 bytes for 10 records; the buffer still grows past it.
    writer.reserve(static_cast<std::size_t>(feed.count()) * 500 + 1024);
    writer.headingRow();
    ExportFields fields;
    while (feed.next(fields))
        writer.row(fields);
    return writer.take();
}

} // namespace

std::string csvText(std::span<const verbdata::VerbRecord> records) { return wholeCsv(RecordFeed(records)); }

std::string csvText(const StoredRecords& records) { return wholeCsv(RecordFeed(records)); }

} // namespace exchange
