// ヘルプ and the File menu's keys on the real main window: the menus'
// order and access keys, 使い方 (F1) with a section for each topic, キー一覧
// built from the menus as they stand, バージョン情報, Ctrl+P printing through
// the print dialog and Ctrl+Q ending as 終了 does. Run offscreen and again on
// xcb, where keys and focus are the platform's own.
#include "support/UiFixture.h"

#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include "support/FileBytes.h"
#include "toolkit/Application.h"
#include "toolkit/TextField.h"
#include "ui/frame/frmCard.h"

using namespace uitest;
using namespace Qt::StringLiterals;

namespace {

class Help : public UiFixture {
protected:
    void startWithThree()
    {
        writeRecords(ThreeVerbs);
        ASSERT_TRUE(start().isEmpty());
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    // The card shows record 1, the keyboard in its infinitive. The frame is
    // made active first: no window manager gives it back after a dialog.
    void onCard()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->cmdSelectForm_Click(1);
        frame->card().verbo[0]->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->card().verbo[0]->hasFocus(); }));
    }
    // The keyboard is in `window`, once its activation has come through.
    void keysIn(QWidget* window)
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isAncestorOf(QApplication::focusWidget()); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
    QWidget* focus() const { return QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(); }

    // Opens a menu of the bar by Alt and its letter, then its item by its
    // letter, as a user does.
    void byAccessKeys(Qt::Key menuKey, Qt::Key itemKey)
    {
        QTest::keyClick(focus(), menuKey, Qt::AltModifier);
        QMenu* popup = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return popup != nullptr;
        })) << "no menu opened";
        QTest::keyClick(popup, itemKey);
    }

    QWidget* shown(const QString& name)
    {
        auto* window = frame->findChild<QWidget*>(name);
        EXPECT_NE(window, nullptr) << name.toStdString();
        if (window) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); })) << name.toStdString();
        }
        return window;
    }

    // When the print dialog shows, it is set to print to the file `file`
    // (Qt's own PDF printer) and accepted.
    void onPrintDialog(const QString& file)
    {
        auto* timer = new QTimer(frame.get());
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, file] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            printDialogs += 1;
            auto* printers = dialog->findChild<QComboBox*>(u"printers"_s);
            auto* name = dialog->findChild<QLineEdit*>(u"filename"_s);
            ASSERT_NE(printers, nullptr);
            ASSERT_NE(name, nullptr);
            const int pdf = printers->findText(u"PDF"_s, Qt::MatchContains);
            ASSERT_GE(pdf, 0);
            printers->setCurrentIndex(pdf);
            name->setText(file);
            dialog->accept();
        });
        timer->start(10);
    }
    int printDialogs = 0;
};

// A text as the menus show it: "終了(&X)" is 終了.
QString plain(QString text)
{
    text.remove(QRegularExpression(u"\\(&.\\)"_s));
    return text.remove(u'&');
}

std::string pdfText(const std::string& pdf)
{
    std::string out;
    if (FILE* pipe = popen(("pdftotext '" + pdf + "' -").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
    }
    return out;
}

} // namespace

