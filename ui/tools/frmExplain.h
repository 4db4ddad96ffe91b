#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QWidget>

#include "vocabulary/RecordLayout.h"

class QLabel;

namespace editing {
class ModRecord;
} // namespace editing

namespace ui {

// 活用の解説: a tool window of the frame's that shows the card's verb as a
// paradigm, the letters that differ from the regular endings on the verb's
// own stem marked (coloured and underlined, so not by colour alone), the
// persons at the left of each row, each form's tense, person and reason as
// its tooltip, the model, the notes that apply (missing forms, the
// impersonal form, other accepted spellings) and each tense's note on its
// title. Read-only: it never touches the record.
class frmExplain : public QWidget {
public:
    frmExplain(QWidget& frame, editing::ModRecord& modRecord);

    // Reads the card's infinitive again and shows its verb when it changed.
    void follow();

    QLabel* lblVerb = nullptr;
    QLabel* lblModel = nullptr;
    QLabel* lblNotes = nullptr;
    // The participles (1, 2) and the forms (5 .. 52); null for the others.
    std::array<QLabel*, vocabulary::FieldCount> lblForm{};
    std::array<QLabel*, vocabulary::TenseCount> lblTense{};

protected:
    void showEvent(QShowEvent* event) override;

private:
    void explain(const QString& infinitive);

    editing::ModRecord& modRecord;
    // The infinitive shown, trimmed; none before the first showing.
    std::optional<QString> shown_;
};

} // namespace ui
