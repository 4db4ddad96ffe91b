#include "StoreSeries.h"

#include <cstdio>
#include <cstring>

#include "verbdata/FieldCodec.h"

namespace faults {

std::int64_t seriesRecordNumber(int s) { return s % 40 + 1; }

verbdata::VerbRecord seriesRecord(int s)
{
    verbdata::VerbRecord record;
    for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i) {
        char head[16];
        std::snprintf(head, sizeof head, "#%06d f%02d ", s, i);
        std::u16string text(head, head + std::strlen(head));
        // Double-byte letters keep the codec's own path in the series.
        text += u"añadí";
        record.setField(i, text);
    }
    return record;
}

std::string seriesBytes(int s)
{
    const verbdata::VerbRecord record = seriesRecord(s);
    std::string bytes;
    for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i) {
        const auto slot = verbdata::FieldCodec::local().encode(record.fieldView(i));
        bytes.append(slot.data(), slot.size());
    }
    return bytes;
}

std::optional<int> seriesStoreOf(const std::string& bytes)
{
    if (bytes.size() < 7 || bytes[0] != '#')
        return std::nullopt;
    int s = 0;
    for (int i = 1; i < 7; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return std::nullopt;
        s = s * 10 + (bytes[i] - '0');
    }
    if (bytes != seriesBytes(s))
        return std::nullopt;
    return s;
}

} // namespace faults
