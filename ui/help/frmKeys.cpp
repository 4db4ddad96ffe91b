#include "frmKeys.h"

#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "toolkit/Fonts.h"
#include "HelpWindows.h"

namespace ui {

namespace {

// A menu's or item's text as the user reads it: "終了(&X)" is 終了,
// "検索…(&F)" 検索….
QString plain(QString text)
{
    static const QRegularExpression accessKey(QStringLiteral("\\(&[^)]\\)"));
    text.remove(accessKey);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

QString keyText(const QKeySequence& key) { return key.toString(QKeySequence::NativeText); }

QString keysText(const QList<QKeySequence>& keys)
{
    QStringList texts;
    for (const QKeySequence& key : keys)
        texts << keyText(key);
    return texts.join(QStringLiteral("、"));
}

// The keys the windows and their fields take themselves, not through a
// menu item: each stands where the window that answers it is.
struct OwnKey {
    QList<QKeySequence> keys;
    const char16_t* action;
    const char16_t* place;
};

QList<OwnKey> ownKeys()
{
    using K = QKeySequence;
    QList<K> close{K(Qt::CTRL | Qt::Key_F4)};
    for (const K& key : K::keyBindings(K::Close))
        if (!close.contains(key))
            close << key;
    return {
        {{K(Qt::Key_Tab), K(Qt::SHIFT | Qt::Key_Tab)}, u"次の欄・前の欄へ移る（53 項目と「>」）", u"カード"},
        {{K(Qt::Key_F2)}, u"直前の文字をスペイン語の文字にする（a→á、u→ú→ü、n→ñ、?→¿、!→¡）。続けて押すと次の形、最後はもとの文字",
         u"カードの欄"},
        {{K(K::Undo)}, u"欄の入力を取り消す（F2 の変換も）", u"カードの欄"},
        {{K(Qt::ALT | Qt::Key_Home)}, u"|<<（最初のレコード）", u"カード"},
        {{K(Qt::ALT | Qt::Key_PageUp)}, u"<（前のレコード）", u"カード"},
        {{K(Qt::ALT | Qt::Key_PageDown)}, u">（次のレコード）", u"カード"},
        {{K(Qt::ALT | Qt::Key_End)}, u">>|（最後のレコード）", u"カード"},
        {{K(Qt::CTRL | Qt::Key_R)}, u"元に戻す（読み込んだときの内容に戻す。保存しない）", u"カード"},
        {close, u"閉じる（カードを保存して閉じる）", u"カード"},
        {{K(Qt::CTRL | Qt::Key_Tab), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}, u"カードと一覧を切り替える",
         u"メインウィンドウ"},
        {{K(Qt::Key_Return)}, u"現在の行をカードで開く（行の番号でも）", u"一覧"},
        {{K(Qt::Key_F3)}, u"次を検索", u"検索"},
        {{K(Qt::SHIFT | Qt::Key_F3)}, u"前を検索", u"検索"},
        {{K(Qt::Key_Return)}, u"開く（見つかったレコードをカードで開く）", u"検索の入力欄"},
        {{K(Qt::Key_Escape)}, u"閉じて、元のウィンドウに戻る", u"検索・活用の解説・使い方・キー一覧"},
        {{K(Qt::Key_Return)}, u"開始（一覧の外で）、答えを判定する", u"活用練習"},
        {{K(Qt::Key_Escape)}, u"練習をやめる（設定では戻る）", u"活用練習"},
    };
}

// Where a shortcut or action found among the windows answers: the child
// window's caption, or the tool window's title.
QString placeOf(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(o))
            return sub->windowTitle();
        if (const auto* widget = qobject_cast<const QWidget*>(o); widget && widget->isWindow())
            return widget->windowTitle();
    }
    return {};
}

void addMenu(QList<KeyRow>& rows, QSet<QString>& listed, QMenu& menu, const QString& path)
{
    for (QAction* item : menu.actions()) {
        if (item->isSeparator())
            continue;
        const QString name = path + QStringLiteral(" → ") + plain(item->text());
        if (QMenu* sub = item->menu()) {
            addMenu(rows, listed, *sub, name);
            continue;
        }
        if (item->shortcuts().isEmpty())
            continue;
        rows.append({keysText(item->shortcuts()), name, QStringLiteral("メニュー")});
        for (const QKeySequence& key : item->shortcuts())
            listed.insert(keyText(key));
    }
}

} // namespace

