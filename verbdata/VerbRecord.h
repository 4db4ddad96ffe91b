#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "vocabulary/RecordLayout.h"

namespace verbdata {

// One Spanish verb: 53 fields of exactly 20 UTF-16 code units each, laid
// out as vocabulary/RecordLayout.h says.
class VerbRecord {
public:
    static constexpr int FieldCount = vocabulary::FieldCount;
    static constexpr int FieldWidth = vocabulary::FieldWidth;
    static constexpr int FormCount = vocabulary::FormCount;
    static constexpr int FirstForm = vocabulary::field::FirstForm;

    // A record never assigned holds 20 U+0000 in every field.
    VerbRecord() = default;

    // Keeps the first 20 code units and fills with blanks. A surrogate pair
    // that the cut would split gives way to a blank.
    void setField(int index, std::u16string_view text);
    std::u16string field(int index) const;
    std::u16string_view fieldView(int index) const;

    std::u16string Infinitive() const { return field(0); }
    std::u16string PastParticiple() const { return field(1); }
    std::u16string PresentParticiple() const { return field(2); }
    std::u16string Extra1() const { return field(3); }
    std::u16string Extra2() const { return field(4); }
    std::u16string Forms(int k) const { return field(FirstForm + k); }

    void setInfinitive(std::u16string_view t) { setField(0, t); }
    void setPastParticiple(std::u16string_view t) { setField(1, t); }
    void setPresentParticiple(std::u16string_view t) { setField(2, t); }
    void setExtra1(std::u16string_view t) { setField(3, t); }
    void setExtra2(std::u16string_view t) { setField(4, t); }
    void setForms(int k, std::u16string_view t) { setField(FirstForm + k, t); }

    bool operator==(const VerbRecord&) const = default;

private:
    std::array<std::array<char16_t, FieldWidth>, FieldCount> fields_{};
};

// The fixed-width rule on its own: the 20 code units a field keeps of a text.
std::u16string fixedWidth(std::u16string_view text);

// The value without its filling: trailing blanks and U+0000 removed.
std::u16string_view withoutFilling(std::u16string_view text);

// The value as it reads: without its filling and without leading blanks.
std::u16string_view trimmed(std::u16string_view text);

} // namespace verbdata
