#include "SingleInstance.h"

#include <filesystem>
#include <system_error>

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

namespace ui {

namespace {

// How long a later copy waits: to reach the first, and for its answer
// (which comes from its event loop, so also while it shows a box).
constexpr int ConnectMs = 1000;
constexpr int AnswerMs = 5000;
// The question is one line: the table's real path.
constexpr qint64 LongestQuestion = 8192;
constexpr char Raised[] = "raised\n";

// The table's real path, as the copies compare it: links resolved, so
// "folder", "folder/esp_verb.dat" and a link to either name one table; a
// table not made yet is named by its real folder.
QByteArray realTable(const std::string& tableFile)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(tableFile, error);
    if (error)
        path = tableFile;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    return QByteArray::fromStdString((error ? path : real).lexically_normal().string());
}

QString serverName(const QByteArray& table)
{
    const QByteArray digest = QCryptographicHash::hash(table, QCryptographicHash::Sha256).toHex().left(32);
    const QString name = QStringLiteral("tavorin-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
    // The runtime folder is the user's alone; without one, a bare name puts
    // the socket in the temporary folder, the user's id in its name.
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/') + name;
    return name;
}

bool peerIsThisUser(qintptr socket)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return socket >= 0 && ::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

void raiseWindow(QWidget& window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    // A box the first copy shows stays in front of its window.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace

bool raiseFirstCopy(const std::string& tableFile)
{
    const QByteArray table = realTable(tableFile);
    QLocalSocket socket;
    socket.connectToServer(serverName(table));
    if (!socket.waitForConnected(ConnectMs) || !peerIsThisUser(socket.socketDescriptor()))
        return false;
    socket.write(table + '\n');
    if (!socket.waitForBytesWritten(ConnectMs))
        return false;
    QByteArray reply;
    const QDeadlineTimer deadline(AnswerMs);
    while (!reply.contains('\n') && reply.size() < qsizetype(sizeof Raised)) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply += socket.readAll();
    }
    return reply == Raised;
}

SingleInstance::SingleInstance(QWidget& window, const std::string& tableFile)
    : QObject(&window)
    , window_(window)
    , table_(realTable(tableFile))
    , server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(table_);
    if (!server_->listen(name) && server_->serverError() == QAbstractSocket::AddressInUseError) {
        // A copy that ended without closing its socket left the name behind;
        // this copy holds the table now, so no other answers there.
        QLocalServer::removeServer(name);
        server_->listen(name);
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // One that never asks is let go.
            QTimer::singleShot(AnswerMs, socket, [socket] { socket->abort(); });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
            if (socket->bytesAvailable())
                answer(socket);
        }
    });
}

bool SingleInstance::listening() const { return server_->isListening(); }

void SingleInstance::answer(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > LongestQuestion)
            socket->abort();
        return;
    }
    const QByteArray asked = socket->readLine(LongestQuestion).chopped(1);
    if (asked == table_) {
        raiseWindow(window_);
        socket->write(Raised);
        socket->flush();
    }
    socket->disconnectFromServer();
}

} // namespace ui
