#pragma once

#include <cerrno>

#include <unistd.h>

namespace korvelin {

// Closes a file descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            const int saved = errno; // a failure's reason outlives the cleanup
            ::close(m_fd);
            errno = saved;
        }
    }
    Descriptor(Descriptor &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Descriptor &operator=(Descriptor &&) = delete;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and says whether the close reported an error (some file
    // systems report a failed write only there).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Keeps errno as it is across cleanup steps (unlink, close) that may change it.
class ErrnoKept {
public:
    ErrnoKept() : m_saved(errno) {}
    ~ErrnoKept() { errno = m_saved; }
    ErrnoKept(const ErrnoKept &) = delete;
    ErrnoKept &operator=(const ErrnoKept &) = delete;

private:
    int m_saved;
};

} // namespace korvelin
