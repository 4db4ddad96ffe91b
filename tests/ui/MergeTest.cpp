// ファイル → 活用表を統合…: the conflict copy a synchroniser left beside the
// table told at start and when it appears, merged with a choice per field,
// the result stored and the copy set aside; torn and foreign copies refused;
// any other table chosen through the window's file dialog. Run offscreen
// and on xcb, where the choices are made from the keyboard as well; the
// screenshot (docs/screenshot-merge.png) is taken there.

#include "support/UiFixture.h"

#include <filesystem>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "services/ConflictCopies.h"
#include "support/FileBytes.h"
#include "toolkit/Grid.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/TextField.h"
#include "ui/exchange/frmMerge.h"
#include "verbdata/FieldCodec.h"

using namespace uitest;
using Button = QMessageBox::StandardButton;

namespace {

const char* const Copy = "esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat";

// The bytes of a table of these records.
std::string tableBytes(const std::vector<Fields>& records)
{
    std::string out;
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    for (const Fields& r : records) {
        for (int f = 0; f < verbdata::VerbRecord::FieldCount; ++f) {
            const std::u16string value = f < static_cast<int>(r.values.size()) ? r.values[static_cast<std::size_t>(f)] : u"";
            const auto slot = codec.encode(value);
            out.append(slot.data(), slot.size());
        }
    }
    return out;
}

// The other machine changed amar's participle and comer's gerund, and added pedir.
const std::vector<Fields> OtherMachine = {
    {{u"amar", u"amadoo", u"amando"}},
    {{u"comer", u"comido", u"comiendoo"}},
    {{u"vivir", u"vivido", u"viviendo"}},
    {{u"pedir", u"pedido", u"pidiendo"}},
};

class Merge : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ui::frmMerge::setFileChooser([this](QWidget*) { return chosen; });
    }
    void TearDown() override
    {
        ui::frmMerge::setFileChooser({});
        UiFixture::TearDown();
    }

    std::string at(const std::string& name) const { return dir + "/" + name; }

    // When the merge window shows, `answer` gets it; it must close it.
    void onMerge(std::function<void(ui::frmMerge&)> answer)
    {
        auto* timer = new QTimer(frame.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
            if (auto* window = qobject_cast<ui::frmMerge*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                answer(*window);
            }
        });
        timer->start(10);
    }

    QString stored(int n, int field) const
    {
        verbdata::VerbRecord back;
        modRecord->ReadStoredRecord(n, back);
        return q(verbdata::trimmed(back.fieldView(field)));
    }

    QString chosen;
};

const QString StartBox = QStringLiteral("活用表の競合コピーが見つかりました:\n%1\n\n"
                                        "同期ソフトが、両方の機械で変えられた活用表を別の名前で残したものです。"
                                        "「ファイル → 活用表を統合…」で、この活用表に統合できます。");

TEST_F(Merge, TheMenuItemIsInTheFileMenuAfterTheImport)
{
    writeRecords(ThreeVerbs);
    start();
    QAction* item = action("mnuFMerge");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("活用表を統合…(&M)"));
    const QList<QAction*> items = frame->mnuF->actions();
    EXPECT_EQ(items.indexOf(item), items.indexOf(action("mnuFImport")) + 1);
}

// At start the copy is named in a box; the window lists each differing
// field with both values, the user keeps this machine's participle and
// the other's gerund (from the keyboard), and pedir is added after vivir.
// The copy is then kept under a name that says it was merged.
TEST_F(Merge, ACopyAtStartIsMergedFieldByFieldAndSetAside)
{
    writeRecords(ThreeVerbs);
    support::writeBytes(at(Copy), tableBytes(OtherMachine));
    EXPECT_EQ(start({Button::Ok}), QStringList{StartBox.arg(QString::fromLatin1(Copy))});

    QStringList rows;
    QString summary;
    onMerge([&](ui::frmMerge& window) {
        QTableWidget* list = window.differences();
        for (int row = 0; row < list->rowCount(); ++row)
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(list->item(row, 0)->text(), list->item(row, 1)->text(), list->item(row, 2)->text(),
                             list->item(row, 3)->text(),
                             window.findChild<QComboBox*>(QStringLiteral("choice_%1").arg(row))->currentText());
        summary = window.findChild<QLabel*>(QStringLiteral("summary"))->text();
        auto* first = window.findChild<QComboBox*>(QStringLiteral("choice_0"));
        first->setCurrentIndex(ui::frmMerge::OursItem);
        // The gerund's choice from the keyboard: both, then this machine's, then the other's.
        auto* second = window.findChild<QComboBox*>(QStringLiteral("choice_1"));
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Down);
        QTest::keyClick(second, Qt::Key_Down);
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            // The window as the learner sees it, for docs/screenshot-merge.png.
            QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
            EXPECT_TRUE(window.grab().save(QStringLiteral(SCREENSHOT_DIR "/merge.png")));
        }
        window.mergeButton()->click();
    });
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFMerge")->trigger(); });

    EXPECT_EQ(rows, (QStringList{QStringLiteral("1 amar|過去分詞|amado|amadoo|両方: amado/amadoo"),
                                 QStringLiteral("2 comer|現在分詞|comiendo|comiendoo|両方: comiendo/comiendoo")}));
    EXPECT_TRUE(summary.contains(QStringLiteral("違う欄が 2 か所"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("この機械だけの活用表 0 件はそのまま残し、もう一方だけの活用表 1 件を最後に加えます")))
        << summary.toStdString();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("統合しました。変えた欄 1 か所、加えた活用表 1 件です。\n「%1」は「%1.merged-")
                                        .arg(QString::fromLatin1(Copy))))
        << boxes[0].toStdString();

    EXPECT_EQ(stored(1, 1), QStringLiteral("amado"));
    EXPECT_EQ(stored(2, 2), QStringLiteral("comiendoo"));
    EXPECT_EQ(stored(4, 0), QStringLiteral("pedir"));
    EXPECT_EQ(modRecord->recordCount(), 4);
    EXPECT_EQ(scrollBar()->Max(), 4);
    EXPECT_EQ(grid()->TextMatrix(4, 1), q(padded(u"pedir")));
    // Set aside, never deleted, and not found again.
    EXPECT_FALSE(std::filesystem::exists(at(Copy)));
    EXPECT_TRUE(services::findConflictCopies(at("esp_verb.dat")).empty());
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(std::string(Copy) + ".merged-")) {
            ++aside;
            EXPECT_EQ(support::readBytes(entry.path().string()), tableBytes(OtherMachine));
        }
    }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(support::readBytes(at("esp_verb.dat-journal")), "");

}

