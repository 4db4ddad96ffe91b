#pragma once

#include <QString>
#include <QValidator>

namespace ui {

// Lets a card field hold only what its 20-byte slot in the file keeps:
// at most 20 characters whose file form fits in 20 bytes.
//
// An edit of which nothing fits (typing into a full field) is refused the
// way a line edit refuses typing past its maximum length: the edit is
// undone and the field's undo history stays. A longer insertion (a paste)
// keeps what fits of its start, and the text after the caret stays.
//
// One validator serves one field: it remembers the field's last text.
class FieldLimitValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

    static bool fits(const QString& text);

private:
    // Every change of the field's text passes through validate(), so this is
    // the text the field held before the edit being validated.
    mutable QString m_accepted;
};

} // namespace ui
