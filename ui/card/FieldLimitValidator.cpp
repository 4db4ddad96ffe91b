#include "FieldLimitValidator.h"

#include <algorithm>

#include "verbdata/FieldCodec.h"
#include "verbdata/VerbRecord.h"

namespace ui {

namespace {

std::u16string_view unitsOf(QStringView text)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

int characterLength(const QString& text, int at)
{
    return at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate() ? 2 : 1;
}

// Drops from text[from, to) every character the file cannot hold; the caret
// keeps its place among what stays.
void dropUnholdable(QString& text, int from, int to, int& caret)
{
    for (int at = from; at < to;) {
        const int count = characterLength(text, at);
        if (FieldLimitValidator::holdable(QStringView(text).mid(at, count))) {
            at += count;
            continue;
        }
        text.remove(at, count);
        to -= count;
        if (caret > at)
            caret = std::max(at, caret - count);
    }
}

} // namespace

bool FieldLimitValidator::fits(const QString& text)
{
    if (text.size() > verbdata::VerbRecord::FieldWidth)
        return false;
    return verbdata::FieldCodec::local().encodedLength(unitsOf(text)) <= verbdata::FieldCodec::SlotSize;
}

bool FieldLimitValidator::holdable(QStringView character)
{
    if (character.size() == 1 && character.at(0).unicode() < 0x80)
        return true;
    // The codec writes "?" for what has no code of its own.
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    const std::u16string_view units = unitsOf(character);
    return !(codec.encodedLength(units) == 1 && codec.encode(units)[0] == '?');
}

QValidator::State FieldLimitValidator::validate(QString& input, int& pos) const
{
    if (m_showing) {
        m_accepted = input;
        return Acceptable;
    }
    // What the edit brought in lies between what it kept of the old text's
    // start and of its end; only that is looked at, so a character read
    // from the file stays while the user edits around it.
    qsizetype head = 0;
    const qsizetype shorter = std::min(input.size(), m_accepted.size());
    while (head < shorter && input.at(head) == m_accepted.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && input.at(input.size() - 1 - tail) == m_accepted.at(m_accepted.size() - 1 - tail))
        ++tail;
    // Never split a pair of code units at either edge.
    if (head > 0 && input.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && input.at(input.size() - tail).isLowSurrogate())
        --tail;

    QString kept = input;
    int caret = pos;
    dropUnholdable(kept, static_cast<int>(head), static_cast<int>(input.size() - tail), caret);
    if (kept == input && fits(kept)) {
        m_accepted = input;
        return Acceptable;
    }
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
