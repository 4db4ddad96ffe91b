#pragma once

#include <string>

namespace editing {

// The conjugation card as record editing sees it: 53 text fields.
class CardView {
public:
    virtual ~CardView() = default;
    virtual void setFieldText(int index, const std::u16string& text) = 0;
    virtual std::u16string fieldText(int index) const = 0;
};

} // namespace editing
