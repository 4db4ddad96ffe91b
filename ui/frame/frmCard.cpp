#include "frmCard.h"

#include <algorithm>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>

#include "toolkit/Colors.h"
#include "ui/card/AccentKeys.h"
#include "ui/card/CardCommands.h"
#include "ui/card/CardConjugation.h"
#include "ui/card/FieldLimitValidator.h"
#include "FileFailure.h"
#include "FramePlace.h"
#include "toolkit/Fonts.h"
#include "Icons.h"
#include "toolkit/MdiFrame.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Twips.h"
#include "ChildWindows.h"
#include "FrameServices.h"
#include "ui/common/Texts.h"
#include "vocabulary/Names.h"
#include "vocabulary/TenseNotes.h"

namespace ui {

using namespace toolkit;

namespace {

using namespace vocabulary;

struct Block {
    int fieldLeft;
    int fieldTop;
    int titleLeft;
    int titleTop;
    int titleWidth;
};

// The eight tenses, in the record's order: six fields each, one below the other.
const Block blocks[TenseCount] = {
    {120, 2400, 120, 2160, 1455},
    {1800, 2400, 1680, 2160, 1575},
    {3480, 2400, 3480, 2160, 1455},
    {5160, 2400, 5160, 2160, 1455},
    {6840, 2400, 6840, 2160, 1455},
    {120, 5040, 120, 4800, 1455},
    {1800, 5040, 1800, 4800, 1455},
    {3480, 5040, 3480, 4800, 1455},
};

// A field's tooltip: its tense and person, from the one list of persons
// ("直説法現在 — yo"), or its name; the imperative's yo, which the card
// keeps a field for, also says that no verb has it. A check's mark adds
// its own line below and takes it away again (CardConjugation).
QString fieldTip(int index)
{
    QString tip = fromU16(fieldTitle(index));
    if (isForm(index) && !hasForm(tenseOf(index), personOf(index)))
        tip += QStringLiteral("（命令法にこの形はありません）");
    return tip;
}

} // namespace

frmCard::frmCard(toolkit::MdiFrame& frame, FrameServices& services, editing::ModRecord& record)
    : ChildForm(&frame, Border::FixedSingle)
    , main(services)
    , modRecord(record)
{
    setFormName(QStringLiteral("frmCard"));
    setCaption(QStringLiteral("活用形登録"));
    setIcon(programIcon());
    SetLeftTwips(1440);
    SetTopTwips(870);
    SetWidthTwips(8790);
    SetHeightTwips(7380);
    setBackColor(LightGreen);
    setFont(formFont(MsMincho, 9));
    buildButtons();
    buildFields();
    // The form's height counts its title bar, which leaves the lowest row of
    // fields under the window's edge; the interior always holds every field.
    QRect used;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        used |= child->geometry();
    setMinimumSize(used.right() + 1, used.bottom() + 1 + twipsToPixels(120));
    // The window around it the same: its title bar and border come on top
    // of the forms' height, which would leave the lowest row cut.
    QMdiSubWindow* window = subWindow();
    window->resize(window->size().expandedTo(window->minimumSizeHint()));
    // At the first start the frame grows until its client area holds the
    // card; the card moves up and left from the forms' place as far as it
    // takes to show whole there (or in a frame maximised on a small
    // screen). Where no place shows it whole, it keeps the forms' place.
    FramePlace::makeRoomFor(frame, QRect(QPoint(0, 0), window->size()));
    placeByClientArea([this] {
        // The area whole, its scroll bars' room too: the card placed where
        // it needs none has none.
        (void)this->frame()->ScaleWidth(); // lays the frame out while it is hidden
        const QSize area = this->frame()->area()->contentsRect().size();
        const int room = pixelsToTwips(area.width()) - WidthTwips();
        const int headroom = pixelsToTwips(area.height()) - HeightTwips();
        SetLeftTwips(room >= 0 ? std::min(1440, room) : 1440);
        SetTopTwips(headroom >= 0 ? std::min(870, headroom) : 870);
    });
    conjugation_ = std::make_unique<CardConjugation>(verbo);
    modRecord.attachCard(this);
}

frmCard::~frmCard() = default;

void frmCard::buildButtons()
{
    Shape1 = new ShapeRect(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(twipsRect(240, 120, 7095, 615));
    Shape1->setBorderColor(SystemWindowText);

    struct ButtonPlace {
        const char16_t* caption;
        int left;
        int width;
        double points;
        // What a screen reader says for a caption made of arrows.
        const char16_t* spoken;
    };
    static const ButtonPlace places[6] = {
        {u"|<<", 480, 855, 9, u"先頭"},
        {u"<", 1320, 855, 9, u"前へ"},
        {u">", 2160, 855, 9, u"次へ"},
        {u">>|", 3000, 855, 9, u"最後"},
        {u"元に戻す", 4320, 1215, 9.75, u"元に戻す"},
        {u"閉じる", 6000, 1095, 9.75, u"閉じる"},
    };
    for (int i = 0; i < CardButtons; ++i) {
        auto* button = new CommandButton(this);
        button->setObjectName(QStringLiteral("cmdSelectCard_%1").arg(i));
        button->setText(QString::fromUtf16(places[i].caption));
        button->setGeometry(twipsRect(places[i].left, 240, places[i].width, 375));
        button->setFont(formFont(MsPGothic, places[i].points));
        button->setAccessibleName(QString::fromUtf16(places[i].spoken));
        toolkit::setBackColor(button, SystemWindowBackground);
        // Only ">" is reached with Tab; the others are for the mouse.
        button->setTabStop(i == NextButton);
        connect(button, &QPushButton::clicked, this, [this, i] { cmdSelectCard_Click(i); });
        cmdSelectCard[static_cast<std::size_t>(i)] = button;
    }

    // The buttons outside the Tab order answer to keys while the focus is in
    // the card, so the keyboard reaches them too; none of these keys does
    // anything in a field (Ctrl+Z and Alt+Backspace are the field's own undo).
    // "閉じる" needs none: Ctrl+F4, the child window's own close key, is the
    // same close request as its close control.
    static const QKeyCombination keys[CloseButton] = {
        Qt::ALT | Qt::Key_Home,
        Qt::ALT | Qt::Key_PageUp,
        Qt::ALT | Qt::Key_PageDown,
        Qt::ALT | Qt::Key_End,
        Qt::CTRL | Qt::Key_R,
    };
    for (int i = 0; i < CloseButton; ++i) {
        auto* shortcut = new QShortcut(QKeySequence(keys[i]), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] { cmdSelectCard_Click(i); });
    }
}

void frmCard::buildFields()
{
    auto label = [this](const char* name, const QString& caption, int left, int top, int width, int height,
                        double points) {
        auto* l = new Label(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setCaption(caption);
        l->setGeometry(twipsRect(left, top, width, height));
        l->setFont(formFont(MsPGothic, points));
        toolkit::setBackColor(l, LightYellow);
        toolkit::setForeColor(l, SystemWindowText);
        return l;
    };
    Label1 = label("Label1", fromU16(HeadNames[field::Infinitive]), 120, 960, 615, 255, 9.75);
    Label2 = label("Label2", fromU16(HeadNames[field::PastParticiple]), 3000, 960, 855, 255, 9.75);
    Label3 = label("Label3", fromU16(HeadNames[field::PresentParticiple]), 6000, 960, 855, 255, 9.75);
    Label4 = label("Label4", QString(), 3000, 1560, 855, 255, 9.75);
    Label5 = label("Label5", QString(), 6000, 1560, 855, 375, 9.75);
    for (int b = 0; b < TenseCount; ++b) {
        const Block& block = blocks[b];
        V_TITLE[static_cast<std::size_t>(b)] =
            label("", fromU16(TenseNames[static_cast<std::size_t>(b)]), block.titleLeft, block.titleTop,
                  block.titleWidth, 255, b == 0 ? 9 : 9.75);
        V_TITLE[static_cast<std::size_t>(b)]->setObjectName(QStringLiteral("V_TITLE_%1").arg(b));
        // What the tense is for: the caption stays the tense's name alone.
        V_TITLE[static_cast<std::size_t>(b)]->setToolTip(fromU16(tenseNote(b)));
    }

    auto place = [](int index) -> QRect {
        static const int headLeft[field::FirstForm] = {1200, 4200, 7200, 4200, 7200};
        static const int headTop[field::FirstForm] = {960, 960, 960, 1560, 1560};
        if (!isForm(index))
            return twipsRect(headLeft[index], headTop[index], 1455, 405);
        const Block& block = blocks[tenseOf(index)];
        return twipsRect(block.fieldLeft, block.fieldTop + 360 * personOf(index), 1455, 405);
    };
    for (int i = 0; i < FieldCount; ++i) {
        auto* field = new TextField(this);
        field->setObjectName(QStringLiteral("verbo_%1").arg(i));
        field->setGeometry(place(i));
        field->setFont(formFont(MsMincho, 9));
        // A field keeps what the file can hold; the rest is refused as typed.
        limits_[static_cast<std::size_t>(i)] = new FieldLimitValidator(field);
        field->setValidator(limits_[static_cast<std::size_t>(i)]);
        // F2 for accents; the input method off where Spanish is typed, not
        // in the two free fields, which learners fill in Japanese.
        AccentKeys::install(*field, i != vocabulary::field::Extra1 && i != vocabulary::field::Extra2);
        field->setAccessibleName(fromU16(fieldName(i)));
        field->setToolTip(fieldTip(i));
        verbo[static_cast<std::size_t>(i)] = field;
    }
    for (int i = 0; i + 1 < FieldCount; ++i)
        setTabOrder(verbo[static_cast<std::size_t>(i)], verbo[static_cast<std::size_t>(i + 1)]);
    setTabOrder(verbo.back(), cmdSelectCard[NextButton]);
    setTabOrder(cmdSelectCard[NextButton], verbo[0]);
}

void frmCard::Form_Load()
{
    if (modRecord.recordCount() > 0)
        modRecord.GoToRecord(1);
}

void frmCard::Form_GotFocus() { verbo[0]->SetFocus(); }

void frmCard::cmdSelectCard_Click(int index)
{
    runHandler([this, index] {
        switch (index) {
        case FirstButton:
            modRecord.StoreRecord();
            leaveBlankNewRecord();
            modRecord.GoToRecord(1);
            break;
        case PreviousButton:
            modRecord.StoreRecord();
            leaveBlankNewRecord();
            if (modRecord.currentRecord() > 1) {
                modRecord.GoToRecord(modRecord.currentRecord() - 1);
            } else {
                MsgBox(QStringLiteral("先頭のデータです"));
                modRecord.GoToRecord(1);
            }
            break;
        case NextButton:
            modRecord.StoreRecord();
            if (modRecord.isBeyondStored(modRecord.currentRecord() + 1)) {
                if (MsgBox(QStringLiteral("新しく活用表を追加します"), YesNo) != vbYes)
                    return;
                // A new card left blank gives its number to the next one.
                modRecord.DropUnstoredRecord();
                main.addRecordOrTell();
            } else {
                modRecord.GoToRecord(modRecord.currentRecord() + 1);
            }
            break;
        case LastButton:
            modRecord.StoreRecord();
            leaveBlankNewRecord();
            modRecord.GoToRecord(modRecord.recordCount());
            break;
        case RevertButton:
            modRecord.RevertRecord();
            break;
        case CloseButton:
            storeAndPutAway();
            break;
        default:
            return;
        }
        finishingSteps();
    });
}

void frmCard::leaveBlankNewRecord()
{
    // Moving to another record, a new card left blank is not kept; the only
    // record stays, so that there is one to be on.
    if (modRecord.recordCount() > 1)
        modRecord.DropUnstoredRecord();
}

void frmCard::storeAndPutAway()
{
    modRecord.StoreRecord();
    SetFormState(ChildForm::vbMinimized);
    main.showList();
}

void frmCard::finishingSteps()
{
    main.showRecordNumber(modRecord.currentRecord());
    // A card put away takes no keys: what is typed next would go unseen into
    // it and be stored with it. The list it gave way to has the focus.
    if (FormState() == ChildForm::vbMinimized) {
        main.activateList();
    } else {
        verbo[0]->SetFocus();
    }
}

void frmCard::Form_QueryUnload(bool& cancel)
{
    // The card lives as long as the program: closing it puts it away.
    cancel = true;
    runHandler([this] {
        storeAndPutAway();
        finishingSteps();
    });
}

void frmCard::fillFromInfinitive()
{
    runHandler([this] { MsgBox(conjugation_->fill()); });
}

void frmCard::checkAgainstRules()
{
    runHandler([this] { MsgBox(conjugation_->check()); });
}

void frmCard::setFieldText(int index, const std::u16string& text)
{
    const auto i = static_cast<std::size_t>(index);
    // A record arriving ends what a check said of the one before, also
    // where the two hold the same text.
    conjugation_->unmark(index);
    given_[i] = fromU16(text);
    shown_[i] = given_[i];
    // A zero-filled slot's U+0000 would show as boxes.
    shown_[i].replace(QChar(u'\0'), QChar(u' '));
    limits_[i]->setShowing(true);
    verbo[i]->setText(shown_[i]);
    limits_[i]->setShowing(false);
    // The start of the text shows, as in the forms' text boxes; with the
    // caret at its end, a text wider than the box would show its tail.
    verbo[i]->setCursorPosition(0);
}

std::u16string frmCard::fieldText(int index) const
{
    const auto i = static_cast<std::size_t>(index);
    const QString text = verbo[i]->text();
    // What the user did not change goes back to the file as it came, so an
    // unedited store writes the bytes it read; an edited field stores what
    // it shows.
    return (text == shown_[i] ? given_[i] : text).toStdU16String();
}

void fillCardFromInfinitive(frmCard& card) { card.fillFromInfinitive(); }
void checkCardAgainstRules(frmCard& card) { card.checkAgainstRules(); }
void focusCardFirstField(frmCard& card) { card.verbo[0]->SetFocus(); }

ChildWindow<frmCard> makeCard(toolkit::MdiFrame& frame, FrameServices& services, editing::ModRecord& modRecord)
{
    auto window = std::make_unique<frmCard>(frame, services, modRecord);
    frmCard* made = window.get();
    return {std::move(window), made};
}

} // namespace ui
