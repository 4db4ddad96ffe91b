#include "ImportPreview.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {


ImportPreview::ImportPreview(const exchange::ImportPlan& plan, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(QStringLiteral("CSV から読み込む"));
    auto* layout = new QVBoxLayout(this);
    auto* summary = new QLabel(QString::fromStdString(plan.summaryText()), this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    layout->addWidget(summary);
    auto* reading = new QLabel(QString::fromStdString(exchange::readingText(plan)), this);
    reading->setObjectName(QStringLiteral("reading"));
    layout->addWidget(reading);

    problems_ = new QListWidget(this);
    problems_->setObjectName(QStringLiteral("problems"));
    problems_->setAccessibleName(QStringLiteral("読み込めないセル"));
    // A file can have millions of problems: the first ones, and a count.
    QStringList texts;
    for (const std::string& text : exchange::problemTexts(plan, ShownProblems))
        texts << QString::fromStdString(text);
    problems_->addItems(texts);
    problems_->setVisible(!plan.problems().empty());
    layout->addWidget(problems_);

    // What emptying the cells does, or why every row cannot be taken.
    auto* emptying = new QLabel(QString::fromStdString(plan.emptyingText()), this);
    emptying->setObjectName(QStringLiteral("emptying"));
    emptying->setWordWrap(true);
    emptying->setVisible(!emptying->text().isEmpty());
    layout->addWidget(emptying);

    auto* buttons = new QDialogButtonBox(this);
    const bool all = plan.offers(exchange::ImportChoice::AllRows);
    const bool some = plan.offers(exchange::ImportChoice::RowsThatFit);
    if (all || some) {
        import_ = buttons->addButton(all ? QStringLiteral("すべて読み込む") : QStringLiteral("入る行だけ読み込む"),
                                     QDialogButtonBox::AcceptRole);
        import_->setObjectName(QStringLiteral("import"));
        const int choice = all ? AllRows : RowsThatFit;
        connect(import_, &QPushButton::clicked, this, [this, choice] { done(choice); });
    }
    if (plan.offers(exchange::ImportChoice::EmptyingCells)) {
        emptying_ = buttons->addButton(QStringLiteral("入らない項目を空にして読み込む"), QDialogButtonBox::AcceptRole);
        emptying_->setObjectName(QStringLiteral("emptyCells"));
        connect(emptying_, &QPushButton::clicked, this, [this] { done(EmptyingCells); });
    }
    cancel_ = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { done(Cancelled); });
    // Enter does not import: the list is read first.
    cancel_->setDefault(true);
    layout->addWidget(buttons);
    resize(620, plan.problems().empty() ? 160 : 440);
}

} // namespace ui
