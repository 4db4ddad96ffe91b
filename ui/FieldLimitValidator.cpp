#include "FieldLimitValidator.h"

#include "FieldCodec.h"
#include "VerbRecord.h"

namespace ui {

bool FieldLimitValidator::fits(const QString& text)
{
    if (text.size() > verbdata::VerbRecord::FieldWidth)
        return false;
    const std::u16string units = text.toStdU16String();
    return verbdata::FieldCodec::local().encodedLength(units) <= verbdata::FieldCodec::SlotSize;
}

QValidator::State FieldLimitValidator::validate(QString& input, int& pos) const
{
    while (!fits(input)) {
        // Drop the character just before the caret (the end of what was
        // inserted); with the caret at the start, drop the last one.
        int at = pos > 0 ? pos - 1 : static_cast<int>(input.size()) - 1;
        int count = 1;
        if (at > 0 && input.at(at).isLowSurrogate() && input.at(at - 1).isHighSurrogate()) {
            --at;
            count = 2;
        }
        input.remove(at, count);
        if (pos > at)
            pos = at;
    }
    return Acceptable;
}

} // namespace ui
