// The layouts on the real main window, measured by geometry: the card whole
// at the first start, the tool windows beside it, the history chart's
// labels, the print's margins, and the file dialogs' folders.
#include "support/UiFixture.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <climits>
#include <optional>
#include <vector>

#include <QPaintEngine>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>

#include "study/Item.h"
#include "study/StudyDatabase.h"
#include "support/CaseName.h"
#include "toolkit/CommandButton.h"
#include "toolkit/TextField.h"
#include "ui/exchange/ExchangeCommands.h"
#include "ui/frame/FramePlace.h"
#include "ui/frame/frmCard.h"
#include "ui/study/frmHistory.h"
#include "ui/tools/frmFind.h"
#include "vocabulary/RecordLayout.h"

using namespace uitest;
using Choice = ui::ExchangeCommands::Choice;

namespace {

// The command's standard output; status 0 or a test failure.
std::string run(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        ADD_FAILURE() << command;
        return out;
    }
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe.release()), 0) << command;
    return out;
}

// Where the ink of a PDF's first page begins, in points from the page's
// top left, as pdftotext lays out its words.
QPointF firstInk(const std::string& pdf)
{
    const std::string boxes = run("pdftotext -f 1 -l 1 -bbox '" + pdf + "' -");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)")re");
    QPointF least(1e9, 1e9);
    for (std::sregex_iterator m(boxes.begin(), boxes.end(), word), end; m != end; ++m)
        least = QPointF(std::min(least.x(), std::stod((*m)[1])), std::min(least.y(), std::stod((*m)[2])));
    EXPECT_LT(least.y(), 1e9) << "no words in " << pdf;
    return least;
}

constexpr int SettleTimeoutMs = 10000;

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class Layout : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Each test a first start: no settings from another.
        QSettings().clear();
    }
    void TearDown() override
    {
        ui::ExchangeCommands::setFileChooser({});
        UiFixture::TearDown();
        QSettings().clear();
    }

    // As app/main.cpp starts: the place from the settings (none here),
    // Load, then shown; the empty file's greeting answered.
    void startAsTheProgram(bool records)
    {
        if (records)
            writeRecords(ThreeVerbs);
        modRecord = std::make_unique<editing::ModRecord>();
        frame = std::make_unique<ui::mdiMain>(*modRecord);
        ui::FramePlace::restore(*frame);
        answering(records ? QList<QMessageBox::StandardButton>{} : QList{QMessageBox::Ok}, [this] { frame->Load(); });
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isSettled(); }, SettleTimeoutMs));
    }

    QMdiSubWindow* cardWindow() const { return frame->card().subWindow(); }
    QWidget* viewport() const { return frame->area()->viewport(); }

    // The parts of the frame no tool window may cover, on the screen.
    QList<QRect> bars() const
    {
        QList<QRect> all;
        for (const QWidget* w : {static_cast<QWidget*>(frame->menuBar()), frame->Picture1, frame->Picture2})
            all << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        return all;
    }

    // When the print dialog shows, it is set to print to the file `file`
    // (Qt's own PDF printer) and accepted, as a user does.
    void onPrintDialog(const QString& file)
    {
        auto* timer = new QTimer(frame.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, file] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(printers, nullptr);
            ASSERT_NE(name, nullptr);
            const int pdf = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
            ASSERT_GE(pdf, 0);
            printers->setCurrentIndex(pdf);
            name->setText(file);
            dialog->accept();
        });
        timer->start(10);
    }
};

} // namespace

// ---- The card at the first start ------------------------------------------------

namespace {

struct FirstStart {
    const char* name;
    bool records;   // three verbs (the list first, the card opened), or none (the card first)
    bool maximised; // the user maximises the frame
};

void PrintTo(const FirstStart& c, std::ostream* os) { support::printName(c, os); }

const FirstStart firstStarts[] = {
    {"EmptyFile", false, false},
    {"Records", true, false},
    {"EmptyFileMaximised", false, true},
    {"RecordsMaximised", true, true},
};

} // namespace

