#pragma once

#include <QWidget>
#include <QtGlobal>

namespace toolkit {

// An unfilled one-pixel rectangle drawn over the form; clicks pass through it.
class ShapeRect : public QWidget {
    Q_OBJECT
public:
    explicit ShapeRect(QWidget* parent = nullptr);

    void setBorderColor(quint32 value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint32 m_borderColor;
};

} // namespace toolkit
