#pragma once

#include <string>

namespace editing {

// The label and scroll bar that show the current record number.
// setPosition moves the indicator alone: the one setting it has made the
// record current and loads it itself. A lower maximum may move the position
// down with it, and that runs the indicator's change handling, which makes
// the record there current and loads it, before setMaximum returns.
class RecordIndicator {
public:
    virtual ~RecordIndicator() = default;
    virtual void setLabel(const std::u16string& text) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
};

} // namespace editing
