#pragma once

#include <array>
#include <optional>

#include <QObject>
#include <QPalette>
#include <QString>

#include "vocabulary/RecordLayout.h"

namespace toolkit {
class TextField;
}

namespace ui {

// The card's two conjugation commands, on its 53 fields: filling the empty
// ones from the infinitive, and marking those that differ from the rules.
// Neither touches the record: a filled text is an edit like a typed one,
// and a mark is only the field's colour and a line of its tooltip.
class CardConjugation {
public:
    explicit CardConjugation(const std::array<toolkit::TextField*, vocabulary::FieldCount>& fields);
    ~CardConjugation();
    CardConjugation(const CardConjugation&) = delete;
    CardConjugation& operator=(const CardConjugation&) = delete;

    // Puts the rules' form into each empty field the rules give, as if
    // typed; a form the field would not take stays out. Returns what the
    // user is told: the model, and which fields were left empty.
    QString fill();

    // Marks each field whose text differs from the rules (another accepted
    // spelling is no difference, nor an empty field), after taking off the
    // marks of an earlier check. Returns what the user is told: the model
    // and how many differ.
    QString check();

    // The mark goes when the field's text changes or a record is shown.
    void unmark(int index);

private:
    void mark(int index, const QString& tip);

    const std::array<toolkit::TextField*, vocabulary::FieldCount>& fields_;
    // A marked field's palette and tooltip before the mark.
    std::array<std::optional<QPalette>, vocabulary::FieldCount> plain_;
    std::array<QString, vocabulary::FieldCount> plainTips_;
    // The fields outlive this: their text changes stop reaching it with it.
    std::array<QMetaObject::Connection, vocabulary::FieldCount> edits_;
};

} // namespace ui