class CardAtFirstStart : public Layout, public ::testing::WithParamInterface<FirstStart> {};

// The frame opens large enough for the card: its window, all 53 fields,
// its buttons with 閉じる, whole inside the client area and not cut by the
// card's own window, with nothing to scroll; maximised too.
TEST_P(CardAtFirstStart, ShowsEveryFieldAndButtonWhole)
{
    const FirstStart& c = GetParam();
    startAsTheProgram(c.records);
    if (HasFatalFailure())
        return;
    if (c.records)
        frame->cmdSelectForm_Click(1);
    if (c.maximised) {
        const QSize before = frame->size();
        frame->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized(); }, SettleTimeoutMs));
        // Where something maximises (the offscreen platform, a window
        // manager), the frame takes the screen; elsewhere it may keep its size.
        (void)QTest::qWaitFor([&] { return frame->size() != before; }, 2000);
    }
    QMdiSubWindow* window = cardWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible() && !window->isMinimized(); }, SettleTimeoutMs));
    QCoreApplication::processEvents();
    const QRect area = viewport()->rect();
    EXPECT_TRUE(area.contains(window->geometry()))
        << "card " << text(window->geometry()).toStdString() << " in " << text(area).toStdString();
    // What the card's window shows of its interior.
    const ui::frmCard& card = frame->card();
    const QRect shown = QRect(card.mapTo(window, QPoint(0, 0)), card.size()) & window->rect();
    std::vector<QWidget*> parts(frame->card().verbo.begin(), frame->card().verbo.end());
    parts.insert(parts.end(), frame->card().cmdSelectCard.begin(), frame->card().cmdSelectCard.end());
    ASSERT_EQ(parts.size(), static_cast<std::size_t>(vocabulary::FieldCount + 6));
    for (QWidget* part : parts) {
        SCOPED_TRACE(part->objectName().toStdString());
        const QRect inWindow(part->mapTo(window, QPoint(0, 0)), part->size());
        EXPECT_TRUE(part->isVisible());
        EXPECT_TRUE(shown.contains(inWindow)) << text(inWindow).toStdString() << " in " << text(shown).toStdString();
        const QRect inArea(part->mapTo(viewport(), QPoint(0, 0)), part->size());
        EXPECT_TRUE(area.contains(inArea)) << text(inArea).toStdString() << " in " << text(area).toStdString();
    }
    EXPECT_FALSE(frame->area()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(frame->area()->horizontalScrollBar()->isVisible());
    // The frame itself on the screen.
    if (!c.maximised) {
        const QRect free = frame->screen()->availableGeometry();
        EXPECT_TRUE(free.contains(frame->frameGeometry()))
            << text(frame->frameGeometry()).toStdString() << " on " << text(free).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Each, CardAtFirstStart, ::testing::ValuesIn(firstStarts), support::caseName);

// ---- The tool windows ---------------------------------------------------------------

// 文字パレット and 検索 open beside the card, one clear of the other, on
// the screen, and neither over the menu bar, the button bar or the record
// indicator, where a click meant for them would land in the tool window.
TEST_F(Layout, ToolWindowsOpenBesideTheCardClearOfTheBars)
{
    startAsTheProgram(false);
    if (HasFatalFailure())
        return;
    frame->mnuVP->trigger();
    frame->mnuEF->trigger();
    auto* palette = find<QWidget>(QStringLiteral("frmPalette"));
    auto* findWindow = find<QWidget>(QStringLiteral("frmFind"));
    ASSERT_TRUE(palette && findWindow);
    for (QWidget* tool : {palette, findWindow})
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool));
    QCoreApplication::processEvents();
    const QRect card(cardWindow()->mapToGlobal(QPoint(0, 0)), cardWindow()->size());
    const QRect free = frame->screen()->availableGeometry();
    for (QWidget* tool : {palette, findWindow}) {
        SCOPED_TRACE(tool->objectName().toStdString());
        const QRect place = tool->frameGeometry();
        for (const QRect& bar : bars())
            EXPECT_FALSE(place.intersects(bar)) << text(place).toStdString() << " over " << text(bar).toStdString();
        EXPECT_FALSE(place.intersects(card)) << text(place).toStdString() << " over the card " << text(card).toStdString();
        EXPECT_TRUE(free.contains(place)) << text(place).toStdString() << " on " << text(free).toStdString();
        // Beside it: a few pixels from one of its sides, within its span.
        const int apart = std::max({card.left() - place.right(), place.left() - card.right(), card.top() - place.bottom(),
                                    place.top() - card.bottom()});
        EXPECT_LE(apart, 24) << text(place).toStdString() << " far from " << text(card).toStdString();
        EXPECT_TRUE((place.top() <= card.bottom() && place.bottom() >= card.top())
                    || (place.left() <= card.right() && place.right() >= card.left()));
    }
    EXPECT_FALSE(palette->frameGeometry().intersects(findWindow->frameGeometry()))
        << text(palette->frameGeometry()).toStdString() << " and " << text(findWindow->frameGeometry()).toStdString();
}

