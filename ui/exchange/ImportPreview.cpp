#include "ImportPreview.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

using Outcome = exchange::ImportPlan::Outcome;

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

    auto* buttons = new QDialogButtonBox(this);
    const bool all = plan.outcome() == Outcome::Ready;
    const bool some = plan.outcome() == Outcome::SomeRowsDoNotFit && !plan.records().empty();
    if (all || some) {
        import_ = buttons->addButton(all ? QStringLiteral("すべて読み込む") : QStringLiteral("入る行だけ読み込む"),
                                     QDialogButtonBox::AcceptRole);
        import_->setObjectName(QStringLiteral("import"));
        const int choice = all ? AllRows : RowsThatFit;
        connect(import_, &QPushButton::clicked, this, [this, choice] { done(choice); });
    }
    cancel_ = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { done(Cancelled); });
    // Enter does not import: the list is read first.
    cancel_->setDefault(true);
    layout->addWidget(buttons);
    resize(560, plan.problems().empty() ? 160 : 420);
}

} // namespace ui
