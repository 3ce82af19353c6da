#pragma once

#include <QString>

namespace korvelin {

// A lock that one process of the user holds while it lives: an exclusive
// advisory lock on a file, so a monitor killed with kill -9 leaves no stale
// lock behind (the system drops it with the process). The file holds the
// holder's process id, for people.
class InstanceLock {
public:
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this object now holds the lock; false when another process
    // holds it or the file cannot be opened (errorText says which).
    bool tryLock();
    QString errorText() const { return m_error; }

    // Whether some process holds the lock at this moment (without taking it).
    static bool isHeld(const QString &path);

private:
    QString m_path;
    int m_fd = -1;
    QString m_error;
};

} // namespace korvelin