QList<KeyRow> keyRows(QMainWindow& frame)
{
    QList<KeyRow> rows;
    // Keys already told: another binding found later of the same key (the
    // card's own Ctrl+R, a window's Esc) is that one, not a key of its own.
    QSet<QString> listed;
    QMenuBar* bar = frame.menuBar();

    // Each menu by Alt and its letter, then its items' shortcuts.
    for (QAction* top : bar->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(top->text());
        if (top->menu() && !mnemonic.isEmpty())
            rows.append({keyText(mnemonic), plain(top->text()) + QStringLiteral(" メニューを開く"),
                         QStringLiteral("メニュー")});
    }
    rows.append({QStringLiteral("Alt+下線の文字"), QStringLiteral("メニューの項目、ボタン、欄を選ぶ"),
                 QStringLiteral("どのウィンドウでも")});
    for (QAction* top : bar->actions())
        if (QMenu* menu = top->menu())
            addMenu(rows, listed, *menu, plain(top->text()));

    for (const OwnKey& own : ownKeys()) {
        rows.append({keysText(own.keys), QString::fromUtf16(own.action), QString::fromUtf16(own.place)});
        for (const QKeySequence& key : own.keys)
            listed.insert(keyText(key));
    }

    // What the windows hold besides: a key given to a window later, told by
    // its whatsThis, or by the item's text.
    for (const QShortcut* shortcut : frame.findChildren<QShortcut*>()) {
        QList<QKeySequence> keys;
        for (const QKeySequence& key : shortcut->keys())
            if (!key.isEmpty() && !listed.contains(keyText(key)))
                keys << key;
        if (keys.isEmpty())
            continue;
        const QString what = shortcut->whatsThis().isEmpty() ? QStringLiteral("（このウィンドウの操作）") : shortcut->whatsThis();
        rows.append({keysText(keys), what, placeOf(shortcut)});
        for (const QKeySequence& key : keys)
            listed.insert(keyText(key));
    }
    for (const QAction* item : frame.findChildren<QAction*>()) {
        QList<QKeySequence> keys;
        for (const QKeySequence& key : item->shortcuts())
            if (!key.isEmpty() && !listed.contains(keyText(key)))
                keys << key;
        if (keys.isEmpty() || plain(item->text()).isEmpty())
            continue;
        rows.append({keysText(keys), plain(item->text()), placeOf(item)});
        for (const QKeySequence& key : keys)
            listed.insert(keyText(key));
    }
    return rows;
}

frmKeys::frmKeys(QMainWindow& frame)
    : QWidget(&frame, Qt::Tool)
    , frame(frame)
{
    setObjectName(QStringLiteral("frmKeys"));
    setWindowTitle(QStringLiteral("キー一覧"));

    grdKeys = new QTableWidget(0, 3, this);
    grdKeys->setObjectName(QStringLiteral("grdKeys"));
    grdKeys->setAccessibleName(QStringLiteral("キー一覧"));
    grdKeys->setFont(toolkit::formFont(toolkit::MsPGothic, 9.75));
    grdKeys->setHorizontalHeaderLabels({QStringLiteral("キー"), QStringLiteral("働き"), QStringLiteral("場所")});
    grdKeys->verticalHeader()->hide();
    grdKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdKeys->setWordWrap(true);
    grdKeys->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdKeys->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdKeys->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(grdKeys);
    setFocusProxy(grdKeys);

    auto* away = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(away, &QShortcut::activated, this, [this] {
        hide();
        parentWidget()->activateWindow();
    });
    fill();
    resize(720, 520);
}

void frmKeys::showEvent(QShowEvent* event)
{
    fill();
    QWidget::showEvent(event);
}

void frmKeys::fill()
{
    const QList<KeyRow> rows = keyRows(frame);
    if (rows == shown_ && grdKeys->rowCount() == rows.size())
        return;
    shown_ = rows;
    grdKeys->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const KeyRow& row = rows[r];
        int c = 0;
        for (const QString& text : {row.keys, row.action, row.place}) {
            auto* cell = new QTableWidgetItem(text);
            grdKeys->setItem(r, c++, cell);
        }
    }
    grdKeys->resizeRowsToContents();
}

QWidget* makeKeyList(QMainWindow& frame) { return new frmKeys(frame); }

void refreshKeyList(QWidget& keyList) { static_cast<frmKeys&>(keyList).fill(); }

} // namespace ui