// ヘルプ stands last in the bar with its three items; every menu of the bar
// and every item of ファイル has an access key of its own, and the new keys
// are the platform's and nobody else's.
TEST_F(Help, TheMenusHaveTheirOrderAccessKeysAndKeys)
{
    startWithThree();
    const QList<QAction*> bar = frame->menuBar()->actions();
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_EQ(bar.last()->menu(), find<QMenu>(u"mnuH"_s));
    EXPECT_EQ(bar.last()->text(), u"ヘルプ(&H)"_s);
    QStringList helpItems;
    for (QAction* item : bar.last()->menu()->actions())
        if (!item->isSeparator())
            helpItems << item->objectName() + u' ' + item->text();
    EXPECT_EQ(helpItems, (QStringList{u"mnuHU 使い方(&U)"_s, u"mnuHK キー一覧(&K)"_s, u"mnuHA バージョン情報(&A)"_s}));

    auto accessKeysOf = [](const QList<QAction*>& items, const QString& where) {
        QSet<QKeySequence> keys;
        for (QAction* item : items) {
            if (item->isSeparator())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(item->text());
            EXPECT_FALSE(key.isEmpty()) << where.toStdString() << ": " << item->text().toStdString();
            EXPECT_FALSE(keys.contains(key)) << where.toStdString() << ": " << item->text().toStdString();
            keys.insert(key);
        }
    };
    accessKeysOf(bar, u"the bar"_s);
    accessKeysOf(find<QMenu>(u"mnuF"_s)->actions(), u"ファイル"_s);
    accessKeysOf(find<QMenu>(u"mnuH"_s)->actions(), u"ヘルプ"_s);

    struct Key {
        const char* item;
        QKeySequence::StandardKey standard;
        QKeySequence key;
    };
    for (const Key& k : {Key{"mnuHU", QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)},
                         Key{"mnuFPrint", QKeySequence::Print, QKeySequence(Qt::CTRL | Qt::Key_P)},
                         Key{"mnuFX", QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)}}) {
        QAction* item = action(k.item);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->shortcuts().contains(k.key)) << k.item;
        for (const QKeySequence& bound : QKeySequence::keyBindings(k.standard))
            EXPECT_TRUE(item->shortcuts().contains(bound)) << k.item << " " << bound.toString().toStdString();
        for (QAction* other : frame->findChildren<QAction*>())
            if (other != item) {
                EXPECT_FALSE(other->shortcuts().contains(k.key)) << other->objectName().toStdString();
            }
    }
}

// 使い方 opens from F1 in a card field and from Alt+H, U; キー一覧 from
// Alt+H, K; each is one window, put away by Esc with the keyboard back.
TEST_F(Help, TheGuideAndTheKeyListOpenByTheirKeysAndEscPutsThemAway)
{
    startWithThree();
    onCard();
    QTest::keyClick(focus(), Qt::Key_F1);
    QWidget* guide = shown(u"frmGuide"_s);
    ASSERT_NE(guide, nullptr);
    keysIn(guide);
    QTest::keyClick(focus(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guide->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));

    onCard();
    byAccessKeys(Qt::Key_H, Qt::Key_U);
    EXPECT_EQ(shown(u"frmGuide"_s), guide);
    keysIn(guide);
    QTest::keyClick(focus(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guide->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));

    onCard();
    byAccessKeys(Qt::Key_H, Qt::Key_K);
    QWidget* keys = shown(u"frmKeys"_s);
    ASSERT_NE(keys, nullptr);
    keysIn(keys);
    QTest::keyClick(focus(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keys->isVisible(); }));
}

