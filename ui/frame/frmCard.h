#pragma once

#include <array>
#include <memory>

#include <QString>

#include "editing/CardView.h"
#include "toolkit/ChildForm.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Label.h"
#include "toolkit/ShapeRect.h"
#include "toolkit/TextField.h"
#include "editing/ModRecord.h"
#include "vocabulary/RecordLayout.h"

namespace ui {

class CardConjugation;
class FieldLimitValidator;
class FrameServices;

// The conjugation card: one record's 53 fields, the buttons that step
// through the records, revert, and put the card away.
class frmCard : public toolkit::ChildForm, public editing::CardView {
public:
    frmCard(toolkit::MdiFrame& frame, FrameServices& main, editing::ModRecord& modRecord);
    ~frmCard() override;

    // cmdSelectCard's buttons, left to right, by their index.
    enum CardButton { FirstButton, PreviousButton, NextButton, LastButton, RevertButton, CloseButton, CardButtons };
    void cmdSelectCard_Click(int index);

    // 活用を自動入力: the empty fields from the infinitive in verbo(0), as
    // edits of the card; 活用を点検: the fields that differ from the rules
    // marked. Each tells its outcome in one box.
    void fillFromInfinitive();
    void checkAgainstRules();

    // Card view operations of record editing.
    void setFieldText(int index, const std::u16string& text) override;
    std::u16string fieldText(int index) const override;

    std::array<toolkit::TextField*, vocabulary::FieldCount> verbo{};
    std::array<toolkit::CommandButton*, CardButtons> cmdSelectCard{};
    toolkit::ShapeRect* Shape1 = nullptr;
    toolkit::Label* Label1 = nullptr;
    toolkit::Label* Label2 = nullptr;
    toolkit::Label* Label3 = nullptr;
    toolkit::Label* Label4 = nullptr;
    toolkit::Label* Label5 = nullptr;
    std::array<toolkit::Label*, 8> V_TITLE{};

protected:
    void Form_Load() override;
    void Form_GotFocus() override;
    void Form_QueryUnload(bool& cancel) override;

private:
    void buildButtons();
    void buildFields();
    void leaveBlankNewRecord();
    void storeAndPutAway();
    void finishingSteps();

    FrameServices& main;
    editing::ModRecord& modRecord;
    std::array<FieldLimitValidator*, vocabulary::FieldCount> limits_{};
    // Each field's text as the record gave it, and as the field shows it
    // (filling U+0000 as blanks): an unedited field gives back the former.
    std::array<QString, vocabulary::FieldCount> given_;
    std::array<QString, vocabulary::FieldCount> shown_;
    std::unique_ptr<CardConjugation> conjugation_;
};

} // namespace ui
