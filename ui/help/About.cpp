#include <sqlite3.h>

#include <QtGlobal>

#include "HelpWindows.h"

namespace ui {

QString aboutText()
{
    // The libraries as they run, which may be newer than those built
    // against: what a report of a fault needs.
    return QStringLiteral("Tavorin　バージョン " TAVORIN_VERSION "\n"
                          "スペイン語動詞の活用表\n"
                          "\n"
                          "ライセンス: MIT ライセンス（Expat）\n"
                          "Copyright (c) 2026 The Tavorin developers\n"
                          "無保証です。全文はプログラムに付属の LICENSE\n"
                          "（インストールしたものでは /usr/share/doc/tavorin/copyright）にあります。\n"
                          "\n"
                          "使用しているライブラリ:\n"
                          "Qt %1（LGPL 3）\n"
                          "SQLite %2（パブリックドメイン）")
        .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion()));
}

} // namespace ui