// The guide is the document shipped with the program, a section for each
// topic with its keys and words, and the whole guide in the learner's
// language. Seen as the learner sees it (copied to docs/ by hand).
TEST_F(Help, TheGuideHasASectionForEachTopic)
{
    startWithThree();
    action("mnuHU")->trigger();
    QWidget* guide = shown(u"frmGuide"_s);
    ASSERT_NE(guide, nullptr);
    auto* browser = guide->findChild<QTextBrowser*>(u"txtGuide"_s);
    ASSERT_NE(browser, nullptr);
    const QTextDocument& document = *browser->document();
    EXPECT_EQ(document.metaInformation(QTextDocument::DocumentTitle), u"Tavorin の使い方"_s);

    // Each second-level heading's anchor, and the text up to the next one;
    // the links of the table of contents.
    QMap<QString, QString> sections;
    QSet<QString> links;
    QString current;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                links.insert(it.fragment().charFormat().anchorHref());
        if (block.blockFormat().headingLevel() == 2) {
            current.clear();
            for (auto it = block.begin(); !it.atEnd() && current.isEmpty(); ++it)
                if (!it.fragment().charFormat().anchorNames().isEmpty())
                    current = it.fragment().charFormat().anchorNames().first();
            EXPECT_FALSE(current.isEmpty()) << block.text().toStdString();
            continue;
        }
        if (!current.isEmpty())
            sections[current] += block.text() + u'\n';
    }
    struct Topic {
        const char* anchor;
        QStringList words;
    };
    const Topic topics[] = {
        {"keys", {u"F1"_s, u"Ctrl+P"_s, u"Ctrl+Q"_s, u"Alt+H"_s, u"キー一覧"_s, u"Ctrl+R"_s, u"Alt+PgDn"_s}},
        {"storing", {u"保存されていない変更があります。保存しますか？"_s, u"破棄"_s, u"元に戻す"_s, u"終了"_s}},
        {"filling", {u"活用を自動入力"_s, u"Shift+F7"_s, u"活用を点検"_s, u"F7"_s, u"F8"_s}},
        {"find", {u"Ctrl+F"_s, u"F3"_s, u"Shift+F3"_s, u"アクセントを区別しない"_s, u"完全一致"_s}},
        {"accents", {u"F2"_s, u"á"_s, u"ñ"_s, u"¿"_s, u"文字パレット"_s, u"入力メソッド"_s}},
        {"exchange", {u"CSV に書き出す"_s, u"Anki"_s, u"CSV から読み込む"_s, u"印刷"_s, u"PDF"_s}},
        {"drill", {u"活用練習"_s, u"今日の復習"_s, u"学習の記録"_s, u"間違えたものをもう一度"_s}},
        {"speech", {u"読み上げ"_s, u"F9"_s, u"Shift+F9"_s, u"音声の設定"_s, u"聞き取り"_s}},
    };
    for (const Topic& topic : topics) {
        const QString text = sections.value(QString::fromLatin1(topic.anchor));
        EXPECT_GT(text.size(), 150) << topic.anchor;
        for (const QString& word : topic.words)
            EXPECT_TRUE(text.contains(word)) << topic.anchor << ": " << word.toStdString();
        EXPECT_TRUE(links.contains(u'#' + QString::fromLatin1(topic.anchor))) << topic.anchor;
    }
    // Japanese throughout: more kana and kanji than Latin letters.
    const QString all = document.toPlainText();
    qsizetype japanese = 0, latin = 0;
    for (const QChar c : all) {
        japanese += c.unicode() >= 0x3040 && c.unicode() <= 0x9fff;
        latin += (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    }
    EXPECT_GT(japanese, 2 * latin);
    // Where a line of the document breaks between two Japanese letters, no
    // space is set, as Japanese has none.
    const QRegularExpression spaced(u"[\\x{3040}-\\x{9fff}][ ][\\x{3040}-\\x{9fff}]"_s);
    const QRegularExpressionMatch match = spaced.match(all);
    EXPECT_FALSE(match.hasMatch()) << match.captured().toStdString();
    EXPECT_TRUE(all.contains(u"すべての動詞の一覧（活用一覧表）"_s));

    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(guide->grab().save(QStringLiteral(SCREENSHOT_DIR "/help.png")));
}

// キー一覧 lists every menu item's keys with its menu and name, the keys the
// windows take themselves, and an item given a key after the list was first
// made.
TEST_F(Help, TheKeyListHoldsEveryShortcutOfTheMenusAndTheWindowsKeys)
{
    startWithThree();
    action("mnuHK")->trigger();
    QWidget* window = shown(u"frmKeys"_s);
    ASSERT_NE(window, nullptr);
    auto* table = window->findChild<QTableWidget*>(u"grdKeys"_s);
    ASSERT_NE(table, nullptr);
    auto rows = [table] {
        QList<QPair<QString, QString>> r;
        for (int i = 0; i < table->rowCount(); ++i)
            r.append({table->item(i, 0)->text(), table->item(i, 1)->text()});
        return r;
    };
    auto listed = [&](const QKeySequence& key, const QString& what) {
        const QString text = key.toString(QKeySequence::NativeText);
        for (const auto& [keys, action] : rows())
            if (keys.split(u"、"_s).contains(text) && action.contains(what))
                return true;
        return false;
    };

    int items = 0;
    for (QAction* top : frame->menuBar()->actions()) {
        EXPECT_TRUE(listed(QKeySequence::mnemonic(top->text()), plain(top->text()))) << top->text().toStdString();
        for (QAction* item : top->menu()->actions())
            for (const QKeySequence& key : item->shortcuts()) {
                ++items;
                EXPECT_TRUE(listed(key, plain(top->text()) + u" → "_s + plain(item->text())))
                    << item->objectName().toStdString() << " " << key.toString().toStdString();
            }
    }
    EXPECT_GE(items, 10);
    struct Own {
        QKeySequence key;
        QString what;
    };
    for (const Own& own : {Own{QKeySequence(Qt::Key_F2), u"スペイン語の文字"_s}, Own{QKeySequence(Qt::Key_F3), u"次を検索"_s},
                           Own{QKeySequence(Qt::ALT | Qt::Key_Home), u"最初のレコード"_s},
                           Own{QKeySequence(Qt::CTRL | Qt::Key_R), u"元に戻す"_s},
                           Own{QKeySequence(Qt::CTRL | Qt::Key_F4), u"閉じる"_s}})
        EXPECT_TRUE(listed(own.key, own.what)) << own.key.toString().toStdString();

    // A key given to an item later is there the next time the list shows.
    QAction* later = find<QMenu>(u"mnuK"_s)->addAction(u"後から足した項目(&L)"_s);
    later->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    EXPECT_FALSE(listed(later->shortcut(), u"後から足した項目"_s));
    window->hide();
    action("mnuHK")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }));
    EXPECT_TRUE(listed(later->shortcut(), u"活用 → 後から足した項目"_s));
    // And gone when chosen again while the list is open.
    delete later;
    action("mnuHK")->trigger();
    EXPECT_FALSE(listed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J), u"後から足した項目"_s));

    // Seen as the learner sees it (copied to docs/ by hand).
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(window->grab().save(QStringLiteral(SCREENSHOT_DIR "/help-keys.png")));
}

