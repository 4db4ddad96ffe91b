#include "frmExplain.h"

#include <algorithm>
#include <vector>

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

#include "conjugation/Conjugator.h"
#include "editing/ModRecord.h"
#include "toolkit/Accessible.h"
#include "toolkit/Colors.h"
#include "toolkit/Fonts.h"
#include "vocabulary/Names.h"
#include "vocabulary/TenseNotes.h"
#include "ToolWindows.h"

namespace ui {

using conjugation::RuleKind;
namespace field = vocabulary::field;

namespace {

QString fromU16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The marked letters' colour: a dark red that reads on white, made lighter
// as far as a dark theme's window needs.
QString markColour()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return toolkit::readableOn(QColor(0xB0, 0x00, 0x00), window).name();
}

// `form` as rich text, the letters between what it shares with `regular`
// at its start and at its end marked: tengo against teno marks the g,
// tuve against tení the uve, ten against tene the n.
QString marked(const QString& form, const QString& regular)
{
    if (regular.isEmpty() || form == regular)
        return form.toHtmlEscaped();
    qsizetype head = 0;
    while (head < form.size() && head < regular.size() && form[head] == regular[head])
        ++head;
    qsizetype tail = 0;
    while (tail < form.size() - head && tail < regular.size() - head &&
           form[form.size() - 1 - tail] == regular[regular.size() - 1 - tail])
        ++tail;
    // Letters left out (ten against tene): the one before the gap is marked.
    if (head + tail >= form.size()) {
        head = std::max<qsizetype>(0, std::min(head, form.size()) - 1);
        tail = form.size() - head - 1;
    }
    const QString middle = form.mid(head, form.size() - head - tail);
    return form.left(head).toHtmlEscaped() +
           QStringLiteral("<span style=\"color:%1; text-decoration:underline;\">%2</span>")
               .arg(markColour(), middle.toHtmlEscaped()) +
           form.right(tail).toHtmlEscaped();
}

bool hasStep(const conjugation::FormExplanation& form, RuleKind kind)
{
    return std::any_of(form.steps.begin(), form.steps.end(),
                       [kind](const conjugation::RuleStep& step) { return step.kind == kind; });
}

QLabel* formLabel(QWidget* parent, int index)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblForm_%1").arg(index));
    label->setTextFormat(Qt::RichText);
    label->setFont(toolkit::formFont(toolkit::MsMincho, 10.5));
    label->setAccessibleName(fromU16(vocabulary::fieldName(index)));
    label->setToolTip(fromU16(vocabulary::fieldTitle(index)));
    return label;
}

// A form's tooltip: its tense and person as the card's field names them,
// then why the form is what it is.
QString formTip(int index, const QString& reason)
{
    const QString title = fromU16(vocabulary::fieldTitle(index));
    return reason.isEmpty() ? title : title + QLatin1Char('\n') + reason;
}

} // namespace

