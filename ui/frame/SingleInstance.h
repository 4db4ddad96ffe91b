#pragma once

#include <string>

#include <QByteArray>
#include <QObject>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace ui {

// A second start on a table the program already shows raises the window
// that shows it, instead of being refused because the table is in use.
// The copy that holds a table listens on a local socket named after the
// user and the table's real path (in the user's runtime folder when there
// is one); a later copy asks there, and ends once the first has answered.
// Only the same user's copies talk: the socket is the user's alone, and
// each side checks the other's credentials.

// Asks the copy that shows `tableFile` to raise its window, waiting a
// bounded time for its answer: true when it did, false when no copy of
// this user answers for that table (the start then goes on as usual).
bool raiseFirstCopy(const std::string& tableFile);

// The first copy's side: answers later copies asking for `tableFile` by
// raising `window`. Made once the table is open, so only the copy that
// holds it listens.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance(QWidget& window, const std::string& tableFile);

    bool listening() const;

private:
    void answer(QLocalSocket* socket);

    QWidget& window_;
    QByteArray table_;
    QLocalServer* server_;
};

} // namespace ui
