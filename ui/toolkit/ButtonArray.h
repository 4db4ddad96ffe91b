#pragma once

#include "toolkit/CommandButton.h"

#include <QString>

#include <functional>
#include <vector>

namespace toolkit {

// A control array of command buttons: element i is named "<name>_<i>" and every
// element's click calls one handler with its index.
class ButtonArray {
public:
    using ClickHandler = std::function<void(int index)>;

    ButtonArray(QWidget* parent, const QString& name, int count, ClickHandler onClick = {});
    ButtonArray(const ButtonArray&) = delete;
    ButtonArray& operator=(const ButtonArray&) = delete;

    void setOnClick(ClickHandler onClick) { m_onClick = std::move(onClick); }

    CommandButton* operator[](int index) const { return m_buttons.at(static_cast<size_t>(index)); }
    int count() const { return static_cast<int>(m_buttons.size()); }

private:
    std::vector<CommandButton*> m_buttons;
    ClickHandler m_onClick;
};

} // namespace toolkit
