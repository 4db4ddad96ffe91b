#include "FileFailure.h"

#include <optional>

#include "toolkit/Application.h"
#include "toolkit/MessageBox.h"

namespace ui {

using verbdata::FileError;

QString failureMessage(const FileError& error)
{
    const QString name = QString::fromStdString(error.fileName());
    if (error.isLocked())
        return QStringLiteral("%1 は別のプログラムが使用中です").arg(name);
    QString what;
    switch (error.operation()) {
    case FileError::Operation::TooManyRecords:
        return QStringLiteral("%1 には 32767 件を超える活用表があり、開けません").arg(name);
    case FileError::Operation::Open:
        what = QStringLiteral("%1 を開けません").arg(name);
        break;
    case FileError::Operation::Lock:
        what = QStringLiteral("%1 を使用できません").arg(name);
        break;
    case FileError::Operation::Length:
        what = QStringLiteral("%1 の大きさを調べられません").arg(name);
        break;
    case FileError::Operation::Read:
        what = QStringLiteral("%1 を読み込めません").arg(name);
        break;
    case FileError::Operation::Write:
    case FileError::Operation::Sync:
        what = QStringLiteral("%1 に書き込めません").arg(name);
        break;
    case FileError::Operation::Close:
        what = QStringLiteral("%1 を閉じられません").arg(name);
        break;
    }
    const std::string reason = error.reason();
    if (!reason.empty())
        what += QStringLiteral("\n理由: %1").arg(QString::fromLocal8Bit(reason.c_str()));
    return what;
}

void reportFailureAndEnd(const FileError& error)
{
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