frmExplain::frmExplain(QWidget& frame, editing::ModRecord& record)
    : QWidget(&frame, Qt::Tool)
    , modRecord(record)
{
    setObjectName(QStringLiteral("frmExplain"));
    setWindowTitle(QStringLiteral("活用の解説"));
    toolkit::setAccessibleRole(this, QAccessible::Window);
    const QFont caption = toolkit::formFont(toolkit::MsPGothic, 9.75);

    lblVerb = new QLabel(this);
    lblVerb->setObjectName(QStringLiteral("lblVerb"));
    lblVerb->setFont(toolkit::formFont(toolkit::MsMincho, 14));
    lblModel = new QLabel(this);
    lblModel->setObjectName(QStringLiteral("lblModel"));
    lblModel->setFont(caption);
    lblModel->setWordWrap(true);

    auto* participles = new QHBoxLayout;
    for (int index : {field::PastParticiple, field::PresentParticiple}) {
        auto* title = new QLabel(fromU16(vocabulary::HeadNames[std::size_t(index)]) + QStringLiteral(":"), this);
        title->setFont(caption);
        participles->addWidget(title);
        lblForm[std::size_t(index)] = formLabel(this, index);
        participles->addWidget(lblForm[std::size_t(index)]);
        participles->addSpacing(16);
    }
    participles->addStretch();

    // Two rows of four tenses in the card's order, the persons at the left
    // of each row.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(2);
    constexpr int TensesPerRow = 4;
    for (int band = 0; band < vocabulary::TenseCount / TensesPerRow; ++band) {
        const int top = band * (vocabulary::PersonCount + 2);
        for (int person = 0; person < vocabulary::PersonCount; ++person) {
            auto* name = new QLabel(fromU16(vocabulary::PersonNames[std::size_t(person)]), this);
            name->setObjectName(QStringLiteral("lblPerson_%1_%2").arg(band).arg(person));
            name->setFont(caption);
            grid->addWidget(name, top + 1 + person, 0);
        }
        for (int column = 0; column < TensesPerRow; ++column) {
            const int tense = band * TensesPerRow + column;
            auto* title = new QLabel(fromU16(vocabulary::tenseName(tense)), this);
            title->setObjectName(QStringLiteral("lblTense_%1").arg(tense));
            title->setFont(caption);
            title->setStyleSheet(QStringLiteral("font-weight: bold;"));
            // What the tense is for, where the learner looks for it.
            title->setToolTip(fromU16(vocabulary::tenseNote(tense)));
            lblTense[std::size_t(tense)] = title;
            grid->addWidget(title, top, column + 1);
            for (int person = 0; person < vocabulary::PersonCount; ++person) {
                const int index = field::FirstForm + tense * vocabulary::PersonCount + person;
                lblForm[std::size_t(index)] = formLabel(this, index);
                grid->addWidget(lblForm[std::size_t(index)], top + 1 + person, column + 1);
            }
        }
        if (band == 0)
            grid->setRowMinimumHeight(top + vocabulary::PersonCount + 1, 8);
    }

    auto* legend = new QLabel(this);
    legend->setObjectName(QStringLiteral("lblLegend"));
    legend->setFont(caption);
    legend->setTextFormat(Qt::RichText);
    legend->setText(QStringLiteral("<span style=\"color:%1; text-decoration:underline;\">下線</span>"
                                   "：規則活用と違う文字。形にマウスを置くと理由、時制名に置くと用法を表示します。")
                        .arg(markColour()));
    legend->setWordWrap(true);

    lblNotes = new QLabel(this);
    lblNotes->setObjectName(QStringLiteral("lblNotes"));
    lblNotes->setFont(caption);
    lblNotes->setTextFormat(Qt::RichText);
    lblNotes->setWordWrap(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->addWidget(lblVerb);
    column->addWidget(lblModel);
    column->addLayout(participles);
    column->addSpacing(6);
    column->addLayout(grid);
    column->addSpacing(6);
    column->addWidget(legend);
    column->addWidget(lblNotes);
    column->addStretch();

    // The window itself takes the keyboard (it holds nothing to type in),
    // so its keys answer once it is active.
    setFocusPolicy(Qt::StrongFocus);
    // Esc puts the window away and gives the keyboard back to the frame,
    // as the find window does.
    auto* away = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(away, &QShortcut::activated, this, [this] {
        hide();
        parentWidget()->activateWindow();
    });
    follow();
    adjustSize();
}

void frmExplain::showEvent(QShowEvent* event)
{
    follow();
    QWidget::showEvent(event);
}

void frmExplain::follow()
{
    // The infinitive as the card holds it; the record's when no card is
    // attached.
    const editing::CardView* card = modRecord.cardView();
    QString infinitive = fromU16(card ? card->fieldText(field::Infinitive)
                                      : modRecord.workRecord().field(field::Infinitive));
    infinitive.remove(QChar(0));
    infinitive = infinitive.trimmed();
    if (shown_ && *shown_ == infinitive)
        return;
    shown_ = infinitive;
    explain(infinitive);
}

void frmExplain::explain(const QString& infinitive)
{
    const conjugation::Conjugator conjugator;
    const std::u16string verb = infinitive.toStdU16String();
    const conjugation::Conjugation forms = conjugator.conjugate(verb);
    for (int index = 0; index < vocabulary::FieldCount; ++index) {
        if (QLabel* label = lblForm[std::size_t(index)]) {
            label->clear();
            label->setToolTip(formTip(index, {}));
        }
    }
    lblVerb->setText(infinitive);
    lblNotes->clear();
    if (!forms.conjugated()) {
        lblModel->setText(fromU16(forms.summary()));
        return;
    }
    const conjugation::Explanation explanation = conjugator.explain(verb);
    const conjugation::Conjugation regular = conjugator.conjugateRegularly(verb);
    lblModel->setText(QStringLiteral("活用の型: ") + fromU16(explanation.model));

    QStringList notes;
    if (forms.regularByDefault)
        notes << QStringLiteral("表にない動詞のため、規則動詞として活用しています。");
    for (int index = field::PastParticiple; index < vocabulary::FieldCount; ++index) {
        QLabel* label = lblForm[std::size_t(index)];
        if (!label)
            continue;
        const conjugation::FormExplanation& form = explanation.fields[std::size_t(index)];
        const QString reason = fromU16(conjugation::reasonOf(form));
        label->setToolTip(formTip(index, reason));
        if (form.form.empty()) {
            label->setText(QStringLiteral("—"));
            continue;
        }
        label->setText(marked(fromU16(form.form), fromU16(regular.field(index))));
        const QString name = fromU16(vocabulary::fieldName(index));
        if (hasStep(form, RuleKind::Impersonal))
            notes << QStringLiteral("%1: %2 — %3").arg(name, fromU16(form.form).toHtmlEscaped(), reason.toHtmlEscaped());
        const auto& variants = forms.forms.variants[std::size_t(index)];
        if (!variants.empty()) {
            QStringList others;
            for (const std::u16string& other : variants)
                others << fromU16(other).toHtmlEscaped();
            notes << QStringLiteral("%1: %2（%3 も認められる形）")
                         .arg(name, fromU16(form.form).toHtmlEscaped(), others.join(QStringLiteral("・")));
        }
    }
    // The forms the verb does not have, a tense at a time; the imperative's
    // yo is missing from every verb and goes unsaid.
    for (int tense = 0; tense < vocabulary::TenseCount; ++tense) {
        QStringList persons;
        QString reason;
        int candidates = 0;
        for (int person = 0; person < vocabulary::PersonCount; ++person) {
            if (tense == vocabulary::tense::Imperative && person == 0)
                continue;
            ++candidates;
            const int index = field::FirstForm + tense * vocabulary::PersonCount + person;
            const conjugation::FormExplanation& form = explanation.fields[std::size_t(index)];
            if (!form.form.empty() || !hasStep(form, RuleKind::Missing))
                continue;
            persons << fromU16(vocabulary::PersonNames[std::size_t(person)]);
            if (reason.isEmpty())
                reason = fromU16(conjugation::reasonOf(form));
        }
        if (persons.isEmpty())
            continue;
        const QString which = persons.size() == candidates ? QString()
                                                           : QStringLiteral("（%1）").arg(persons.join(QStringLiteral("・")));
        notes << QStringLiteral("%1%2: 形がありません — %3")
                     .arg(fromU16(vocabulary::tenseName(tense)), which, reason.toHtmlEscaped());
    }
    if (!notes.isEmpty())
        lblNotes->setText(QStringLiteral("<b>注意</b><br>") + notes.join(QStringLiteral("<br>")));
}

QWidget* makeExplain(QWidget& frame, editing::ModRecord& modRecord) { return new frmExplain(frame, modRecord); }

void followCard(QWidget& explain) { static_cast<frmExplain&>(explain).follow(); }

} // namespace ui
