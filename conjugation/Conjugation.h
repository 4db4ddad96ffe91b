#pragma once

#include <string>

#include "Forms.h"

namespace conjugation {

// What the engine makes of one infinitive.
struct Conjugation {
    enum class Status {
        Conjugated,
        Empty,    // nothing but blanks was given
        NotAVerb, // no -ar, -er, -ir (or -se) ending, or letters Spanish does not write
    };
    Status status = Status::Empty;

    // The card's fields: 0 the infinitive as given (without surrounding
    // blanks), 1 and 2 the participles, 3 and 4 empty, then the eight
    // tenses; with the other spellings a check accepts.
    Forms forms;

    // The model, for the user: "規則動詞 (-ar)", "e→ie", "tener 型",
    // "不規則動詞 ser"; spelling changes follow ("・綴り c→qu").
    std::u16string model;
    // The verb is not in the table and was conjugated as regular.
    bool regularByDefault = false;
    bool reflexive = false;

    bool conjugated() const { return status == Status::Conjugated; }
    const std::u16string& field(int index) const { return forms.field[std::size_t(index)]; }
    // One sentence for the user, in Japanese: the model, that the verb was
    // taken as regular, or why it could not be conjugated.
    std::u16string summary() const;
};

} // namespace conjugation
