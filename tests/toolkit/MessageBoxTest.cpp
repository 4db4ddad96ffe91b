// Message boxes as the windows show them, answered from the test.
#include "toolkit/MessageBox.h"

#include "support/ModalAnswerer.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

using namespace toolkit;
using guitest::ModalAnswerer;

struct AnswerCase {
    MsgBoxButtons buttons;
    QMessageBox::StandardButton answer;
    int result;
    QStringList buttonTexts;
};

const QStringList YesNoCancelTexts = {QStringLiteral(u"はい"), QStringLiteral(u"いいえ"), QStringLiteral(u"キャンセル")};

class MsgBoxTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MsgBoxTest, ReturnsTheAnswerUnderTheProgramsTitle)
{
    const QString prompt = QStringLiteral(u"新しく活用表を追加します");
    ModalAnswerer answerer({GetParam().answer});

    EXPECT_EQ(MsgBox(prompt, GetParam().buttons), GetParam().result);

    ASSERT_EQ(answerer.count(), 1);
    const ModalAnswerer::Seen& seen = answerer.seen().first();
    EXPECT_EQ(seen.title, QStringLiteral("Tavorin"));
    EXPECT_EQ(seen.text, prompt);
    ASSERT_EQ(seen.buttonTexts.size(), GetParam().buttonTexts.size());
    for (const QString& expected : GetParam().buttonTexts) {
        EXPECT_TRUE(std::any_of(seen.buttonTexts.begin(), seen.buttonTexts.end(),
            [&](const QString& text) { return text.contains(expected); }))
            << expected.toStdString() << " not in " << seen.buttonTexts.join(u'|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MsgBoxTest,
    ::testing::Values(AnswerCase{YesNo, QMessageBox::Yes, vbYes, {QStringLiteral(u"はい"), QStringLiteral(u"いいえ")}},
        AnswerCase{YesNo, QMessageBox::No, vbNo, {QStringLiteral(u"はい"), QStringLiteral(u"いいえ")}},
        AnswerCase{OkOnly, QMessageBox::Ok, vbOK, {QStringLiteral("OK")}},
        AnswerCase{YesNoCancel, QMessageBox::Yes, vbYes, YesNoCancelTexts},
        AnswerCase{YesNoCancel, QMessageBox::No, vbNo, YesNoCancelTexts},
        AnswerCase{YesNoCancel, QMessageBox::Cancel, vbCancel, YesNoCancelTexts}));

TEST(MsgBox, EscapeInAThreeWayQuestionIsCancel)
{
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(MsgBox(QStringLiteral("?"), YesNoCancel), vbCancel);
}

TEST(MsgBox, YesIsTheDefaultButton)
{
    QPushButton* defaultButton = nullptr;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("MsgBox"));
        defaultButton = box->defaultButton();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(MsgBox(QStringLiteral("?"), YesNo), vbYes);
    EXPECT_NE(defaultButton, nullptr);
}

TEST(MsgBox, ShowsAVerbOrAFileNameAsWrittenNeverAsMarkup)
{
    // A 不定法 or a file name may hold "<b>" or "<img src=…>": shown as typed.
    const QString prompt = QStringLiteral("「<b>ir</b>」を <img src=\"x.png\"> に書き出しました。");
    Qt::TextFormat format = Qt::RichText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(MsgBox(prompt, OkOnly), vbOK);
    EXPECT_EQ(format, Qt::PlainText);
}
