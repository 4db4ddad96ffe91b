#include "FileFailure.h"

#include <cerrno>
#include <optional>

#include "RecordArithmetic.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBox.h"

namespace ui {

using verbdata::FileError;

namespace {

// The user reads Japanese, and the system's own texts are English unless a
// Japanese locale happens to be installed: the usual reasons are said here.
QString reasonText(const FileError& error)
{
    switch (error.errorNumber()) {
    case 0: return QString();
    case EISDIR: return QStringLiteral("同じ名前のフォルダがあります");
    case EACCES:
    case EPERM: return QStringLiteral("アクセスが許可されていません");
    case EROFS: return QStringLiteral("読み取り専用の場所にあります");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("フォルダが見つかりません");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("ディスクの空きが足りません");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます");
    case EMFILE:
    case ENFILE: return QStringLiteral("開いているファイルが多すぎます");
    case EIO: return QStringLiteral("入出力エラーが起きました");
    default: break;
    }
    return QStringLiteral("システムエラー %1 (%2)")
        .arg(error.errorNumber())
        .arg(QString::fromLocal8Bit(error.reason().c_str()));
}

// What was found where a file of its own was expected.
QString kindText(FileError::Kind kind)
{
    switch (kind) {
    case FileError::Kind::SymbolicLink: return QStringLiteral("シンボリックリンクです");
    case FileError::Kind::HardLink: return QStringLiteral("別の名前 (ハードリンク) からも使われているファイルです");
    case FileError::Kind::SameAsDataFile: return QStringLiteral("活用表のファイルそのものです");
    case FileError::Kind::Pipe: return QStringLiteral("名前付きパイプです");
    case FileError::Kind::Device: return QStringLiteral("デバイスです");
    case FileError::Kind::Socket: return QStringLiteral("ソケットです");
    case FileError::Kind::Folder: return QStringLiteral("フォルダです");
    case FileError::Kind::None:
    case FileError::Kind::Other:
    case FileError::Kind::TooManyRecords: break;
    }
    return QStringLiteral("通常のファイルではありません");
}

} // namespace

QString journalSetAsideNotice(const std::string& journal, const std::string& keptAs)
{
    return QStringLiteral("%1 はこの活用表の保存の途中で残ったものと確かめられなかったため、使わずに %2 として残しました。"
                          "活用表は変更していません。")
        .arg(QString::fromStdString(journal), QString::fromStdString(keptAs));
}

QString failureMessage(const FileError& error)
{
    const QString name = QString::fromStdString(error.fileName());
    // The two refusals at start are said in a sentence of their own.
    if (error.isLocked())
        return QStringLiteral("%1 は別のプログラムが使用中です").arg(name);
    if (error.kind() == FileError::Kind::TooManyRecords)
        return QStringLiteral("%1 には %2 件を超える活用表があり、開けません").arg(name).arg(verbdata::MaxRecords);
    if (error.operation() == FileError::Operation::NotAFile)
        return QStringLiteral("%1 は通常のファイルではないため、開けません\n理由: %2").arg(name, kindText(error.kind()));
    if (error.operation() == FileError::Operation::Replaced)
        return QStringLiteral("%1 が別のプログラムによって置き換えられたか削除されました。この内容は保存されていません").arg(name);
    QString what;
    switch (error.operation()) {
    case FileError::Operation::Open:
    case FileError::Operation::Lock:
    case FileError::Operation::NotAFile:
        what = QStringLiteral("%1 を開けません").arg(name);
        break;
    case FileError::Operation::Length:
        what = QStringLiteral("%1 の大きさを調べられません").arg(name);
        break;
    case FileError::Operation::Read:
        what = QStringLiteral("%1 を読み込めません").arg(name);
        break;
    case FileError::Operation::Write:
    case FileError::Operation::Sync:
    case FileError::Operation::Replaced:
        what = QStringLiteral("%1 に書き込めません").arg(name);
        break;
    case FileError::Operation::Close:
        what = QStringLiteral("%1 を閉じられません").arg(name);
        break;
    }
    const QString reason = reasonText(error);
    if (!reason.isEmpty())
        what += QStringLiteral("\n理由: %1").arg(reason);
    return what;
}

namespace {
bool failed = false;
}

bool failureReported() { return failed; }

void reportFailureAndEnd(const FileError& error)
{
    failed = true;
    toolkit::MsgBox(failureMessage(error) + QStringLiteral("\nプログラムを終了します。"));
    toolkit::End();
}

void runHandler(const std::function<void()>& handler)
{
    static int depth = 0;
    if (toolkit::hasEnded())
        return;
    const bool outermost = depth == 0;
    std::optional<FileError> failure;
    {
        struct Depth {
            Depth() { ++depth; }
            ~Depth() { --depth; }
        } inHandler;
        try {
            handler();
        } catch (const FileError& error) {
            if (!outermost)
                throw;
            failure = error;
        }
    }
    if (failure)
        reportFailureAndEnd(*failure);
}

} // namespace ui
