/*
 * Each export wraps its records, decoded or stored, in a RecordFeed and passes it through one
 * shared loop: the feed fills the fields, the CSV or Anki writer appends them to its buffer, and
 * the buffer is emptied into a FileReplacement. Only the final commit replaces the target, so an
 * exception on the way leaves the earlier file as it was. Import planning instead reads its file
 * whole first.
 */
#include "Export.h"

#include "CsvWriter.h"
#include "FileAccess.h"

namespace exchange {

namespace {

// Record after record into `writer`, its bytes handed to the file each
// time they pass the buffer's size, so that memory stays the same at any
// table size.
template <typename Writer, typename Put>
void stream(RecordFeed feed, Writer& writer, Put put, const std::string& path, const OwnFiles& keep,
            WriteCalls& calls)
{
    // Made before the first record is read, so a refused target throws before any table is
    // touched.
    FileReplacement file(path, keep, calls);
    // The size is checked only after a whole record is added, so the buffer overshoots: 256 KiB
    // plus a quarter gives 320 KiB.
    writer.reserve(ExportBufferBytes + (ExportBufferBytes >> 2));
    ExportFields fields;
    while (feed.next(fields)) {
        put(writer, fields);
        if (writer.bytes().size() >= ExportBufferBytes) {
            file.write(writer.bytes());
            writer.clear();
        }
    }
    // What stayed below the threshold, which for a small table is the entire text.
    file.write(writer.bytes());
    writer.clear();
    file.commit();
}

void streamCsv(RecordFeed feed, const std::string& path, const OwnFiles& keep, WriteCalls& calls)
{
    CsvWriter writer;
    // Goes into the buffer ahead of the loop, so a table without records still gets its heading.
    writer.headingRow();
    stream(feed, writer, [](CsvWriter& w, const ExportFields& f) { w.row(f); }, path, keep, calls);
}

void streamAnki(RecordFeed feed, const std::string& path, const OwnFiles& keep, std::u16string_view deck,
                WriteCalls& calls)
{
    AnkiWriter writer(deck);
    stream(feed, writer, [](AnkiWriter& w, const ExportFields& f) { w.record(f); }, path, keep, calls);
}

} // namespace

void exportCsv(std::span<const verbdata::VerbRecord> records, const std::string& path, const OwnFiles& keep,
               WriteCalls& calls)
{
    streamCsv(RecordFeed(records), path, keep, calls);
}

void exportAnki(std::span<const verbdata::VerbRecord> records, const std::string& path, const OwnFiles& keep,
                std::u16string_view deck, WriteCalls& calls)
{
    streamAnki(RecordFeed(records), path, keep, deck, calls);
}

void exportCsv(const StoredRecords& records, const std::string& path, const OwnFiles& keep, WriteCalls& calls)
{
    streamCsv(RecordFeed(records), path, keep, calls);
}

void exportAnki(const StoredRecords& records, const std::string& path, const OwnFiles& keep,
                std::u16string_view deck, WriteCalls& calls)
{
    streamAnki(RecordFeed(records), path, keep, deck, calls);
}

ImportPlan planImportFile(const std::string& path, std::int64_t currentCount, WriteCalls& calls)
{
    return ImportPlan::make(readWholeFile(path, calls), currentCount);
}

} // namespace exchange
