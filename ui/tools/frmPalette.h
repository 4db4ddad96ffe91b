#pragma once

#include <QWidget>

namespace ui {

// 文字パレット: buttons for the Spanish letters a Japanese or US keyboard
// lacks. A click puts its letter at the caret of the card field last used,
// as typing it would (the field's input limit and undo apply). The window
// never takes the focus, so the caret stays where the user was typing; it
// floats beside the card rather than sitting in it, which keeps the card's
// layout as the forms place it.
class frmPalette : public QWidget {
public:
    static constexpr const char16_t* Letters = u"áéíóúüñ¿ÁÉÍÓÚÜÑ¡";

    explicit frmPalette(QWidget& frame);

protected:
    bool event(QEvent* event) override;

private:
    void put(const QString& letter);
};

} // namespace ui