// A copy that appears while the program runs is told once it is there; a
// second one later is told alone.
TEST_F(Merge, ACopyThatAppearsIsTold)
{
    writeRecords(ThreeVerbs);
    EXPECT_TRUE(start().isEmpty());
    guitest::ModalAnswerer answerer({Button::Ok, Button::Ok});
    support::writeBytes(at(Copy), tableBytes(OtherMachine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.count() == 1; }, 10000));
    const char* const second = "esp_verb (conflicted copy 2026-12-21 101500).dat";
    support::writeBytes(at(second), tableBytes(OtherMachine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.count() == 2; }, 10000));
    EXPECT_EQ(answerer.texts(), (QStringList{StartBox.arg(QString::fromLatin1(Copy)),
                                             StartBox.arg(QString::fromUtf8(second))}));
    answerer.verify();
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    const char* box; // after the copy's name
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class MergeRefused : public Merge, public testing::WithParamInterface<RefusedCase> {};

// A torn or foreign copy is refused with a box: the table and the copy stay as they were.
TEST_P(MergeRefused, TheCopyIsRefusedAndLeftAsItIs)
{
    const RefusedCase& c = GetParam();
    writeRecords(ThreeVerbs);
    support::writeBytes(at(Copy), c.bytes);
    start({Button::Ok});
    const std::string before = fileBytes();
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFMerge")->trigger(); });
    EXPECT_EQ(boxes, QStringList{QStringLiteral("「%1」%2").arg(QString::fromLatin1(Copy), QString::fromUtf8(c.box))});
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(support::readBytes(at(Copy)), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Each, MergeRefused,
    testing::Values(RefusedCase{"Torn", tableBytes(OtherMachine).substr(0, 3000),
                                "は途中で切れていて、活用表として読めません。統合しません"},
                    RefusedCase{"Foreign", std::string(1060, '\x01'),
                                "は活用表ではありません（1 件目の「不定法」が文字として読めません）。統合しません"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no copy beside the table the file dialog asks for one: any other
// table is merged the same way and left where it is.
TEST_F(Merge, AnotherTableChosenIsMergedAndLeftInPlace)
{
    writeRecords(ThreeVerbs);
    start();
    const std::string other = at("backup.dat");
    support::writeBytes(other, tableBytes(OtherMachine));
    chosen = QString::fromStdString(other);
    onMerge([&](ui::frmMerge& window) { window.mergeButton()->click(); });
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFMerge")->trigger(); });
    EXPECT_EQ(boxes, QStringList{QStringLiteral("統合しました。変えた欄 2 か所、加えた活用表 1 件です。")});
    EXPECT_EQ(stored(1, 1), QStringLiteral("amado/amadoo"));
    EXPECT_EQ(stored(4, 0), QStringLiteral("pedir"));
    EXPECT_EQ(support::readBytes(other), tableBytes(OtherMachine));

    // The open table itself is refused.
    chosen = QString::fromStdString(at("esp_verb.dat"));
    EXPECT_EQ(answering({Button::Ok}, [&] { action("mnuFMerge")->trigger(); }),
              QStringList{QStringLiteral("「esp_verb.dat」は開いている活用表そのものです。統合しません")});
}

// What the card holds unstored is stored first: it is this machine's table.
TEST_F(Merge, TheCardsEditIsStoredBeforeTheMerge)
{
    writeRecords(ThreeVerbs);
    start();
    frame->cmdSelectForm_Click(ui::mdiMain::ShowCardButton);
    verbo(1)->setText(QStringLiteral("amadísimo"));
    const std::string other = at("backup.dat");
    support::writeBytes(other, tableBytes(OtherMachine));
    chosen = QString::fromStdString(other);
    QString ours;
    onMerge([&](ui::frmMerge& window) {
        ours = window.differences()->item(0, 2)->text();
        window.reject();
    });
    EXPECT_TRUE(answering({}, [&] { action("mnuFMerge")->trigger(); }).isEmpty());
    EXPECT_EQ(ours, QStringLiteral("amadísimo"));
    EXPECT_EQ(stored(1, 1), QStringLiteral("amadísimo"));
}

} // namespace
