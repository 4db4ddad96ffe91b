#include "frmChoose.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "toolkit/Colors.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Fonts.h"
#include "toolkit/Label.h"
#include "ui/common/Texts.h"
#include "vocabulary/Names.h"
#include "Icons.h"

namespace ui {

using namespace toolkit;

namespace {

Label* heading(QWidget* parent, const QString& caption, const char* name)
{
    auto* label = new Label(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setCaption(caption);
    label->setFont(formFont(MsPGothic, 9.75));
    toolkit::setBackColor(label, LightYellow);
    toolkit::setForeColor(label, SystemWindowText);
    return label;
}

// An empty value is said, rather than shown as a button with no text.
QString shownValue(const std::u16string& value)
{
    return value.empty() ? QStringLiteral("（空欄）") : fromU16(value);
}

} // namespace

frmChoose::frmChoose(std::vector<editing::FieldChoice> choices, QWidget* parent)
    : QDialog(parent)
    , choices_(std::move(choices))
{
    setObjectName(QStringLiteral("frmChoose"));
    setWindowTitle(QStringLiteral("Tavorin　どちらの内容を残すか選んでください"));
    setWindowIcon(programIcon());
    setFont(formFont(MsMincho, 9));
    toolkit::setBackColor(this, LightGreen);

    auto* layout = new QVBoxLayout(this);
    auto* intro = heading(this,
        QStringLiteral("表示中の活用表は、この機械でも別の場所でも変更されています。欄ごとに残す内容を選んでください。"
                       "選んだ内容は保存されていない変更としてカードに入ります。"),
        "lblIntro");
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* rows = new QWidget(this);
    toolkit::setBackColor(rows, LightGreen);
    auto* grid = new QGridLayout(rows);
    grid->addWidget(heading(rows, QStringLiteral("欄"), "lblField"), 0, 0);
    grid->addWidget(heading(rows, QStringLiteral("この機械の変更"), "lblHere"), 0, 1);
    grid->addWidget(heading(rows, QStringLiteral("別の場所の内容"), "lblThere"), 0, 2);
    for (std::size_t k = 0; k < choices_.size(); ++k) {
        const editing::FieldChoice& choice = choices_[k];
        const int row = static_cast<int>(k) + 1;
        auto* caption = heading(rows, fromU16(vocabulary::fieldName(choice.field)), "");
        caption->setObjectName(QStringLiteral("lblCaption_%1").arg(choice.field));
        grid->addWidget(caption, row, 0);
        auto* group = new QButtonGroup(this);
        const QString name = fromU16(vocabulary::fieldName(choice.field));
        auto* here = new QRadioButton(shownValue(choice.here), rows);
        here->setObjectName(QStringLiteral("optHere_%1").arg(choice.field));
        here->setAccessibleName(name + QStringLiteral("　この機械の変更"));
        auto* there = new QRadioButton(shownValue(choice.there), rows);
        there->setObjectName(QStringLiteral("optThere_%1").arg(choice.field));
        there->setAccessibleName(name + QStringLiteral("　別の場所の内容"));
        group->addButton(here, 0);
        group->addButton(there, 1);
        (choice.takeThere ? there : here)->setChecked(true);
        connect(group, &QButtonGroup::idClicked, this, [this, k](int id) { choices_[k].takeThere = id == 1; });
        grid->addWidget(here, row, 1);
        grid->addWidget(there, row, 2);
        groups_.push_back(group);
    }
    grid->setRowStretch(static_cast<int>(choices_.size()) + 1, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrFields"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);
    toolkit::setBackColor(scroll, LightGreen);
    layout->addWidget(scroll, 1);

    auto* button = new CommandButton(this);
    button->setObjectName(QStringLiteral("cmdChoose"));
    button->setText(QStringLiteral("選んだ内容にする"));
    button->setFont(formFont(MsPGothic, 9.75));
    toolkit::setBackColor(button, SystemWindowBackground);
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this] { accept(); });
    layout->addWidget(button, 0, Qt::AlignRight);

    const int shown = std::min<int>(static_cast<int>(choices_.size()), 12);
    resize(620, 160 + 34 * shown);
}

} // namespace ui