// F2 and the palette type into the find window's text box as into the
// card's fields, and the card's infinitive gets nothing of it.
TEST_F(Layout, F2AndThePaletteWorkInTheFindBox)
{
    startAsTheProgram(false);
    if (HasFatalFailure())
        return;
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(0)->hasFocus(); }));
    // The palette first, as a user opens it, then the find window.
    frame->mnuVP->trigger();
    auto* palette = find<QWidget>(QStringLiteral("frmPalette"));
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    QCoreApplication::processEvents();
    frame->mnuEF->trigger();
    auto* findWindow = find<ui::frmFind>(QStringLiteral("frmFind"));
    ASSERT_NE(findWindow, nullptr);
    QLineEdit* box = findWindow->txtFind;
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    QTest::keyClicks(box, QStringLiteral("espan"));
    QTest::keyClick(box, Qt::Key_F2);
    EXPECT_EQ(box->text(), QStringLiteral("españ"));
    QTest::keyClick(box, Qt::Key_A);
    QTest::keyClick(box, Qt::Key_F2);
    EXPECT_EQ(box->text(), QStringLiteral("españá"));
    QToolButton* e = nullptr;
    for (QToolButton* b : palette->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("é"))
            e = b;
    ASSERT_NE(e, nullptr);
    QTest::mouseClick(e, Qt::LeftButton);
    EXPECT_EQ(box->text(), QStringLiteral("españáé"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    EXPECT_EQ(verbo(0)->text().trimmed(), QString());
}

// ---- The history chart ----------------------------------------------------------------

namespace {

// The texts a widget paints, each where it falls on the widget and the
// clip in force as it was drawn, recorded by a paint device of its own.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QRectF rect;
        std::optional<QRectF> clip;
    };

    explicit TextRecorder(QSize size)
        : size_(size)
        , engine_(*this)
    {
    }
    QPaintEngine* paintEngine() const override { return &engine_; }

    std::vector<Text> texts;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder& recorder)
            : QPaintEngine(AllFeatures)
            , recorder_(recorder)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QTransform& transform = painter()->transform();
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            Text text{item.text(), transform.mapRect(box), std::nullopt};
            if (painter()->hasClipping())
                text.clip = transform.mapRect(painter()->clipBoundingRect());
            recorder_.texts.push_back(text);
        }
        Type type() const override { return User; }

    private:
        TextRecorder& recorder_;
    };

    QSize size_;
    mutable Engine engine_;
};

