#include "platform/single_instance.hpp"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <chrono>

namespace tovimo {

namespace {

// The user's own runtime folder; Qt makes one under the temporary folder
// (readable by the user only) when the session sets none.
QString runtime_folder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

constexpr char kKnock = '!';

}  // namespace

SingleInstance::SingleInstance(const QString& name)
    : lock_path_(runtime_folder() + QLatin1Char('/') + name + QStringLiteral(".lock")),
      socket_path_(runtime_folder() + QLatin1Char('/') + name + QStringLiteral(".socket")),
      lock_(std::make_unique<QLockFile>(lock_path_)) {
    // Never stale by age: a copy may run for days. A lock whose process has
    // gone is taken over all the same.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return;
    first_ = lock_->error() != QLockFile::LockFailedError;
    lock_.reset();
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();  // removes the socket file
}

bool SingleInstance::knock(int timeout_ms) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        QLocalSocket socket;
        socket.connectToServer(socket_path_);
        if (socket.waitForConnected(500)) {
            socket.write(&kKnock, 1);
            const bool written = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return written;
        }
        QThread::msleep(100);
    } while (Clock::now() < deadline);
    return false;
}

bool SingleInstance::listen(std::function<void()> on_knock) {
    if (!first_ || !lock_) return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock: a socket file here is a crashed copy's.
    QLocalServer::removeServer(socket_path_);
    if (!server_->listen(socket_path_)) {
        server_.reset();
        return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                     [server = server_.get(), on_knock = std::move(on_knock)] {
                         while (QLocalSocket* socket = server->nextPendingConnection()) {
                             // Nothing to read: the knock itself is the request.
                             if (socket->state() == QLocalSocket::UnconnectedState) {
                                 socket->deleteLater();
                             } else {
                                 QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                                  &QObject::deleteLater);
                             }
                             on_knock();
                         }
                     });
    return true;
}

}  // namespace tovimo
