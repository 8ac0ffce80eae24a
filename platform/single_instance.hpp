#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>
#include <memory>

namespace tovimo {

// One running copy of a windowed program per user. The first start holds an
// exclusive lock (flock) on a lock file in the user's own state folder
// (user_state_folder(): 0700, the user's alone, the same whether or not the
// session sets XDG_RUNTIME_DIR) and listens on a local socket beside it; a
// later start finds the lock held, knocks on that socket and ends. Each user
// has a state folder of their own, so other users on the
// machine run their own copy. The system lets go of the lock however a copy
// ends, so a lock file left by a crash is simply taken, and the socket with
// it. What the file holds does not matter; what is not a regular file (a
// link, a folder, a FIFO) is put aside as "<name>.lock.aside", or else ignored,
// with a line on stderr: a file never stops the program from starting.
//
//     SingleInstance instance("tovimo");
//     if (!instance.first()) { instance.knock(); return 0; }
//     QApplication app(...);
//     instance.listen([&] { /* bring the window to the front */ });
class SingleInstance {
  public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Whether this is the copy that runs. Also true when the runtime folder
    // can't hold the lock: the program then runs without the check rather
    // than not at all.
    bool first() const { return first_; }

    // A later start: asks the first copy to show its window. Waits up to
    // `timeout_ms` for it to listen (it may be starting up itself); whether
    // it was reached.
    bool knock(int timeout_ms = 4000) const;

    // The first copy, once a Q(Core)Application exists: `on_knock` runs on the
    // event loop each time a later start knocks. False when the socket can't
    // be set up; the program still runs, later starts then also open.
    bool listen(std::function<void()> on_knock);

    // The lock file and the socket, for tests.
    const QString& lock_path() const { return lock_path_; }
    const QString& socket_path() const { return socket_path_; }

  private:
    QString lock_path_;
    QString socket_path_;
    int lock_fd_ = -1;  // the held lock, -1 when none is held
    std::unique_ptr<QLocalServer> server_;
    bool first_ = true;
};

}  // namespace tovimo
