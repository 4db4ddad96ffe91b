#include "RecordSearchOverlay.h"

#include <utility>

namespace editing {

void RecordSearchOverlay::setRecord(int record, Texts texts)
{
    records_[record] = std::move(texts);
}

void RecordSearchOverlay::setRecord(int record, const CardView& card)
{
    Texts texts;
    for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i)
        texts[static_cast<std::size_t>(i)] = card.fieldText(i);
    setRecord(record, std::move(texts));
}

const RecordSearchOverlay::Texts* RecordSearchOverlay::find(int record) const
{
    const auto it = records_.find(record);
    return it == records_.end() ? nullptr : &it->second;
}

} // namespace editing
