#pragma once

#include <QLineEdit>

namespace toolkit {

// A single-line text field with a flat one-pixel border instead of a 3-D frame.
//
// Plain texts (Latin, kana, kanji and the like) are laid out without
// OpenType shaping where the font has no kerning or ligatures (the IPA
// fonts that stand in for ＭＳ 明朝): drawn the same, in a third less time
// per text set, and the card sets 53 texts a record. A text with a
// combining mark or another character that shaping places differently,
// and any text in another font, is shaped.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    QString SelText() const { return selectedText(); }
    // Replaces the selection, or inserts at the caret when nothing is selected.
    void setSelText(const QString& text);
    void SetFocus();

    // QLineEdit::setText, choosing the layout for the new text first so that
    // the text is laid out once.
    void setText(const QString& text);

    // QWidget::setFont, keeping the layout this text needs.
    void setFont(const QFont& font);

    // Whether shaping changes how `text` is drawn, as far as known: false
    // only for characters drawn the same either way.
    static bool needsShaping(QStringView text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void useShaping(bool shaped);
    void judgeFont();
    void applyShaping();
    QFont withStrategy(bool plain) const;

    QFont m_ownFont;             // what was set on the field, the rest inherited
    bool m_shaped = false;       // the text needs shaping
    bool m_plainFont = false;    // the font draws plain text the same unshaped
    bool m_plainApplied = false; // the field's font is set to skip shaping
    bool m_settingFont = false;
};

} // namespace toolkit
