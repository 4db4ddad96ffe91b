#include "FailureText.h"

#include <cerrno>

#include "verbdata/RecordArithmetic.h"

namespace editing {

using verbdata::FileError;

namespace {

// The user reads Japanese, and the system's own texts are English unless a
// Japanese locale happens to be installed: the usual reasons are said here.
std::string reasonText(const FileError& error)
{
    switch (error.errorNumber()) {
    case 0: return {};
    case EISDIR: return "同じ名前のフォルダがあります";
    case EACCES:
    case EPERM: return "アクセスが許可されていません";
    case EROFS: return "読み取り専用の場所にあります";
    case ENOENT:
    case ENOTDIR: return "フォルダが見つかりません";
    case ENOSPC:
    case EDQUOT: return "ディスクの空きが足りません";
    case EFBIG: return "ファイルが大きすぎます";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case EIO: return "入出力エラーが起きました";
    case ENOMEM: return "メモリが足りません";
    default: break;
    }
    return "システムエラー " + std::to_string(error.errorNumber()) + " (" + error.reason() + ")";
}

// What was found where a file of its own was expected.
std::string kindText(FileError::Kind kind)
{
    switch (kind) {
    case FileError::Kind::SymbolicLink: return "シンボリックリンクです";
    case FileError::Kind::HardLink: return "別の名前 (ハードリンク) からも使われているファイルです";
    case FileError::Kind::SameAsDataFile: return "活用表のファイルそのものです";
    case FileError::Kind::Pipe: return "名前付きパイプです";
    case FileError::Kind::Device: return "デバイスです";
    case FileError::Kind::Socket: return "ソケットです";
    case FileError::Kind::Folder: return "フォルダです";
    case FileError::Kind::None:
    case FileError::Kind::Other:
    case FileError::Kind::TooManyRecords: break;
    }
    return "通常のファイルではありません";
}

} // namespace

std::string journalSetAsideText(const std::string& journal, const std::string& keptAs)
{
    return journal + " はこの活用表の保存の途中で残ったものと確かめられなかったため、使わずに " + keptAs +
           " として残しました。活用表は変更していません。";
}

std::string failureText(const FileError& error)
{
    const std::string& name = error.fileName();
    // The two refusals at start are said in a sentence of their own.
    if (error.isLocked())
        return name + " は別のプログラムが使用中です";
    if (error.kind() == FileError::Kind::TooManyRecords)
        return name + " には " + std::to_string(verbdata::MaxRecords) + " 件を超える活用表があり、開けません";
    if (error.operation() == FileError::Operation::NotAFile)
        return name + " は通常のファイルではないため、開けません\n理由: " + kindText(error.kind());
    if (error.operation() == FileError::Operation::TornStore)
        return name + " には前回の保存が途中で終わった記録が残っているため、読み取れません。tavorin を引数なしで"
                      "起動してウィンドウで開くと、その記録が保存の前の内容に戻ります";
    if (error.operation() == FileError::Operation::Replaced)
        return name + " が別のプログラムによって置き換えられたか削除されました。この内容は保存されていません";
    std::string what;
    switch (error.operation()) {
    case FileError::Operation::Open:
    case FileError::Operation::Lock:
    case FileError::Operation::NotAFile:
        what = name + " を開けません";
        break;
    case FileError::Operation::Length:
        what = name + " の大きさを調べられません";
        break;
    case FileError::Operation::Read:
        what = name + " を読み込めません";
        break;
    case FileError::Operation::Write:
    case FileError::Operation::Sync:
    case FileError::Operation::Replaced:
    case FileError::Operation::TornStore:
        what = name + " に書き込めません";
        break;
    case FileError::Operation::Close:
        what = name + " を閉じられません";
        break;
    }
    const std::string reason = reasonText(error);
    if (!reason.empty())
        what += "\n理由: " + reason;
    return what;
}

} // namespace editing
