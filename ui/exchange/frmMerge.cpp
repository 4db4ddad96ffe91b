#include "frmMerge.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>

#include "editing/ModRecord.h"
#include "services/ConflictCopies.h"
#include "toolkit/MessageBox.h"
#include "ui/common/Texts.h"
#include "ui/frame/FileFailure.h"
#include "verbdata/FileError.h"
#include "verbdata/Paths.h"
#include "vocabulary/Names.h"

namespace ui {

using editing::TableMerge;
using toolkit::MsgBox;
using Choice = TableMerge::Choice;

namespace {

enum Column { RecordColumn, FieldColumn, OursColumn, TheirsColumn, ChoiceColumn, Columns };

QString chooseInDialog(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("統合する活用表"), QDir::currentPath(),
                                        QStringLiteral("活用表 (*.dat);;すべてのファイル (*)"));
}

frmMerge::FileChooser& chooser()
{
    static frmMerge::FileChooser chosen = chooseInDialog;
    return chosen;
}

QString shownName(const QString& path) { return QFileInfo(path).fileName(); }

// Whether `path` names the same file as the open table (through any name).
bool isTheTable(const std::string& path, const std::string& table)
{
    struct stat a {};
    struct stat b {};
    return ::stat(path.c_str(), &a) == 0 && ::stat(table.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

// A synchroniser's conflict copy beside the table: set aside once merged.
bool isConflictCopy(const std::string& path, const std::string& table)
{
    return services::isConflictCopyName(verbdata::baseOf(path), verbdata::baseOf(table))
        && QFileInfo(QString::fromStdString(verbdata::folderOf(path))).canonicalFilePath()
        == QFileInfo(QString::fromStdString(verbdata::folderOf(table))).canonicalFilePath();
}

QString refusal(const editing::OtherTable& other, const QString& name)
{
    using Verdict = editing::OtherTable::Verdict;
    switch (other.verdict) {
    case Verdict::Torn:
        return QStringLiteral("「%1」は途中で切れていて、活用表として読めません。統合しません").arg(name);
    case Verdict::Foreign:
        if (other.record > 0)
            return QStringLiteral("「%1」は活用表ではありません（%2 件目の「%3」が文字として読めません）。統合しません")
                .arg(name)
                .arg(other.record)
                .arg(fromU16(vocabulary::fieldName(other.field)));
        return QStringLiteral("「%1」は活用表ではありません。統合しません").arg(name);
    case Verdict::Empty:
        return QStringLiteral("「%1」には活用表が 1 件もありません。統合するものはありません").arg(name);
    case Verdict::Sound:
        break;
    }
    return {};
}

} // namespace

void frmMerge::setFileChooser(FileChooser chosen) { chooser() = chosen ? std::move(chosen) : chooseInDialog; }

frmMerge::frmMerge(editing::ModRecord& modRecord, QWidget* parent)
    : QDialog(parent)
    , modRecord_(modRecord)
{
    setObjectName(QStringLiteral("frmMerge"));
    setWindowTitle(QStringLiteral("活用表を統合"));
    auto* layout = new QVBoxLayout(this);

    auto* from = new QHBoxLayout;
    auto* fromLabel = new QLabel(QStringLiteral("統合する活用表(&O):"), this);
    from->addWidget(fromLabel);
    copies_ = new QComboBox(this);
    copies_->setObjectName(QStringLiteral("copies"));
    copies_->setAccessibleName(QStringLiteral("統合する活用表"));
    fromLabel->setBuddy(copies_);
    from->addWidget(copies_, 1);
    auto* choose = new QPushButton(QStringLiteral("ほかの活用表を選ぶ…(&F)"), this);
    choose->setObjectName(QStringLiteral("choose"));
    connect(choose, &QPushButton::clicked, this, [this] { chooseFile(); });
    from->addWidget(choose);
    layout->addLayout(from);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);

    differences_ = new QTableWidget(0, Columns, this);
    differences_->setObjectName(QStringLiteral("differences"));
    differences_->setAccessibleName(QStringLiteral("違う欄"));
    differences_->setHorizontalHeaderLabels({QStringLiteral("番号"), QStringLiteral("欄"),
                                             QStringLiteral("この機械の値"), QStringLiteral("もう一方の値"),
                                             QStringLiteral("統合後")});
    differences_->verticalHeader()->setVisible(false);
    differences_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    differences_->setSelectionBehavior(QAbstractItemView::SelectRows);
    differences_->horizontalHeader()->setSectionResizeMode(ChoiceColumn, QHeaderView::Stretch);
    layout->addWidget(differences_, 1);

    auto* buttons = new QDialogButtonBox(this);
    merge_button_ = buttons->addButton(QStringLiteral("統合する(&M)"), QDialogButtonBox::AcceptRole);
    merge_button_->setObjectName(QStringLiteral("merge"));
    merge_button_->setEnabled(false);
    connect(merge_button_, &QPushButton::clicked, this, [this] { accept(); });
    cancel_ = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    // Enter does not merge: the list is read first.
    cancel_->setDefault(true);
    layout->addWidget(buttons);

    connect(copies_, &QComboBox::activated, this, [this](int index) {
        const QString path = copies_->itemData(index).toString();
        if (path != path_ && !load(path))
            copies_->setCurrentIndex(copies_->findData(path_));
    });
    resize(720, 440);
}

frmMerge::~frmMerge() = default;

bool frmMerge::load(const QString& path)
{
    const std::string file = path.toStdString();
    const std::string table = modRecord_.dataFile().fileName();
    const QString name = shownName(path);
    if (isTheTable(file, table)) {
        MsgBox(QStringLiteral("「%1」は開いている活用表そのものです。統合しません").arg(name));
        return false;
    }
    editing::OtherTable other;
    try {
        other = editing::OtherTable::read(file);
    } catch (const verbdata::FileError& e) {
        MsgBox(failureMessage(e));
        return false;
    }
    if (other.verdict != editing::OtherTable::Verdict::Sound) {
        MsgBox(refusal(other, name));
        return false;
    }
    merge_ = std::make_unique<TableMerge>(editing::storedRecords(modRecord_), std::move(other.records));
    path_ = path;
    if (copies_->findData(path) < 0)
        copies_->addItem(name, path);
    copies_->setCurrentIndex(copies_->findData(path));
    fill();
    return true;
}

void frmMerge::chooseFile()
{
    const QString path = chooser()(this);
    if (!path.isEmpty())
        load(path);
}

void frmMerge::fill()
{
    const TableMerge& merge = *merge_;
    QString text = QStringLiteral("この活用表（%1 件）と「%2」（%3 件）を、番号の同じ %4 件で比べました。")
                       .arg(merge.shared() + merge.oursAdded())
                       .arg(shownName(path_))
                       .arg(merge.shared() + merge.theirsAdded())
                       .arg(merge.shared());
    text += merge.differences().empty()
        ? QStringLiteral("違う欄はありません。")
        : QStringLiteral("違う欄が %1 か所あります。欄ごとに統合後の値を選んでください。").arg(merge.differences().size());
    text += QStringLiteral("\nこの機械だけの活用表 %1 件はそのまま残し、もう一方だけの活用表 %2 件を最後に加えます。")
                .arg(merge.oursAdded())
                .arg(merge.theirsAdded());
    summary_->setText(text);

    differences_->clearContents();
    differences_->setRowCount(static_cast<int>(merge.differences().size()));
    const auto ours = editing::storedRecords(modRecord_);
    for (int row = 0; row < differences_->rowCount(); ++row) {
        const TableMerge::Difference& d = merge.differences()[static_cast<std::size_t>(row)];
        const QString verb = fromU16(verbdata::trimmed(ours[static_cast<std::size_t>(d.record - 1)].fieldView(0)));
        differences_->setItem(row, RecordColumn, new QTableWidgetItem(QStringLiteral("%1 %2").arg(d.record).arg(verb)));
        differences_->setItem(row, FieldColumn, new QTableWidgetItem(fromU16(vocabulary::fieldName(d.field))));
        differences_->setItem(row, OursColumn, new QTableWidgetItem(fromU16(d.ours)));
        differences_->setItem(row, TheirsColumn, new QTableWidgetItem(fromU16(d.theirs)));
        auto* choice = new QComboBox(differences_);
        choice->setObjectName(QStringLiteral("choice_%1").arg(row));
        choice->setAccessibleName(QStringLiteral("%1 件目の%2").arg(d.record).arg(fromU16(vocabulary::fieldName(d.field))));
        choice->addItem(d.bothFits() ? QStringLiteral("両方: %1").arg(fromU16(d.both)) : QStringLiteral("両方（入りきらない）"));
        choice->addItem(QStringLiteral("この機械: %1").arg(fromU16(d.ours)));
        choice->addItem(QStringLiteral("もう一方: %1").arg(fromU16(d.theirs)));
        if (!d.bothFits()) {
            if (auto* model = qobject_cast<QStandardItemModel*>(choice->model()))
                model->item(BothItem)->setEnabled(false);
        }
        choice->setCurrentIndex(d.choice == Choice::Both ? BothItem : d.choice == Choice::Theirs ? TheirsItem : OursItem);
        connect(choice, &QComboBox::currentIndexChanged, this, [this, row](int index) {
            merge_->choose(static_cast<std::size_t>(row),
                           index == BothItem ? Choice::Both : index == TheirsItem ? Choice::Theirs : Choice::Ours);
        });
        differences_->setCellWidget(row, ChoiceColumn, choice);
    }
    differences_->resizeColumnsToContents();
    differences_->horizontalHeader()->setSectionResizeMode(ChoiceColumn, QHeaderView::Stretch);
    merge_button_->setEnabled(true);
}

void frmMerge::run(QWidget& frame, editing::ModRecord& modRecord)
{
    // What the card holds is part of this machine's table.
    if (modRecord.currentRecord() >= 1) {
        modRecord.GatherCard();
        if (modRecord.workRecord() != modRecord.savedRecord())
            modRecord.StoreRecord();
    }
    const std::string table = modRecord.dataFile().fileName();
    frmMerge dialog(modRecord, &frame);
    for (const std::string& copy : services::findConflictCopies(table))
        dialog.copies_->addItem(shownName(QString::fromStdString(copy)), QString::fromStdString(copy));
    bool loaded = false;
    for (int i = 0; i < dialog.copies_->count() && !loaded; ++i)
        loaded = dialog.load(dialog.copies_->itemData(i).toString());
    if (!loaded) {
        const QString path = chooser()(&frame);
        if (path.isEmpty() || !dialog.load(path))
            return;
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.store();
}

void frmMerge::store()
{
    // Outside the dialog's own event loop: a file failure here is the
    // program's, told and ended by the handler that runs this.
    const TableMerge& merge = *merge_;
    std::size_t changed = 0;
    for (const TableMerge::Difference& d : merge.differences())
        changed += d.chosen() != d.ours ? 1 : 0;
    if (!merge.apply(modRecord_)) {
        MsgBox(QString::fromUtf8(vocabulary::TableFullText));
        return;
    }
    QString text = QStringLiteral("統合しました。変えた欄 %1 か所、加えた活用表 %2 件です。")
                       .arg(changed)
                       .arg(merge.theirsAdded());
    const std::string path = path_.toStdString();
    if (isConflictCopy(path, modRecord_.dataFile().fileName())) {
        try {
            const std::string aside = services::setAsideMerged(path);
            text += QStringLiteral("\n「%1」は「%2」として残しました。")
                        .arg(shownName(path_), shownName(QString::fromStdString(aside)));
        } catch (const verbdata::FileError& e) {
            text += QStringLiteral("\n「%1」の名前を変えられませんでした（%2）。")
                        .arg(shownName(path_), QString::fromStdString(e.reason()));
        }
    }
    MsgBox(text);
}

ConflictCopyNotice::ConflictCopyNotice(QWidget& frame, std::string tableFileName)
    : QObject(&frame)
    , table_(std::move(tableFileName))
{
    watch_ = new QFileSystemWatcher(this);
    watch_->addPath(QString::fromStdString(verbdata::folderOf(table_)));
    connect(watch_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // A synchroniser writes a few names at once: one look after them.
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(200, this, [this] {
            pending_ = false;
            check();
        });
    });
}

ConflictCopyNotice::~ConflictCopyNotice() = default;

void ConflictCopyNotice::check()
{
    QStringList fresh;
    const std::vector<std::string> copies = services::findConflictCopies(table_);
    for (const std::string& copy : copies) {
        if (!told_.contains(copy))
            fresh << shownName(QString::fromStdString(copy));
    }
    if (fresh.isEmpty())
        return;
    // Not over another box or window the user is answering: once it is gone.
    if (QApplication::activeModalWidget()) {
        if (!pending_) {
            pending_ = true;
            QTimer::singleShot(500, this, [this] {
                pending_ = false;
                check();
            });
        }
        return;
    }
    told_.insert(copies.begin(), copies.end());
    MsgBox(QStringLiteral("活用表の競合コピーが見つかりました:\n%1\n\n"
                          "同期ソフトが、両方の機械で変えられた活用表を別の名前で残したものです。"
                          "「ファイル → 活用表を統合…」で、この活用表に統合できます。")
               .arg(fresh.join(QLatin1Char('\n'))));
}

} // namespace ui
