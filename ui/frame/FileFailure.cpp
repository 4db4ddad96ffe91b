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
int depth = 0;
std::function<bool(const FileError&)> replacedTable;
} // namespace

void setReplacedTableHandler(std::function<bool(const FileError&)> handler) { replacedTable = std::move(handler); }

bool handlerRunning() { return depth > 0; }

bool failureReported() { return failed; }

void reportFailureAndEnd(const FileError& error)
{
    reportFailureAndEnd(error, QString());
}

void reportFailureAndEnd(const FileError& error, const QString& why)
{
    failed = true;
    const QString text = why.isEmpty() ? failureMessage(error) : failureMessage(error) + QLatin1Char('\n') + why;
    toolkit::MsgBox(text + QStringLiteral("\nプログラムを終了します。"));
    toolkit::End();
}

void runHandler(const std::function<void()>& handler)
{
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
    if (failure && failure->operation() == FileError::Operation::Replaced && replacedTable) {
        // As a handler of its own: nested handlers leave failures to it.
        ++depth;
        try {
            const bool dealt = replacedTable(*failure);
            --depth;
            if (dealt)
                return;
        } catch (const FileError& error) {
            --depth;
            failure = error;
        }
    }
    if (failure)
        reportFailureAndEnd(*failure);
}

} // namespace ui
