#include "Accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace toolkit {

namespace {

constexpr char RoleKey[] = "toolkitAccessibleRole";
constexpr char LanguageKey[] = "toolkitTextLanguage";

// The widget whose interface Qt is making for this one to hold.
QObject* makingQtsOwnFor = nullptr;

// Holds Qt's own interface for the widget and lets it go with this one.
class SpokenWidget : public SpokenInterface {
public:
    SpokenWidget(QAccessibleInterface* own, TextLanguage language)
        : SpokenInterface([own] { return own; }, language)
        , own_(own)
    {
    }
    ~SpokenWidget() override { QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(own_)); }

private:
    QAccessibleInterface* own_;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType() || object == makingQtsOwnFor)
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const QVariant role = object->property(RoleKey);
    if (role.isValid())
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    const QVariant language = object->property(LanguageKey);
    if (!language.isValid())
        return nullptr;
    QObject* before = makingQtsOwnFor;
    makingQtsOwnFor = object;
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(object);
    makingQtsOwnFor = before;
    if (!own)
        return nullptr;
    return new SpokenWidget(own, static_cast<TextLanguage>(language.toInt()));
}

void installFactory()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

// An interface Qt made before the widget had its role or language (a name
// set first announces itself) is dropped, so the next question makes the
// widget's own.
void renew(QWidget* widget)
{
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

enum class Script { Neutral, Spanish, Japanese };

Script scriptOf(QChar c)
{
    if (c.script() == QChar::Script_Latin)
        return Script::Spanish;
    if (c.isSpace() || c.isDigit() || c.isPunct() || c.isSymbol() || c.unicode() < 0x80)
        return Script::Neutral;
    return Script::Japanese;
}

} // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(RoleKey, static_cast<int>(role));
    renew(widget);
}

void setTextLanguage(QWidget* widget, TextLanguage language)
{
    installFactory();
    widget->setProperty(LanguageKey, static_cast<int>(language));
    renew(widget);
}

QString languageAttributes(const QString& text, TextLanguage language, int offset, int* start, int* end)
{
    const QString spanish = QStringLiteral("language:es;");
    const int length = static_cast<int>(text.size());
    if (language == TextLanguage::Spanish || length == 0) {
        *start = 0;
        *end = length;
        return language == TextLanguage::Spanish ? spanish : QString();
    }
    // Blanks, digits and signs go with the letters before them (at the
    // start, with those after): "hablar の" is "hablar " and "の".
    std::vector<Script> scripts(static_cast<std::size_t>(length));
    Script last = Script::Neutral;
    for (int i = 0; i < length; ++i) {
        const Script s = scriptOf(text[i]);
        if (s != Script::Neutral)
            last = s;
        scripts[static_cast<std::size_t>(i)] = s == Script::Neutral ? last : s;
    }
    Script first = Script::Spanish;
    for (Script s : scripts)
        if (s != Script::Neutral) {
            first = s;
            break;
        }
    for (Script& s : scripts)
        if (s == Script::Neutral)
            s = first;
        else
            break;
    const int at = std::clamp(offset, 0, length - 1);
    const Script here = scripts[static_cast<std::size_t>(at)];
    int s = at;
    while (s > 0 && scripts[static_cast<std::size_t>(s - 1)] == here)
        --s;
    int e = at + 1;
    while (e < length && scripts[static_cast<std::size_t>(e)] == here)
        ++e;
    *start = s;
    *end = e;
    return here == Script::Spanish ? spanish : QStringLiteral("language:ja;");
}

SpokenInterface::SpokenInterface(std::function<QAccessibleInterface*()> inner, TextLanguage language)
    : inner_(std::move(inner))
    , language_(language)
{
}

bool SpokenInterface::isValid() const
{
    QAccessibleInterface* i = inner();
    return i && i->isValid();
}

QObject* SpokenInterface::object() const { return isValid() ? inner()->object() : nullptr; }
QWindow* SpokenInterface::window() const { return isValid() ? inner()->window() : nullptr; }

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> SpokenInterface::relations(QAccessible::Relation match) const
{
    return isValid() ? inner()->relations(match) : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
}

QAccessibleInterface* SpokenInterface::focusChild() const { return isValid() ? inner()->focusChild() : nullptr; }
QAccessibleInterface* SpokenInterface::childAt(int x, int y) const { return isValid() ? inner()->childAt(x, y) : nullptr; }
QAccessibleInterface* SpokenInterface::parent() const { return isValid() ? inner()->parent() : nullptr; }
QAccessibleInterface* SpokenInterface::child(int index) const { return isValid() ? inner()->child(index) : nullptr; }
int SpokenInterface::childCount() const { return isValid() ? inner()->childCount() : 0; }

