#include "CardConjugation.h"

#include <QStringList>

#include "conjugation/CardLayout.h"
#include "conjugation/Conjugator.h"
#include "conjugation/Explanation.h"
#include "toolkit/Colors.h"
#include "toolkit/TextField.h"
#include "FieldLimitValidator.h"
#include "ui/common/Texts.h"

namespace ui {

namespace {

// A marked field's background: a light red that none of the forms' colours
// comes near, under which black text stays easy to read.
constexpr quint32 MarkColor = 0x00C8C8FFu;

bool holdsEveryCharacter(const QString& text)
{
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype count = at + 1 < text.size() && text.at(at).isHighSurrogate() ? 2 : 1;
        if (!FieldLimitValidator::holdable(QStringView(text).mid(at, count)))
            return false;
        at += count;
    }
    return true;
}

QString namesOf(const std::array<toolkit::TextField*, vocabulary::FieldCount>& fields, const QList<int>& indices)
{
    QStringList names;
    for (int i : indices)
        names << fields[std::size_t(i)]->accessibleName();
    return names.join(QStringLiteral("、"));
}

} // namespace

CardConjugation::CardConjugation(const std::array<toolkit::TextField*, vocabulary::FieldCount>& fields)
    : fields_(fields)
{
    for (int i = 0; i < vocabulary::FieldCount; ++i)
        edits_[std::size_t(i)] = QObject::connect(fields_[std::size_t(i)], &QLineEdit::textChanged,
                                                  fields_[std::size_t(i)], [this, i] { unmark(i); });
}

CardConjugation::~CardConjugation()
{
    for (const QMetaObject::Connection& edit : edits_)
        QObject::disconnect(edit);
}

QString CardConjugation::fill()
{
    const conjugation::Conjugation rule = conjugation::Conjugator().conjugate(fields_[0]->text().toStdU16String());
    if (!rule.conjugated())
        return fromU16(rule.summary());

    int filled = 0;
    QList<int> tooLong;
    QList<int> notHoldable;
    for (int i = 0; i < vocabulary::FieldCount; ++i) {
        toolkit::TextField* field = fields_[std::size_t(i)];
        const QString form = fromU16(rule.field(i));
        // What the user has put in a field stays, whatever the rules say.
        if (!conjugation::layout::isRuleField(i) || form.isEmpty() || !field->text().trimmed().isEmpty())
            continue;
        // The field would refuse these as typed; half a form is no form.
        if (!holdsEveryCharacter(form)) {
            notHoldable << i;
            continue;
        }
        if (!FieldLimitValidator::fits(form)) {
            tooLong << i;
            continue;
        }
        // An edit like a paste: the field's validator and undo see it, and
        // the card stores it or reverts it as any other edit.
        field->selectAll();
        field->insert(form);
        field->setCursorPosition(0);
        ++filled;
    }

    QStringList lines{fromU16(rule.summary())};
    if (filled > 0)
        lines << QStringLiteral("空いている %1 項目に入力しました。").arg(filled);
    else if (tooLong.isEmpty() && notHoldable.isEmpty())
        lines << QStringLiteral("空いている項目がないため、何も入力していません。");
    if (!tooLong.isEmpty())
        lines << QStringLiteral("20 バイトに収まらないため空けてある項目: %1").arg(namesOf(fields_, tooLong));
    if (!notHoldable.isEmpty())
        lines << QStringLiteral("ファイルに書けない文字を含むため空けてある項目: %1").arg(namesOf(fields_, notHoldable));
    return lines.join(QLatin1Char('\n'));
}

QString CardConjugation::check()
{
    for (int i = 0; i < vocabulary::FieldCount; ++i)
        unmark(i);
    std::array<std::u16string, vocabulary::FieldCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = fields_[i]->text().toStdU16String();
    const conjugation::CardCheck result = conjugation::Conjugator().check(texts);
    if (!result.rule.conjugated())
        return fromU16(result.rule.summary());

    const std::vector<int> differing = result.differing();
    // Why the rules' form is what it is, once for all the marked fields.
    const conjugation::Explanation why
        = differing.empty() ? conjugation::Explanation{} : conjugation::Conjugator().explain(texts[0]);
    for (int i : differing) {
        QString tip = QStringLiteral("規則では: %1").arg(fromU16(result.rule.field(i)));
        const auto& variants = result.rule.forms.variants[std::size_t(i)];
        if (!variants.empty()) {
            QStringList others;
            for (const std::u16string& variant : variants)
                others << fromU16(variant);
            tip += QStringLiteral("（%1 も可）").arg(others.join(QStringLiteral("・")));
        }
        if (const std::u16string reason = conjugation::reasonOf(why.fields[std::size_t(i)]); !reason.empty())
            tip += QStringLiteral(" — %1").arg(fromU16(reason));
        mark(i, tip);
    }

    const QString model = fromU16(result.rule.model);
    QStringList lines;
    if (differing.empty())
        lines << QStringLiteral("規則と異なる形はありません (%1)").arg(model);
    else
        lines << QStringLiteral("%1 か所が規則と異なります (%2)").arg(differing.size()).arg(model);
    if (result.rule.regularByDefault)
        lines << QStringLiteral("表にない動詞のため、規則動詞として点検しました。");
    if (const std::size_t empty = result.notFilled().size(); empty > 0)
        lines << QStringLiteral("空欄の %1 項目は点検していません。").arg(empty);
    return lines.join(QLatin1Char('\n'));
}

void CardConjugation::mark(int index, const QString& tip)
{
    toolkit::TextField* field = fields_[std::size_t(index)];
    if (!plain_[std::size_t(index)]) {
        plain_[std::size_t(index)] = field->palette();
        plainTips_[std::size_t(index)] = field->toolTip();
    }
    toolkit::setBackColor(field, MarkColor);
    // Under what the field's tooltip says of itself (its tense and person).
    const QString& plainTip = plainTips_[std::size_t(index)];
    field->setToolTip(plainTip.isEmpty() ? tip : plainTip + QLatin1Char('\n') + tip);
    // A screen reader says the field's name, then this.
    field->setAccessibleDescription(tip);
}

void CardConjugation::unmark(int index)
{
    std::optional<QPalette>& plain = plain_[std::size_t(index)];
    if (!plain)
        return;
    toolkit::TextField* field = fields_[std::size_t(index)];
    field->setPalette(*plain);
    toolkit::forgetColors(field);
    field->setToolTip(plainTips_[std::size_t(index)]);
    field->setAccessibleDescription(QString());
    plain.reset();
}

} // namespace ui
