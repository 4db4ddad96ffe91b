#include "frmFind.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

#include "editing/ModRecord.h"
#include "toolkit/Accessible.h"
#include "verbdata/FileError.h"
#include "vocabulary/Names.h"
#include "ui/card/AccentKeys.h"
#include "ui/frame/FramePlace.h"
#include "ui/frame/FrameServices.h"
#include "ToolWindows.h"

namespace ui {

using editing::RecordSearchHit;
using editing::SearchDirection;

namespace {

QString fromU16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

frmFind::frmFind(QWidget& frame, FrameServices& frameServices, editing::ModRecord& record)
    : QWidget(&frame, Qt::Tool)
    , services(frameServices)
    , modRecord(record)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("検索"));
    toolkit::setAccessibleRole(this, QAccessible::Dialog);

    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setAccessibleName(QStringLiteral("検索する文字列"));
    // F2 and the palette's letters, as in the card's fields; the input
    // method stays, for the free fields' Japanese.
    AccentKeys::install(*txtFind, false);
    cmdNext = new QPushButton(QStringLiteral("次を検索"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdPrevious = new QPushButton(QStringLiteral("前を検索"), this);
    cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
    cmdOpen = new QPushButton(QStringLiteral("開く"), this);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    chkIgnoreAccents = new QCheckBox(QStringLiteral("アクセントを区別しない"), this);
    chkIgnoreAccents->setObjectName(QStringLiteral("chkIgnoreAccents"));
    chkIgnoreAccents->setChecked(true);
    chkExact = new QCheckBox(QStringLiteral("完全一致"), this);
    chkExact->setObjectName(QStringLiteral("chkExact"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // The longest status keeps its place, so the window does not jump.
    int widest = 0;
    for (int i = 0; i < vocabulary::FieldCount; ++i)
        widest = std::max(widest, lblStatus->fontMetrics().horizontalAdvance(
                                      QStringLiteral("32767 件中 32767 件目: ") + fromU16(vocabulary::fieldName(i))));
    lblStatus->setMinimumWidth(widest);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(txtFind, 0, 0);
    grid->addWidget(cmdNext, 0, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(chkIgnoreAccents);
    options->addWidget(chkExact);
    options->addStretch();
    grid->addLayout(options, 1, 0);
    grid->addWidget(cmdPrevious, 1, 1);
    grid->addWidget(lblStatus, 2, 0);
    grid->addWidget(cmdOpen, 2, 1);
    setFocusProxy(txtFind);

    connect(txtFind, &QLineEdit::textChanged, this, [this] { searchFromCurrent(); });
    connect(txtFind, &QLineEdit::returnPressed, this, [this] { openHit(); });
    connect(chkIgnoreAccents, &QCheckBox::toggled, this, [this] { searchFromCurrent(); });
    connect(chkExact, &QCheckBox::toggled, this, [this] { searchFromCurrent(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { findNext(); });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { findPrevious(); });
    connect(cmdOpen, &QPushButton::clicked, this, [this] { openHit(); });
    // The window's own keys, as find windows have them.
    auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(next, &QShortcut::activated, this, [this] { findNext(); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(previous, &QShortcut::activated, this, [this] { findPrevious(); });
    // Esc puts the window away and gives the keyboard back to the frame,
    // to the window that had it before; without a window manager nothing
    // else would.
    auto* away = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(away, &QShortcut::activated, this, [this] {
        hide();
        parentWidget()->activateWindow();
    });
    adjustSize();
}

void frmFind::showEvent(QShowEvent* event)
{
    // Each time it opens: beside the card, off the menu and the button bar.
    if (!event->spontaneous())
        FramePlace::besideCard(*this);
    QWidget::showEvent(event);
}

bool frmFind::search()
{
    hits_ = &noHits_;
    const QString text = txtFind->text();
    // What the card shows of its record, unstored edits and all.
    editing::RecordSearchOverlay overlay;
    if (const editing::CardView* card = modRecord.cardView(); card && modRecord.currentRecord() >= 1)
        overlay.setRecord(modRecord.currentRecord(), *card);
    try {
        hits_ = &found_.hits(modRecord,
                             std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<std::size_t>(text.size())),
                             {chkIgnoreAccents->isChecked(), chkExact->isChecked()}, std::move(overlay));
    } catch (const verbdata::FileError&) {
        hit_.reset();
        lblStatus->setText(QStringLiteral("ファイルを読めません"));
        return false;
    }
    return true;
}

void frmFind::searchFromCurrent()
{
    if (!search())
        return;
    showHit(hits_->firstFrom(modRecord.currentRecord(), SearchDirection::Forward));
}

void frmFind::findNext() { step(SearchDirection::Forward); }
void frmFind::findPrevious() { step(SearchDirection::Backward); }

void frmFind::step(SearchDirection direction)
{
    // The card or the table may have changed since the last search: then
    // it searches again, else it moves through the hits it has.
    if (!search())
        return;
    showHit(hit_ ? hits_->next(*hit_, direction) : hits_->firstFrom(modRecord.currentRecord(), direction));
}

void frmFind::showHit(std::optional<RecordSearchHit> hit)
{
    hit_ = hit;
    cmdOpen->setEnabled(hit_.has_value());
    if (txtFind->text().isEmpty()) {
        lblStatus->clear();
        return;
    }
    if (!hit_) {
        lblStatus->setText(QStringLiteral("見つかりません"));
        return;
    }
    lblStatus->setText(QStringLiteral("%1 件中 %2 件目: %3")
                           .arg(hits_->count())
                           .arg(hits_->indexOf(*hit_) + 1)
                           .arg(fromU16(vocabulary::fieldName(hit_->field))));
    services.showListRow(hit_->record);
}

void frmFind::openHit()
{
    if (hit_)
        services.openListRow(hit_->record);
}

QWidget* makeFind(QWidget& frame, FrameServices& services, editing::ModRecord& modRecord)
{
    return new frmFind(frame, services, modRecord);
}

} // namespace ui
