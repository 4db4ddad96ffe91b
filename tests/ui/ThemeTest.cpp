// The windows under the desktop's palette: every text they show reads on
// what is drawn behind it at WCAG AA's 4.5:1, measured on the drawn windows,
// under the default light palette and under a dark one as qt6ct sets it (and,
// registered apart, under Debian's GTK platform theme in Adwaita's dark
// variant); and the forms' own colours stay as they are under both. Run
// offscreen and again on xcb. The dark main window is saved as a screenshot.
#include "support/UiFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

#include "toolkit/Colors.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/Grid.h"
#include "toolkit/TextField.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "ui/frame/mdiMain.h"

using namespace uitest;
using namespace Qt::StringLiterals;

namespace {

constexpr double AA = 4.5;

// A dark scheme as qt6ct's "darker" gives it.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35);
    const QColor text(0xEE, 0xEE, 0xEC);
    const QColor dimmed(0x80, 0x80, 0x80);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? dimmed : text);
        p.setColor(group, QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
        p.setColor(group, QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
        p.setColor(group, QPalette::Text, disabled ? dimmed : QColor(Qt::white));
        p.setColor(group, QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
        p.setColor(group, QPalette::ButtonText, disabled ? dimmed : text);
        p.setColor(group, QPalette::BrightText, Qt::red);
        p.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x50));
        p.setColor(group, QPalette::Midlight, QColor(0x45, 0x45, 0x45));
        p.setColor(group, QPalette::Mid, QColor(0x2F, 0x2F, 0x2F));
        p.setColor(group, QPalette::Dark, QColor(0x23, 0x23, 0x23));
        p.setColor(group, QPalette::Shadow, QColor(0x14, 0x14, 0x14));
        p.setColor(group, QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, QColor(0x20, 0x20, 0x20));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9A));
        p.setColor(group, QPalette::Link, QColor(0x62, 0xA0, 0xEA));
    }
    return p;
}

enum class Scheme { Light, Dark, Desktop };

struct SchemeCase {
    const char* name;
    Scheme scheme;
};

void PrintTo(const SchemeCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string schemeName(const ::testing::TestParamInfo<SchemeCase>& info)
{
    return info.param.name;
}

// A text and where it is drawn, in its window's coordinates.
struct TextPlace {
    QString what;
    QRect rect;
};

// The widget's part `r` in its window, cut to what of it is seen.
QRect inWindow(QWidget* widget, QRect r)
{
    r &= widget->visibleRegion().boundingRect();
    if (r.isEmpty())
        return {};
    return QRect(widget->mapTo(widget->window(), r.topLeft()), r.size());
}

QString nameOf(const QWidget* w, const QString& text)
{
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
           + u" \""_s + text.left(30) + u"\""_s;
}

// Every text a window shows now, where it is drawn: captions, buttons,
// check boxes, fields, lists, headings, tabs and menus. Disabled controls
// are left out, as WCAG leaves them.
std::vector<TextPlace> textsOf(QWidget* window)
{
    std::vector<TextPlace> places;
    auto add = [&](QWidget* w, const QString& text, QRect r) {
        const QRect seen = inWindow(w, r);
        if (!text.trimmed().isEmpty() && !seen.isEmpty())
            places.push_back({nameOf(w, text), seen});
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != window)
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            add(w, label->text(), label->contentsRect());
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            auto* button = static_cast<QAbstractButton*>(w);
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const auto element = qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
            add(w, button->text(), w->style()->subElementRect(element, &option, w));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(w, button->text(), w->rect().adjusted(4, 4, -4, -4));
        } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
            add(w, field->text(), w->rect().adjusted(3, 3, -3, -3));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (!combo->isEditable())
                add(w, combo->currentText(), w->rect().adjusted(4, 4, -24, -4));
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabEnabled(i))
                    add(w, tabs->tabText(i), tabs->tabRect(i).adjusted(4, 4, -4, -4));
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* action : bar->actions())
                add(w, action->text(), bar->actionGeometry(action).adjusted(2, 2, -2, -2));
        } else if (auto* view = qobject_cast<QTableView*>(w)) {
            QWidget* port = view->viewport();
            const QModelIndex first = view->indexAt(QPoint(1, 1));
            for (int row = std::max(0, first.row()); row < view->model()->rowCount(); ++row) {
                if (view->rowViewportPosition(row) > port->height())
                    break;
                for (int col = 0; col < view->model()->columnCount(); ++col) {
                    const QModelIndex index = view->model()->index(row, col);
                    add(port, index.data().toString(), view->visualRect(index).adjusted(2, 1, -2, -1));
                }
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            QWidget* port = header->viewport();
            for (int s = 0; s < header->count(); ++s) {
                const QString text = header->model()->headerData(s, header->orientation()).toString();
                const int at = header->sectionViewportPosition(s);
                const QRect r = header->orientation() == Qt::Horizontal
                                    ? QRect(at, 0, header->sectionSize(s), port->height())
                                    : QRect(0, at, port->width(), header->sectionSize(s));
                add(port, text, r.adjusted(3, 2, -3, -2));
            }
        }
    }
    return places;
}

