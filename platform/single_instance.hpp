#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

namespace tovimo {

// One running copy of a windowed program per user. The first start holds a
// lock file in the user's runtime folder ($XDG_RUNTIME_DIR) and listens on a
// local socket beside it; a later start finds the lock held, knocks on that
// socket and ends. Each user has a runtime folder of their own, so other
// users on the machine run their own copy. A lock left by a copy that
// crashed is taken over (its process is gone), and the socket with it.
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
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    bool first_ = true;
};

}  // namespace tovimo
