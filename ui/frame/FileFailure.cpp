#include "FileFailure.h"

#include <optional>

#include "editing/FailureText.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBox.h"

namespace ui {

using verbdata::FileError;

QString journalSetAsideNotice(const std::string& journal, const std::string& keptAs)
{
    return QString::fromStdString(editing::journalSetAsideText(journal, keptAs));
}

QString failureMessage(const FileError& error)
{
    return QString::fromStdString(editing::failureText(error));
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
