#pragma once

#include <QLabel>

namespace toolkit {

// A caption: no frame, no margin, text at the top as on a form.
class Label : public QLabel {
    Q_OBJECT
public:
    enum class Align { Left, Right, Center };

    explicit Label(QWidget* parent = nullptr);

    void setCaption(const QString& caption) { setText(caption); }
    QString Caption() const { return text(); }
    void setAlign(Align align);
};

} // namespace toolkit