// バージョン情報: the project's version, the licence, and Qt and SQLite as
// they run, in the program's own box.
TEST_F(Help, TheAboutBoxGivesTheVersionTheLicenceAndTheLibraries)
{
    startWithThree();
    guitest::ModalAnswerer answerer({QMessageBox::Ok});
    action("mnuHA")->trigger();
    answerer.verify();
    ASSERT_EQ(answerer.seen().size(), 1);
    const auto& box = answerer.seen().first();
    EXPECT_EQ(box.title, u"Tavorin"_s);
    for (const QString& word : {QStringLiteral(TAVORIN_VERSION), u"MIT ライセンス"_s, u"Qt "_s + QString::fromLatin1(qVersion()),
                                u"SQLite "_s + QString::fromLatin1(sqlite3_libversion())})
        EXPECT_TRUE(box.text.contains(word)) << word.toStdString() << " in " << box.text.toStdString();
}

// Ctrl+P is 印刷…: from the list at hand the whole list is printed, from
// the card its record, through the print dialog.
TEST_F(Help, CtrlPPrintsTheWindowAtHand)
{
    startWithThree();
    frame->activateList();
    const std::string list = dir + "/list.pdf";
    onPrintDialog(QString::fromStdString(list));
    EXPECT_TRUE(answering({}, [&] { QTest::keyClick(focus(), Qt::Key_P, Qt::ControlModifier); }).isEmpty());
    ASSERT_EQ(printDialogs, 1);
    const std::string listed = pdfText(list);
    for (const char* verb : {"amar", "comer", "vivir"})
        EXPECT_NE(listed.find(verb), std::string::npos) << verb;

    onCard();
    const std::string card = dir + "/card.pdf";
    onPrintDialog(QString::fromStdString(card));
    EXPECT_TRUE(answering({}, [&] { QTest::keyClick(focus(), Qt::Key_P, Qt::ControlModifier); }).isEmpty());
    ASSERT_EQ(printDialogs, 2);
    const std::string record = pdfText(card);
    EXPECT_NE(record.find("amando"), std::string::npos);
    EXPECT_EQ(record.find("comer"), std::string::npos);
}

// Ctrl+Q ends as 終了 does: the card's edit stored, the file closed, the
// program ended.
TEST_F(Help, CtrlQEndsAs終了Does)
{
    startWithThree();
    onCard();
    frame->card().verbo[0]->selectAll();
    QTest::keyClicks(focus(), u"amarse"_s);
    ASSERT_TRUE(modRecord->HasUnstoredEdits());
    EXPECT_TRUE(answering({}, [&] { QTest::keyClick(focus(), Qt::Key_Q, Qt::ControlModifier); }).isEmpty());
    EXPECT_TRUE(toolkit::hasEnded());
    EXPECT_FALSE(modRecord->dataFile().isOpen());
    EXPECT_EQ(fileBytes().substr(0, 20), "amarse              ");
}
