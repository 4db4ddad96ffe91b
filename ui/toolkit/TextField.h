#pragma once

#include <QLineEdit>

namespace toolkit {

// A single-line text field with a flat one-pixel border instead of a 3-D frame.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);

    QString SelText() const { return selectedText(); }
    // Replaces the selection, or inserts at the caret when nothing is selected.
    void setSelText(const QString& text);
    void SetFocus();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace toolkit
