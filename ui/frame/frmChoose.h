#pragma once

#include <vector>

#include <QDialog>

#include "editing/Reopened.h"

class QButtonGroup;

namespace toolkit {
class CommandButton;
}

namespace ui {

// The card's record changed here and elsewhere: each field where the two
// differ, by its caption, with this machine's value not yet stored and the
// other side's, one of them chosen per field (the defaults as given). Its
// button, Enter and its close all take the choices as they stand; nothing
// is stored by it.
class frmChoose : public QDialog {
    Q_OBJECT
public:
    frmChoose(std::vector<editing::FieldChoice> choices, QWidget* parent);

    // The choices as the user left them.
    const std::vector<editing::FieldChoice>& choices() const { return choices_; }

    void reject() override { accept(); }

private:
    std::vector<editing::FieldChoice> choices_;
    std::vector<QButtonGroup*> groups_;
};

} // namespace ui