// Every text the widget paints at `size`: whole inside it, not cut by a
// clip, and clear of every other (a hair's overlap of neighbouring glyph
// boxes aside).
void expectTextsWhole(QWidget& widget, QSize size)
{
    widget.resize(size);
    TextRecorder recorder(size);
    widget.render(&recorder);
    EXPECT_FALSE(recorder.texts.empty());
    const QRectF inside(0, 0, size.width(), size.height());
    for (const TextRecorder::Text& t : recorder.texts) {
        const std::string where = t.text.toStdString() + " at " + text(t.rect.toAlignedRect()).toStdString();
        EXPECT_TRUE(inside.contains(t.rect)) << where << " outside " << text(inside.toRect()).toStdString();
        if (t.clip) {
            EXPECT_TRUE(t.clip->contains(t.rect)) << where << " cut at " << text(t.clip->toAlignedRect()).toStdString();
        }
    }
    for (std::size_t i = 0; i < recorder.texts.size(); ++i)
        for (std::size_t j = i + 1; j < recorder.texts.size(); ++j) {
            const QRectF a = recorder.texts[i].rect.adjusted(0.5, 0.5, -0.5, -0.5);
            const QRectF b = recorder.texts[j].rect.adjusted(0.5, 0.5, -0.5, -0.5);
            EXPECT_FALSE(a.intersects(b)) << recorder.texts[i].text.toStdString() << " runs into "
                                          << recorder.texts[j].text.toStdString();
        }
}

} // namespace

// 学習の記録's charts, as the window shows them at the first start's frame
// and at their smallest: every heading, name, date and count whole, also
// counts of more digits than the cells were made for.
TEST_F(Layout, HistoryChartsNeverCutTheirLabels)
{
    startAsTheProgram(true);
    if (HasFatalFailure())
        return;
    frame->mnuVH->trigger();
    auto* history = frame->findChild<ui::frmHistory*>(QStringLiteral("frmHistory"));
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->isVisible(); }));
    const std::int64_t today = 20000;
    std::vector<study::DayResults> results;
    for (int d = 0; d < ui::HistoryChart::PastDays; ++d)
        for (int t = 0; t < study::Item::Tenses; ++t)
            results.push_back({today - d, t, 9000 + d, 50, 49});
    std::vector<int> due(ui::HistoryChart::NextDays, 12345);
    due[3] = 7;
    std::vector<study::DayMistakes> mistakes;
    for (int d = 0; d < ui::MistakeChart::Weeks * 7; ++d) {
        study::DayMistakes day;
        day.day = today - d;
        day.counts.fill(99);
        mistakes.push_back(day);
    }
    for (const int tab : {0, 1})
        for (const bool weekly : {false, true}) {
            SCOPED_TRACE(std::to_string(tab) + (weekly ? " weekly" : " daily"));
            history->tabs->setCurrentIndex(tab);
            (weekly ? history->optWeeks : history->optDays)->setChecked(true);
            QCoreApplication::processEvents();
            history->chart->setData(today, results, due);
            history->mistakes->setData(today, mistakes);
            QWidget& chart = tab == 0 ? static_cast<QWidget&>(*history->chart) : *history->mistakes;
            const QSize shown = chart.size();
            {
                SCOPED_TRACE("as shown");
                expectTextsWhole(chart, shown);
            }
            {
                SCOPED_TRACE("smallest");
                expectTextsWhole(chart, chart.minimumSizeHint());
            }
            chart.resize(shown);
        }
}

// ---- Print and PDF -------------------------------------------------------------

// What 印刷… puts on paper starts where PDF に書き出す… starts it: the same
// margins, for the card's record and for the list.
TEST_F(Layout, PrintingKeepsThePdfsMargins)
{
    writeRecords(ThreeVerbs);
    start();
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "list" : "record");
        const std::string printed = dir + (list ? "/printed-list.pdf" : "/printed.pdf");
        const std::string exported = dir + (list ? "/exported-list.pdf" : "/exported.pdf");
        onPrintDialog(QString::fromStdString(printed));
        EXPECT_TRUE(answering({}, [&] { ui::ExchangeCommands(*frame, *modRecord).print(list); }).isEmpty());
        ui::ExchangeCommands::setFileChooser([&](Choice, QWidget*) { return QString::fromStdString(exported); });
        EXPECT_EQ(answering({QMessageBox::Ok}, [&] { ui::ExchangeCommands(*frame, *modRecord).exportPdf(list); }).size(), 1);
        ASSERT_TRUE(std::filesystem::exists(printed));
        ASSERT_TRUE(std::filesystem::exists(exported));
        const QPointF inkPrinted = firstInk(printed);
        const QPointF inkExported = firstInk(exported);
        // 15 mm is 42.5 points; the words' boxes start a little inside.
        EXPECT_GT(inkExported.y(), 40.0);
        EXPECT_NEAR(inkPrinted.y(), inkExported.y(), 0.5);
        EXPECT_NEAR(inkPrinted.x(), inkExported.x(), 0.5);
    }
}

