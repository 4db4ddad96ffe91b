#include "toolkit/ButtonArray.h"

namespace toolkit {

ButtonArray::ButtonArray(QWidget* parent, const QString& name, int count, ClickHandler onClick)
    : m_onClick(std::move(onClick))
{
    m_buttons.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto* button = new CommandButton(parent);
        button->setObjectName(name + QLatin1Char('_') + QString::number(i));
        QObject::connect(button, &QPushButton::clicked, button, [this, i] {
            if (m_onClick)
                m_onClick(i);
        });
        m_buttons.push_back(button);
    }
}

} // namespace toolkit
