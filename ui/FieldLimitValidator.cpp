#include "FieldLimitValidator.h"

#include "FieldCodec.h"
#include "VerbRecord.h"

namespace ui {

bool FieldLimitValidator::fits(const QString& text)
{
    if (text.size() > verbdata::VerbRecord::FieldWidth)
        return false;
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    return verbdata::FieldCodec::local().encodedLength(units) <= verbdata::FieldCodec::SlotSize;
}

QValidator::State FieldLimitValidator::validate(QString& input, int& pos) const
{
    if (fits(input)) {
        m_accepted = input;
        return Acceptable;
    }
    QString kept = input;
    int caret = pos;
    while (!fits(kept)) {
        // Drop the character just before the caret (the end of what was
        // inserted); with the caret at the start, drop the last one.
        int at = caret > 0 ? caret - 1 : static_cast<int>(kept.size()) - 1;
        int count = 1;
        if (at > 0 && kept.at(at).isLowSurrogate() && kept.at(at - 1).isHighSurrogate()) {
            --at;
            count = 2;
        }
        kept.remove(at, count);
        if (caret > at)
            caret = at;
    }
    // Nothing of the edit is left: refusing it lets the line edit undo just
    // this edit, which a changed text would not (it starts a new history).
    if (kept == m_accepted)
        return Invalid;
    input = kept;
    pos = caret;
    m_accepted = kept;
    return Acceptable;
}

} // namespace ui
