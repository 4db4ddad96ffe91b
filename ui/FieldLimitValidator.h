#pragma once

#include <QValidator>

namespace ui {

// Lets a card field hold only what its 20-byte slot in the file keeps:
// at most 20 characters whose file form fits in 20 bytes. What goes past
// that is cut from the end of what was just typed or pasted, so typing
// into a full field is refused and a paste keeps what fits.
class FieldLimitValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

    static bool fits(const QString& text);
};

} // namespace ui
