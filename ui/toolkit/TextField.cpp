#include "toolkit/TextField.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QRawFont>

namespace toolkit {

namespace {

// The OpenType features a table lists (GSUB and GPOS share the layout).
QList<QByteArray> featureTags(const QByteArray& table)
{
    QList<QByteArray> tags;
    auto at = [&](qsizetype i) { return static_cast<unsigned char>(table[i]) << 8 | static_cast<unsigned char>(table[i + 1]); };
    if (table.size() < 10)
        return tags;
    const int list = at(6);
    if (list + 2 > table.size())
        return tags;
    const int count = at(list);
    for (int k = 0; k < count && list + 2 + k * 6 + 4 <= table.size(); ++k)
        tags.append(table.mid(list + 2 + k * 6, 4));
    return tags;
}

// Whether shaping leaves plain text in this font as it is: no kerning or
// mark placing (GPOS, kern) and no ligatures or contextual forms; glyph
// composition (ccmp) touches marks only, and those texts are shaped.
bool shapingKeepsPlainText(const QFont& font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || !raw.fontTable("GPOS").isEmpty() || !raw.fontTable("kern").isEmpty())
        return false;
    static const QByteArray changing[] = {"liga", "clig", "rlig", "calt", "rclt", "locl", "dlig", "hlig"};
    for (const QByteArray& tag : featureTags(raw.fontTable("GSUB")))
        for (const QByteArray& c : changing)
            if (tag == c)
                return false;
    return true;
}

} // namespace

TextField::TextField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(2, 1, 2, 1);
    judgeFont();
    // Typing, pasting and undo change the text without setText.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { useShaping(needsShaping(text)); });
}

bool TextField::needsShaping(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x007F)
            continue;
        // Tone letters (˥ ... ˩) join into contours.
        if (u >= 0x02E5 && u <= 0x02E9)
            return true;
        // Marks sit on their base letter only when shaped; controls, joiners,
        // direction marks and unassigned codes are left to the shaper too.
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            return true;
        default:
            break;
        }
        // Latin and IPA; Greek, Cyrillic; punctuation, letterlike symbols,
        // arrows, mathematical and technical symbols, box drawing, shapes;
        // CJK punctuation, kana, kanji; full- and half-width forms.
        const bool plain = u < 0x0300 || (u >= 0x0370 && u <= 0x04FF) || (u >= 0x2010 && u <= 0x205E)
            || (u >= 0x2070 && u <= 0x20CF) || (u >= 0x2100 && u <= 0x27BF) || (u >= 0x3000 && u <= 0x30FF)
            || (u >= 0x3190 && u <= 0x33FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFA2D)
            || (u >= 0xFF01 && u <= 0xFFEF);
        if (!plain)
            return true;
    }
    return false;
}

void TextField::setText(const QString& text)
{
    useShaping(needsShaping(text));
    QLineEdit::setText(text);
}

void TextField::useShaping(bool shaped)
{
    if (shaped == m_shaped)
        return;
    m_shaped = shaped;
    applyShaping();
}

void TextField::setFont(const QFont& font)
{
    m_ownFont = font;
    m_settingFont = true;
    QWidget::setFont(withStrategy(m_plainApplied));
    m_settingFont = false;
    judgeFont();
}

QFont TextField::withStrategy(bool plain) const
{
    // Only what was set on the field itself, so that the rest still comes
    // from the form around it.
    QFont f = m_ownFont;
    const int strategy = m_ownFont.styleStrategy();
    f.setStyleStrategy(QFont::StyleStrategy(plain ? strategy | QFont::PreferNoShaping : strategy & ~QFont::PreferNoShaping));
    return f;
}

void TextField::judgeFont()
{
    QFont f = font();
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() & ~QFont::PreferNoShaping));
    m_plainFont = shapingKeepsPlainText(f);
    applyShaping();
}

void TextField::applyShaping()
{
    const bool wanted = !m_shaped && m_plainFont;
    if (wanted == m_plainApplied)
        return;
    m_plainApplied = wanted;
    m_settingFont = true;
    QWidget::setFont(withStrategy(wanted));
    m_settingFont = false;
}

void TextField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && !m_settingFont) {
        // A font set through QWidget replaces the field's own; one that
        // comes from the form leaves it.
        if (static_cast<bool>(font().styleStrategy() & QFont::PreferNoShaping) != m_plainApplied) {
            m_ownFont = font();
            m_plainApplied = !m_plainApplied;
        }
        judgeFont();
    }
    QLineEdit::changeEvent(event);
}

void TextField::setSelText(const QString& text)
{
    insert(text);
}

void TextField::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    // A menu opened by its access key gives the focus to the menu bar, and
    // QLineEdit drops its selection for that; Cut, Copy and Paste from the
    // menu must still find the selection, as they do when the menu is clicked.
    if (event->reason() != Qt::MenuBarFocusReason || !hasSelectedText()) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    const int start = selectionStart();
    const int length = selectionLength();
    const bool caretAtStart = cursorPosition() == start;
    QLineEdit::focusOutEvent(event);
    if (caretAtStart)
        setSelection(start + length, -length);
    else
        setSelection(start, length);
}

void TextField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace toolkit
