#include "AccentKeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "FieldLimitValidator.h"
#include "ui/common/Settings.h"
#include "toolkit/Accessible.h"

namespace ui {

QPointer<QLineEdit> AccentKeys::last_;

namespace {

// Each row a cycle: F2 moves a character to the one after it, the last
// back to the first.
const char16_t* const cycles[] = {
    u"aá", u"eé", u"ií", u"oó", u"uúü", u"nñ",
    u"AÁ", u"EÉ", u"IÍ", u"OÓ", u"UÚÜ", u"NÑ",
    u"?¿", u"!¡",
};

} // namespace

AccentKeys::AccentKeys(QLineEdit& field, bool spanish)
    : QObject(&field)
    , field_(field)
    , spanish_(spanish)
{
    setObjectName(QStringLiteral("accentKeys"));
}

void AccentKeys::install(QLineEdit& field, bool spanish)
{
    auto* keys = new AccentKeys(field, spanish);
    if (spanish)
        toolkit::setTextLanguage(&field, toolkit::TextLanguage::Spanish);
    field.installEventFilter(keys);
    keys->applyInputMethodSetting(Settings::spanishFieldsWithoutInputMethod());
}

QChar AccentKeys::next(QChar c)
{
    for (const char16_t* cycle : cycles) {
        const QString row = QString::fromUtf16(cycle);
        const qsizetype at = row.indexOf(c);
        if (at >= 0)
            return row.at((at + 1) % row.size());
    }
    return c;
}

void AccentKeys::applyInputMethodSetting(QObject& root)
{
    const bool without = Settings::spanishFieldsWithoutInputMethod();
    const auto all = root.findChildren<AccentKeys*>();
    for (AccentKeys* keys : all)
        keys->applyInputMethodSetting(without);
}

void AccentKeys::applyInputMethodSetting(bool withoutInputMethod)
{
    const bool off = spanish_ && withoutInputMethod;
    inputMethodOff_ = off;
    // An input method asks the focus for Qt::ImEnabled before it composes.
    // QLineEdit answers that itself, whatever its WA_InputMethodEnabled,
    // so the answer is given here (eventFilter); the attribute and the
    // hints are set as well for what reads them.
    field_.setAttribute(Qt::WA_InputMethodEnabled, !off);
    field_.setInputMethodHints(off ? Qt::ImhLatinOnly | Qt::ImhNoPredictiveText : Qt::ImhNone);
}

QLineEdit* AccentKeys::lastField() { return last_.data(); }

void AccentKeys::insert(QLineEdit& field, const QString& text)
{
    // QLineEdit::insert replaces the selection and validates the result, as
    // a key press does; what the validator refuses leaves the text as it was.
    field.insert(text);
}

bool AccentKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &field_) {
        if (event->type() == QEvent::FocusIn) {
            last_ = &field_;
        } else if (event->type() == QEvent::InputMethodQuery && inputMethodOff_ && !asking_) {
            auto* query = static_cast<QInputMethodQueryEvent*>(event);
            if (query->queries() & Qt::ImEnabled) {
                // The field answers the rest; this filter sees its own
                // question go by.
                asking_ = true;
                QCoreApplication::sendEvent(&field_, query);
                asking_ = false;
                query->setValue(Qt::ImEnabled, false);
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Key && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                cycle();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void AccentKeys::cycle()
{
    if (field_.hasSelectedText() || field_.isReadOnly())
        return;
    const int caret = field_.cursorPosition();
    if (caret == 0)
        return;
    const QChar before = field_.text().at(caret - 1);
    const QChar after = next(before);
    if (after == before)
        return;
    // The field's limit would keep what fits of the change by dropping the
    // new letter, and the plain one with it: a letter whose Spanish form
    // the slot cannot hold stays as it is.
    QString changed = field_.text();
    changed[caret - 1] = after;
    if (dynamic_cast<const FieldLimitValidator*>(field_.validator()) && !FieldLimitValidator::fits(changed))
        return;
    // The letter selected and typed over, so the validator judges the new
    // text and one undo gives the letter back.
    field_.setSelection(caret - 1, 1);
    field_.insert(QString(after));
}

} // namespace ui
