/*
 * Watches the directory instead of the file and compares the name in each inotify event with the
 * wanted one. The constructor sets up either a notifier on the inotify descriptor or, where that
 * fails, Qt's watcher; both end in m_changed. readEvents empties the queue before it calls back,
 * so a burst of events read together gives one call.
 */
#include "platform/file_change_watch.h"

#include "platform/ini_text.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace korvelin {

namespace {

// The kernel sends IN_IGNORED and IN_Q_OVERFLOW unasked, so they are missing here.
constexpr uint32_t kDirectoryEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE
    | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// Events that concern the directory itself, or say that some were lost.
constexpr uint32_t kWholeDirectoryEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW;

} // namespace

FileChangeWatch::FileChangeWatch(const QString &path, std::function<void()> changed, QObject *parent)
    : QObject(parent), m_changed(std::move(changed)), m_name(QFile::encodeName(QFileInfo(path).fileName()))
{
    const QString directory = QFileInfo(path).absolutePath();
    // Non-blocking, because readEvents reads until nothing is left and would otherwise hang the
    // event loop.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0
        && ::inotify_add_watch(m_fd, QFile::encodeName(directory).constData(), kDirectoryEvents) >= 0) {
        m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this]() { readEvents(); });
        return;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_fallback = new QFileSystemWatcher(this);
    // The directory watch reports files that come and go, the file watch reports writes in place.
    m_fallback->addPath(directory);
    if (QFileInfo::exists(path))
        m_fallback->addPath(path);
    QObject::connect(m_fallback, &QFileSystemWatcher::directoryChanged, this, [this, path]() {
        // A file replaced by a rename is a new file to the watcher.
        if (QFileInfo::exists(path) && !m_fallback->files().contains(path))
            m_fallback->addPath(path);
        m_changed();
    });
    QObject::connect(m_fallback, &QFileSystemWatcher::fileChanged, this, [this]() { m_changed(); });
}

FileChangeWatch::~FileChangeWatch()
{
    // The notifier must go before its descriptor is closed; as a child object it would otherwise
    // be deleted only afterwards.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileChangeWatch::readEvents()
{
    bool hit = false;
    alignas(struct inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= length;) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char *name = buffer + at + sizeof event;
            // event.len counts the NUL padding after the name, so strnlen finds the real end.
            if ((event.mask & kWholeDirectoryEvents) != 0
                || (event.len > 0
                    && ini::sameName(QByteArrayView(name, qsizetype(::strnlen(name, event.len))), m_name)))
                hit = true;
            // Records vary in length: a 16-byte header with len 16 moves on by 32.
            at += ssize_t(sizeof event + event.len);
        }
    }
    if (hit)
        m_changed();
}

} // namespace korvelin
