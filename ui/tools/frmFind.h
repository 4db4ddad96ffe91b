#pragma once

#include <optional>

#include <QWidget>

#include "editing/RecordSearch.h"
#include "editing/RecordSearchCache.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace editing {
class ModRecord;
} // namespace editing

namespace ui {

class FrameServices;

// 検索: a tool window of the frame's that finds a text in every field of
// every record, from the current record on, as the user types. A hit is
// made the list's current row; 開く opens it on the card as the list does.
class frmFind : public QWidget {
public:
    frmFind(QWidget& frame, FrameServices& services, editing::ModRecord& modRecord);

    void findNext();
    void findPrevious();
    void openHit();

    QLineEdit* txtFind = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdOpen = nullptr;
    QCheckBox* chkIgnoreAccents = nullptr;
    QCheckBox* chkExact = nullptr;
    QLabel* lblStatus = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The hits with the card's texts as they are now: those of the last
    // search while the text, the options, the card and the table stay as
    // they were, else searched again; false, with the user told, when the
    // file cannot be read.
    bool search();
    // A new query or option: the first hit from the current record.
    void searchFromCurrent();
    void step(editing::SearchDirection direction);
    void showHit(std::optional<editing::RecordSearchHit> hit);

    FrameServices& services;
    editing::ModRecord& modRecord;
    editing::RecordSearchCache found_;
    // The hits found_ keeps, or none.
    const editing::RecordSearchHits* hits_ = &noHits_;
    editing::RecordSearchHits noHits_;
    std::optional<editing::RecordSearchHit> hit_;
};

} // namespace ui
