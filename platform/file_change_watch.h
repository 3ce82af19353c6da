#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QFileSystemWatcher;
class QSocketNotifier;

namespace korvelin {

// Calls `changed` on the event loop whenever one file may have changed: it
// was written in place, replaced by a rename, created or removed, or its
// directory went away. The file is named as the Windows directory's files
// are found, without regard to the case of A-Z.
//
// One watch of the directory with the kernel's file events: a file that is
// replaced by a rename on every write needs no new watch each time, and
// the monitor, which watches its profile all day, maps no more than this.
// Where the kernel's events cannot be had (the user's watches used up),
// Qt's watcher takes over, which falls back to looking now and then.
class FileChangeWatch : public QObject {
public:
    FileChangeWatch(const QString &path, std::function<void()> changed, QObject *parent = nullptr);
    ~FileChangeWatch() override;

    FileChangeWatch(const FileChangeWatch &) = delete;
    FileChangeWatch &operator=(const FileChangeWatch &) = delete;

private:
    void readEvents();

    std::function<void()> m_changed;
    QByteArray m_name;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QFileSystemWatcher *m_fallback = nullptr;
};

} // namespace korvelin
