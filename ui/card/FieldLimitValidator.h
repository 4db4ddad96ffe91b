#pragma once

#include <QString>
#include <QStringView>
#include <QValidator>

namespace ui {

// Lets a card field hold only what its 20-byte slot in the file keeps:
// at most 20 characters whose file form fits in 20 bytes, each of which the
// file can hold (a CP932 or accented-row code; the file layer would write
// any other as "?").
//
// An edit of which nothing fits (typing into a full field, an emoji) is
// refused the way a line edit refuses typing past its maximum length: the
// edit is undone and the field's undo history stays. A longer insertion (a
// paste, an input method's text) keeps what the file holds of it and what
// fits of its start, and the text after the caret stays.
//
// One validator serves one field: it remembers the field's last text.
class FieldLimitValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

    static bool fits(const QString& text);
    // The file has a code for this one character (one or two code units).
    static bool holdable(QStringView character);

    // While set, texts are taken as given: a record read from the file is
    // shown whole, whatever it holds; the limits are for what the user enters.
    void setShowing(bool showing) { m_showing = showing; }

private:
    // Every change of the field's text passes through validate(), so this is
    // the text the field held before the edit being validated.
    mutable QString m_accepted;
    bool m_showing = false;
};

} // namespace ui
