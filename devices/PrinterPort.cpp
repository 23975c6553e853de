#include "PrinterPort.h"

#include "Heartbeat.h"
#include "HxRoot.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PrinterPort::~PrinterPort()
{
    close();
}

QString PrinterPort::devicePath()
{
    return hxPath(QStringLiteral("/dev/usb/lp0"));
}

bool PrinterPort::open()
{
    close();
    // O_NOCTTY: on a development machine the device is a pseudo-terminal,
    // which must never become this process's controlling terminal.
    const QByteArray name = QFile::encodeName(devicePath());
    do {
        // Non-blocking, so that a printer that stops taking data can only
        // hold a write for as long as its bound.
        m_fd = ::open(name.constData(), O_RDWR | O_EXCL | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    } while (m_fd < 0 && errno == EINTR);
    m_errno = m_fd < 0 ? errno : 0;
    return m_fd >= 0;
}

void PrinterPort::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

long PrinterPort::write(const char* data, int length)
{
    if (m_fd < 0) {
        m_errno = EBADF;
        return -1;
    }
    HeartbeatPass pass;
    QElapsedTimer elapsed;
    elapsed.start();
    long written = 0;
    while (written < length) {
        const ssize_t n = ::write(m_fd, data + written, size_t(length - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            m_errno = errno;
            return -1;
        }
        const qint64 left = WriteWaitMs - elapsed.elapsed();
        pollfd p{m_fd, POLLOUT, 0};
        int ready = 0;
        if (left > 0) {
            do {
                ready = ::poll(&p, 1, int(left));
            } while (ready < 0 && errno == EINTR);
        }
        if (ready < 0) {
            m_errno = errno;
            return -1;
        }
        if (ready == 0) {
            m_errno = ETIMEDOUT;
            return -1;
        }
    }
    return written;
}

PrinterPort::Wait PrinterPort::waitReadable(int ms)
{
    if (m_fd < 0) {
        m_errno = EBADF;
        return WaitFailed;
    }
    HeartbeatPass pass;
    pollfd p{m_fd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_errno = errno;
        return WaitFailed;
    }
    // A hang-up or an error also ends the wait: the read that follows says which.
    return n == 0 ? TimedOut : Readable;
}

int PrinterPort::readByte(unsigned char* byte)
{
    if (m_fd < 0) {
        m_errno = EBADF;
        return -1;
    }
    ssize_t n;
    do {
        n = ::read(m_fd, byte, 1);
    } while (n < 0 && errno == EINTR);
    // Nothing there after all: as good as nothing read.
    if (n < 0 && errno == EAGAIN)
        return 0;
    if (n < 0) {
        m_errno = errno;
        return -1;
    }
    return int(n);
}