// ---- The file dialogs' folders ----------------------------------------------------

namespace {

struct FolderStep {
    Choice choice;
    const char* offered; // the folder the dialog opens in, under the test's folder ("" the table's)
    const char* chosen;  // the file the user picks there, or "" to cancel
};

} // namespace

// Each kind of file opens its dialog in the folder the last file of its
// kind was chosen in: CSVs written and read share one, Anki's and the PDFs
// have theirs; a cancelled dialog keeps it, a folder gone gives way to the
// table's, and the next run remembers.
TEST_F(Layout, FileDialogsStartWhereTheLastFileOfTheirKindWas)
{
    writeRecords(ThreeVerbs);
    for (const char* sub : {"/csv", "/anki", "/pdf", "/csv2", "/gone"})
        std::filesystem::create_directories(dir + sub);
    start();
    QString offered;
    QString answer;
    ui::ExchangeCommands::setFolderChooser([&](Choice, QWidget*, const QString& folder) {
        offered = folder;
        return answer;
    });
    const FolderStep steps[] = {
        {Choice::SaveCsv, "", "/csv/table.csv"},
        {Choice::SaveCsv, "/csv", ""},
        {Choice::OpenCsv, "/csv", ""},
        {Choice::SaveAnki, "", "/anki/cards.txt"},
        {Choice::SavePdf, "", "/pdf/card.pdf"},
        {Choice::SaveAnki, "/anki", ""},
        {Choice::SaveCsv, "/csv", "/csv2/again.csv"},
        {Choice::OpenCsv, "/csv2", ""},
        {Choice::SavePdf, "/pdf", "/gone/card.pdf"},
    };
    auto act = [&](Choice choice) {
        ui::ExchangeCommands commands(*frame, *modRecord);
        // Whatever box follows (written, or the import's) is answered.
        guitest::BoxAnswerer boxes({QMessageBox::Ok, QMessageBox::Ok});
        switch (choice) {
        case Choice::SaveCsv: commands.exportCsv(); break;
        case Choice::SaveAnki: commands.exportAnki(); break;
        case Choice::OpenCsv: commands.importCsv(); break;
        case Choice::SavePdf: commands.exportPdf(false); break;
        }
    };
    const QString table = QDir::currentPath();
    for (const FolderStep& step : steps) {
        SCOPED_TRACE(std::string(step.offered) + " then " + step.chosen);
        answer = *step.chosen ? QString::fromStdString(dir + step.chosen) : QString();
        offered.clear();
        act(step.choice);
        EXPECT_EQ(offered, *step.offered ? QString::fromStdString(dir + step.offered) : table);
    }
    // The folder of the last PDF removed: the table's, until another is chosen.
    std::filesystem::remove_all(dir + "/gone");
    answer.clear();
    act(Choice::SavePdf);
    EXPECT_EQ(offered, table);

    // The next run, and the real dialog: it opens in the CSVs' folder.
    frame.reset();
    modRecord.reset();
    start();
    ui::ExchangeCommands::setFileChooser({});
    QString shown;
    auto* timer = new QTimer(frame.get());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    timer->start(10);
    act(Choice::OpenCsv);
    delete timer;
    EXPECT_EQ(shown, QString::fromStdString(dir + "/csv2"));
}
