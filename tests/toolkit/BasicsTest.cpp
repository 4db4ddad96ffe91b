// Units, colours, fonts and the clipboard.
#include "toolkit/Clipboard.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Colors.h"
#include "toolkit/Fonts.h"
#include "toolkit/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace toolkit;

struct TwipsCase {
    int twips;
    int pixels;
};

class TwipsTest : public ::testing::TestWithParam<TwipsCase> {};

TEST_P(TwipsTest, RoundsToNearestPixel)
{
    EXPECT_EQ(twipsToPixels(GetParam().twips), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(Table, TwipsTest,
    ::testing::Values(TwipsCase{0, 0}, TwipsCase{7, 0}, TwipsCase{8, 1}, TwipsCase{15, 1}, TwipsCase{22, 1},
        TwipsCase{23, 2}, TwipsCase{1440, 96}, TwipsCase{8085, 539}, TwipsCase{-8, -1}));

TEST(Twips, PixelsBackAndRect)
{
    EXPECT_EQ(pixelsToTwips(96), 1440);
    EXPECT_EQ(twipsRect(795, 1545, 8085, 6840), QRect(53, 103, 539, 456));
}

struct ColorCase {
    quint32 value;
    QColor color;
};

class ColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorTest, ReadsBlueGreenRed)
{
    EXPECT_EQ(vbColor(GetParam().value), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(Table, ColorTest,
    ::testing::Values(ColorCase{0x000000FF, QColor(255, 0, 0)}, ColorCase{0x0000FF00, QColor(0, 255, 0)},
        ColorCase{0x00FF0000, QColor(0, 0, 255)}, ColorCase{0x0000FFFF, QColor(255, 255, 0)},
        ColorCase{0x0080FF80, QColor(128, 255, 128)}, ColorCase{0x0080FFFF, QColor(255, 255, 128)}));

TEST(Colors, SystemColorsComeFromThePalette)
{
    const QPalette palette = QGuiApplication::palette();
    EXPECT_EQ(vbColor(SystemWindowBackground), palette.color(QPalette::Base));
    EXPECT_EQ(vbColor(SystemWindowText), palette.color(QPalette::Text));
}

struct PaintCase {
    const char* kind;
    std::function<QWidget*(QWidget*)> make;
    QPalette::ColorRole back;
    QPalette::ColorRole fore;
};

TEST(Colors, EachControlTakesItsOwnColourOnly)
{
    const PaintCase cases[] = {
        {"label", [](QWidget* p) { return new QLabel(p); }, QPalette::Window, QPalette::WindowText},
        {"button", [](QWidget* p) { return new QPushButton(p); }, QPalette::Button, QPalette::ButtonText},
        {"field", [](QWidget* p) { return new QLineEdit(p); }, QPalette::Base, QPalette::Text},
        {"plain", [](QWidget* p) { return new QWidget(p); }, QPalette::Window, QPalette::WindowText},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.kind);
        QWidget form;
        setBackColor(&form, 0x0080FF80);
        QWidget* control = c.make(&form);
        auto* field = new QLineEdit(&form);
        setBackColor(control, 0x0000FFFF);
        setForeColor(control, 0x000000FF);
        EXPECT_EQ(control->palette().color(c.back), QColor(255, 255, 0));
        EXPECT_EQ(control->palette().color(c.fore), QColor(255, 0, 0));
        // The form's colour must not reach a field that has none of its own.
        EXPECT_EQ(field->palette().color(QPalette::Base), QGuiApplication::palette().color(QPalette::Base));
        EXPECT_TRUE(form.autoFillBackground());
    }
}

TEST(Fonts, WindowsFamiliesRenderJapanese)
{
    for (const QString& family : {MsMincho, MsPGothic}) {
        SCOPED_TRACE(family.toStdString());
        const QFont font = formFont(family, 9.75);
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75);
        EXPECT_FALSE(QFont::substitutes(family).isEmpty());
        EXPECT_TRUE(QFontMetrics(font).inFontUcs4(U'活'));
        EXPECT_TRUE(QFontMetrics(font).inFontUcs4(U'ゴ'));
    }
}

// The card's fields and the list's cells are in the Mincho family at 9
// points: there every Spanish accent must stand above its letter, as drawn
// at that size. (IPA Mincho squeezes the acute of í down onto the height of
// i's dot: "hablaría" read as "hablaria".)
TEST(Fonts, SpanishAccentsStandAboveTheirLettersInTheFieldsFont)
{
    const QFontMetricsF metrics(formFont(MsMincho, 9));
    const struct {
        char16_t accented;
        char16_t plain;
    } letters[] = {{u'á', u'a'}, {u'é', u'e'}, {u'í', u'i'}, {u'ó', u'o'}, {u'ú', u'u'}, {u'ü', u'u'}, {u'ñ', u'n'},
        {u'Á', u'A'}, {u'É', u'E'}, {u'Í', u'I'}, {u'Ó', u'O'}, {u'Ú', u'U'}, {u'Ü', u'U'}, {u'Ñ', u'N'}};
    for (const auto& l : letters) {
        SCOPED_TRACE(QString(QChar(l.accented)).toStdString());
        EXPECT_TRUE(metrics.inFont(QChar(l.accented)));
        EXPECT_LT(metrics.boundingRect(QChar(l.accented)).top(), metrics.boundingRect(QChar(l.plain)).top());
    }
    // Japanese still comes in the Mincho the forms ask for.
    EXPECT_TRUE(metrics.inFontUcs4(U'活'));
}

TEST(Clipboard, TextRoundTrip)
{
    Clipboard::SetText(QStringLiteral(u"hablar 話す"));
    EXPECT_EQ(Clipboard::GetText(), QStringLiteral(u"hablar 話す"));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(Clipboard::GetText(), QString());
}

TEST(CommandButton, EnterAndSpacePressTheFocusedButton)
{
    QWidget window;
    auto* button = new toolkit::CommandButton(QStringLiteral("次へ"), &window);
    window.show();
    button->setFocus();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 3);
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 3);
}
