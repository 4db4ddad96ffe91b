#pragma once

#include <QLabel>

class QIcon;

namespace toolkit {

// A picture box: shows an image at its top-left corner and may hold other controls.
class Picture : public QLabel {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);

    // Picks the icon's image for the box size.
    void setIcon(const QIcon& icon, const QSize& size);
    // A flat one-pixel border, or none.
    void setBorder(bool border);
};

} // namespace toolkit