struct Contrast {
    double ratio = 1.0;
    QColor text;
    QColor back;
};

// Within `r`: the background is the colour most pixels have, the text the
// colour that stands out from it most (the core of a glyph's strokes).
Contrast measure(const QImage& image, QRect r)
{
    const qreal scale = image.devicePixelRatio();
    r = QRect((r.topLeft() * scale), (r.size() * scale)) & image.rect();
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    Contrast found;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            found.back = QColor(it.key());
        }
    found.text = found.back;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = toolkit::contrastRatio(QColor(it.key()), found.back);
        if (ratio > found.ratio) {
            found.ratio = ratio;
            found.text = QColor(it.key());
        }
    }
    return found;
}

// Checks every text of `window` as it is drawn now; gives how many there were.
int expectReadable(QWidget* window, const char* scene)
{
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::vector<TextPlace> places = textsOf(window);
    for (const TextPlace& place : places) {
        const Contrast c = measure(image, place.rect);
        EXPECT_GE(c.ratio, AA) << scene << ": " << place.what.toStdString() << " is "
                               << c.text.name().toStdString() << " on " << c.back.name().toStdString();
    }
    return static_cast<int>(places.size());
}

} // namespace

class Theme : public UiFixture, public ::testing::WithParamInterface<SchemeCase> {
protected:
    void SetUp() override
    {
        if (GetParam().scheme == Scheme::Desktop && qEnvironmentVariableIsEmpty("TAVORIN_TEST_DESKTOP_THEME"))
            GTEST_SKIP() << "run by its own registration, under the desktop's dark theme";
        saved_ = QApplication::palette();
        if (GetParam().scheme == Scheme::Dark)
            QApplication::setPalette(darkPalette());
        if (GetParam().scheme == Scheme::Desktop) {
            // The platform theme must really have given a dark palette.
            const QPalette desktop = QApplication::palette();
            ASSERT_LT(toolkit::relativeLuminance(desktop.color(QPalette::Window)), 0.2)
                << "the desktop's theme is not dark: " << desktop.color(QPalette::Window).name().toStdString();
        }
        UiFixture::SetUp();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        UiFixture::TearDown();
        QApplication::setPalette(saved_);
    }

    bool dark() const { return GetParam().scheme != Scheme::Light; }

    // The frame with the list and the card side by side, the card on
    // tener, one of its forms marked by a check.
    void startWithListAndCard()
    {
        writeRecords({{{u"hablar", u"hablado", u"hablando"}},
                      {{u"tener", u"tenido", u"teniendo", u"", u"", u"tengo", u"tienes", u"tienx"}},
                      {{u"vivir", u"vivido", u"viviendo"}}});
        ASSERT_TRUE(start().isEmpty());
        frame->resize(1100, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->card().Show();
        QMdiSubWindow* card = frame->card().subWindow();
        card->move(card->parentWidget()->width() - card->width(), 0);
        scrollBar()->SetFormValue(2);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        verbo(0)->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(0)->hasFocus(); }));
        // 活用 → 活用を点検 marks tienx.
        answering({QMessageBox::Ok}, [&] { frame->mnuKC->trigger(); });
        ASSERT_TRUE(verbo(vocabulary::field::Present + 2)->toolTip().contains(QStringLiteral("規則では")));
        frame->activateWindow();
    }

    QWidget* toolWindow(QAction* action, const char* name)
    {
        action->trigger();
        auto* window = frame->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(window, nullptr) << name;
        if (window) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); })) << name;
        }
        return window;
    }

    QPalette saved_;
};

INSTANTIATE_TEST_SUITE_P(Schemes, Theme,
                         ::testing::Values(SchemeCase{"Light", Scheme::Light}, SchemeCase{"Dark", Scheme::Dark},
                                           SchemeCase{"Desktop", Scheme::Desktop}),
                         schemeName);

