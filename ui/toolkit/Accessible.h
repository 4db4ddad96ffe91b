#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>

#include <functional>

class QWidget;

namespace toolkit {

// The language a screen reader speaks a widget's text in, told as the text
// attribute "language" (read by the AT-SPI bridge as a text attribute).
enum class TextLanguage {
    // All of it Spanish: a field a Spanish word is typed in.
    Spanish,
    // Its Latin letters Spanish, the rest Japanese: "hablar の直説法現在".
    SpanishWhereLatin,
};

// The role a screen reader is told for a window of the program's own, which
// Qt reads as a plain filler; its name is its title.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
// The language of the widget's text. Set before the widget is first asked
// for by a screen reader (when it is made).
void setTextLanguage(QWidget* widget, TextLanguage language);

// The attributes of the run of `text` around `offset`, and that run's
// bounds: "language:es;" for Spanish, "language:ja;" for the rest.
QString languageAttributes(const QString& text, TextLanguage language, int offset, int* start, int* end);

// An accessible interface as another one, its text read in a language: each
// question goes to `inner`, and the text interface is inner's own (or, where
// it has none, one over its name) with the language among its attributes.
class SpokenInterface : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    // `inner` is asked anew each time, so it may be one Qt replaces.
    SpokenInterface(std::function<QAccessibleInterface*()> inner, TextLanguage language);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    // Stops asking `inner`, which is going away: the interface reads as invalid.
    void detach();

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QAccessibleInterface* inner() const { return inner_(); }
    QAccessibleTextInterface* innerText() const;
    QString plainText() const;

    std::function<QAccessibleInterface*()> inner_;
    TextLanguage language_;
};

} // namespace toolkit
