#pragma once

#include <string>

namespace editing {

// The label and scroll bar that show the current record number.
// setPosition to a new value runs the indicator's change handling, which
// makes that record current and loads it, before setPosition returns.
class RecordIndicator {
public:
    virtual ~RecordIndicator() = default;
    virtual void setLabel(const std::u16string& text) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
};

} // namespace editing
