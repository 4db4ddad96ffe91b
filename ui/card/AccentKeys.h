#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QLineEdit;

namespace ui {

// Spanish letters from the keyboard alone, on JIS and US keyboards alike:
// F2 right after a letter turns it into its Spanish form, and pressing it
// again goes on through the forms and back to the plain letter
// (a → á → a, u → ú → ü → u, n → ñ, ? → ¿, ! → ¡; capitals alike).
// F2 sits in the same place on both keyboards, needs no Shift and types
// nothing, so every plain key keeps its meaning.
//
// Installed on each card field; it also keeps the field in use for the
// character palette and, in the Spanish fields, the input method off while
// the user's setting asks for it.
class AccentKeys : public QObject {
    Q_OBJECT
public:
    static constexpr int Key = Qt::Key_F2;

    // spanish: the field holds Spanish words, so a Japanese input method
    // would only get in the way there.
    static void install(QLineEdit& field, bool spanish);

    // The next form of a character in the cycle; the character itself when
    // it has no Spanish form.
    static QChar next(QChar c);

    // Applies the setting to every field under root that has the keys.
    static void applyInputMethodSetting(QObject& root);

    // The card field that last had the focus, if it still exists.
    static QLineEdit* lastField();

    // Inserts text at the field's caret as typing would: through the
    // field's validator and into its undo history.
    static void insert(QLineEdit& field, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AccentKeys(QLineEdit& field, bool spanish);
    void applyInputMethodSetting(bool withoutInputMethod);
    void cycle();

    QLineEdit& field_;
    bool spanish_;
    bool inputMethodOff_ = false;
    bool asking_ = false;
    static QPointer<QLineEdit> last_;
};

} // namespace ui
