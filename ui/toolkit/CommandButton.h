#pragma once

#include <QPushButton>

namespace toolkit {

// A push button with the flat look: its colour, a one-pixel border, no bevel.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* parent = nullptr);
    explicit CommandButton(const QString& caption, QWidget* parent = nullptr);

    void setCaption(const QString& caption) { setText(caption); }
    // A button that is no tab stop is still reached with the mouse.
    void setTabStop(bool tabStop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace toolkit