int SpokenInterface::indexOfChild(const QAccessibleInterface* child) const
{
    return isValid() ? inner()->indexOfChild(child) : -1;
}

QString SpokenInterface::text(QAccessible::Text t) const { return isValid() ? inner()->text(t) : QString(); }

void SpokenInterface::setText(QAccessible::Text t, const QString& text)
{
    if (isValid())
        inner()->setText(t, text);
}

QRect SpokenInterface::rect() const { return isValid() ? inner()->rect() : QRect(); }
QAccessible::Role SpokenInterface::role() const { return isValid() ? inner()->role() : QAccessible::NoRole; }
QAccessible::State SpokenInterface::state() const { return isValid() ? inner()->state() : QAccessible::State(); }

void* SpokenInterface::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return isValid() ? inner()->interface_cast(type) : nullptr;
}

void SpokenInterface::detach()
{
    inner_ = [] { return static_cast<QAccessibleInterface*>(nullptr); };
}

QAccessibleTextInterface* SpokenInterface::innerText() const
{
    return isValid() ? inner()->textInterface() : nullptr;
}

// What is read where the inner interface has no text of its own: a field's
// value, else the name (a cell's or a caption's text).
QString SpokenInterface::plainText() const
{
    if (!isValid())
        return {};
    const QString value = inner()->text(QAccessible::Value);
    return value.isEmpty() ? inner()->text(QAccessible::Name) : value;
}

void SpokenInterface::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    if (QAccessibleTextInterface* t = innerText())
        return t->selection(selectionIndex, startOffset, endOffset);
    *startOffset = *endOffset = 0;
}

int SpokenInterface::selectionCount() const
{
    QAccessibleTextInterface* t = innerText();
    return t ? t->selectionCount() : 0;
}

void SpokenInterface::addSelection(int startOffset, int endOffset)
{
    if (QAccessibleTextInterface* t = innerText())
        t->addSelection(startOffset, endOffset);
}

void SpokenInterface::removeSelection(int selectionIndex)
{
    if (QAccessibleTextInterface* t = innerText())
        t->removeSelection(selectionIndex);
}

void SpokenInterface::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (QAccessibleTextInterface* t = innerText())
        t->setSelection(selectionIndex, startOffset, endOffset);
}

int SpokenInterface::cursorPosition() const
{
    QAccessibleTextInterface* t = innerText();
    return t ? t->cursorPosition() : 0;
}

void SpokenInterface::setCursorPosition(int position)
{
    if (QAccessibleTextInterface* t = innerText())
        t->setCursorPosition(position);
}

QString SpokenInterface::text(int startOffset, int endOffset) const
{
    if (QAccessibleTextInterface* t = innerText())
        return t->text(startOffset, endOffset);
    return plainText().mid(startOffset, endOffset - startOffset);
}

QString SpokenInterface::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const
{
    if (QAccessibleTextInterface* t = innerText())
        return t->textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString SpokenInterface::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    if (QAccessibleTextInterface* t = innerText())
        return t->textAfterOffset(offset, boundaryType, startOffset, endOffset);
    return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QString SpokenInterface::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                      int* endOffset) const
{
    if (QAccessibleTextInterface* t = innerText())
        return t->textAtOffset(offset, boundaryType, startOffset, endOffset);
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

int SpokenInterface::characterCount() const
{
    if (QAccessibleTextInterface* t = innerText())
        return t->characterCount();
    return static_cast<int>(plainText().size());
}

QRect SpokenInterface::characterRect(int offset) const
{
    if (QAccessibleTextInterface* t = innerText())
        return t->characterRect(offset);
    return rect();
}

int SpokenInterface::offsetAtPoint(const QPoint& point) const
{
    if (QAccessibleTextInterface* t = innerText())
        return t->offsetAtPoint(point);
    return -1;
}

void SpokenInterface::scrollToSubstring(int startIndex, int endIndex)
{
    if (QAccessibleTextInterface* t = innerText())
        t->scrollToSubstring(startIndex, endIndex);
}

QString SpokenInterface::attributes(int offset, int* startOffset, int* endOffset) const
{
    const QString whole = text(0, characterCount());
    int start = 0;
    int end = 0;
    QString found = languageAttributes(whole, language_, offset, &start, &end);
    // Qt's own attributes of the run, where it has any, cut to the language's.
    if (QAccessibleTextInterface* t = innerText()) {
        int ownStart = start;
        int ownEnd = end;
        const QString own = t->attributes(offset, &ownStart, &ownEnd);
        if (!own.isEmpty()) {
            found = own + found;
            start = std::max(start, ownStart);
            end = std::min(end, ownEnd);
        }
    }
    *startOffset = start;
    *endOffset = end;
    return found;
}

} // namespace toolkit