// The frame, its buttons, the list with its headings and chosen cell, and
// the card with its captions, fields and a check's mark.
TEST_P(Theme, FrameListAndCardRead)
{
    startWithListAndCard();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    if (dark()) {
        const QString name = GetParam().scheme == Scheme::Desktop ? u"dark-desktop"_s : u"dark"_s;
        EXPECT_TRUE(frame->grab().save(QStringLiteral(SCREENSHOT_DIR "/") + name + u".png"_s));
    }
    EXPECT_GT(expectReadable(frame.get(), "frame"), 40);
}

// The forms' colours are the forms' under any palette: the list's white
// cells, the card's green and its yellow captions, black text on all of
// them; and the mark of a check is the check's own light red.
TEST_P(Theme, FormsKeepTheirColours)
{
    startWithListAndCard();
    const QColor black(Qt::black);
    EXPECT_EQ(grid()->viewport()->palette().color(grid()->viewport()->backgroundRole()), QColor(Qt::white));
    EXPECT_EQ(grid()->viewport()->palette().color(QPalette::Text), black);
    EXPECT_EQ(frame->card().palette().color(QPalette::Window), QColor(0x80, 0xFF, 0x80));
    auto* caption = find<QLabel>(u"V_TITLE_0"_s);
    EXPECT_EQ(caption->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), black);
    toolkit::TextField* mark = verbo(vocabulary::field::Present + 2);
    EXPECT_EQ(mark->palette().color(QPalette::Base), QColor(0xFF, 0xC8, 0xC8));
    EXPECT_EQ(mark->palette().color(QPalette::Text), black);
    // A field with no colour of its own is the desktop's, text and all.
    EXPECT_EQ(verbo(0)->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(verbo(0)->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
}

// 検索, 文字パレット and 活用の解説 beside the card.
TEST_P(Theme, ToolWindowsRead)
{
    startWithListAndCard();
    for (auto [action, name] : {std::pair{frame->mnuEF, "frmFind"}, std::pair{frame->mnuVP, "frmPalette"},
                                std::pair{frame->mnuKE, "frmExplain"}}) {
        QWidget* window = toolWindow(action, name);
        ASSERT_NE(window, nullptr);
        EXPECT_GT(expectReadable(window, name), 3);
    }
    // The explanation's marked letters are drawn in a colour of their own,
    // not measured above beside the plain ones: it reads on the window too.
    auto* form = find<QLabel>(u"lblForm_%1"_s.arg(vocabulary::field::Present));
    ASSERT_NE(form, nullptr);
    const qsizetype at = form->text().indexOf(u"color:"_s);
    ASSERT_GE(at, 0) << form->text().toStdString();
    const QColor marked(form->text().mid(at + 6, 7));
    EXPECT_GE(toolkit::contrastRatio(marked, form->palette().color(QPalette::Window)), AA) << marked.name().toStdString();
}

// 活用練習's choice, settings and question pages, and 学習の記録.
TEST_P(Theme, DrillAndHistoryRead)
{
    startWithListAndCard();
    frame->mnuVD->trigger();
    auto* pages = find<QStackedWidget>(u"pages"_s);
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->isVisible(); }));
    EXPECT_GT(expectReadable(frame.get(), "drill's choice"), 20);
    find<QPushButton>(u"cmdSettings"_s)->click();
    EXPECT_GT(expectReadable(frame.get(), "drill's settings"), 3);
    find<QPushButton>(u"cmdSettingsBack"_s)->click();
    find<QPushButton>(u"cmdStart"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<QLineEdit>(u"txtAnswer"_s)->isVisible(); }));
    QTest::keyClicks(find<QLineEdit>(u"txtAnswer"_s), u"x"_s);
    QTest::keyClick(find<QLineEdit>(u"txtAnswer"_s), Qt::Key_Return);
    EXPECT_GT(expectReadable(frame.get(), "drill's question"), 4);
    QTest::keyClick(find<QLineEdit>(u"txtAnswer"_s), Qt::Key_Escape);

    frame->mnuVH->trigger();
    auto* tabs = find<QTabWidget>(u"tabs"_s);
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isVisible(); }));
    EXPECT_GT(expectReadable(frame.get(), "history"), 3);
    tabs->setCurrentIndex(1);
    EXPECT_GT(expectReadable(frame.get(), "history's mistakes"), 4);
}
