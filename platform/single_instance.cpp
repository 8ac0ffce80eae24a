#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/runtime_folder.hpp"

namespace tovimo {

namespace {

constexpr char kKnock = '!';

void say(const std::string& line) { std::cerr << "tovimo: " << line << '\n'; }

// Opens the lock file without following a link or waiting on a FIFO: a
// regular file of the user's own, else -1 with `what` saying what stands there.
int open_regular(const std::string& path, std::string& what) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        what = errno == ELOOP ? "是一个链接" : errno == EISDIR ? "是一个文件夹" : "无法打开";
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        what = S_ISFIFO(st.st_mode) ? "是一个管道（FIFO）" : "不是本用户的普通文件";
        ::close(fd);
        return -1;
    }
    return fd;
}

// The lock file, with whatever stood in its way put aside once. -1 when the
// program runs without the check.
int open_lock(const std::string& path) {
    std::string what;
    int fd = open_regular(path, what);
    if (fd >= 0) return fd;
    const std::string aside = path + ".aside";
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        say("锁文件 " + path + " " + what + "，已移到 " + aside);
        fd = open_regular(path, what);
        if (fd >= 0) return fd;
    }
    say("锁文件 " + path + " " + what + "，这次不检查是否已在运行");
    return -1;
}

}  // namespace

SingleInstance::SingleInstance(const QString& name) {
    std::string why;
    // The state folder, not the session's runtime folder: a start from a
    // terminal without XDG_RUNTIME_DIR finds the same lock as the desktop's.
    const std::string folder = user_state_folder(&why);
    if (folder.empty()) {
        say("没有只属于本用户的状态文件夹（" + why + "），这次不检查是否已在运行");
        return;
    }
    const QString base = QString::fromLocal8Bit(folder) + QLatin1Char('/') + name;
    lock_path_ = base + QStringLiteral(".lock");
    socket_path_ = base + QStringLiteral(".socket");
    const int fd = open_lock(lock_path_.toLocal8Bit().toStdString());
    if (fd < 0) return;
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        lock_fd_ = fd;
        return;
    }
    // Held: the copy that runs. Any other failure (a file system without
    // locks) runs the program without the check rather than not at all.
    first_ = errno != EWOULDBLOCK;
    ::close(fd);
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();  // removes the socket file
    if (lock_fd_ >= 0) ::close(lock_fd_);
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
    if (!first_ || lock_fd_ < 0) return false;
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
