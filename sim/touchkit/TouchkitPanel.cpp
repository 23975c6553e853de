/*
 * Plays a touch panel over the master side of a pseudo-terminal. press, release and hold build
 * packets and send them through write, which fails once m_master is -1.
 */
#include "TouchkitPanel.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

TouchkitPanel::TouchkitPanel()
{
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    char name[128];
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    // Raw from the start: packets written before tslib sets the line up must
    // not wait for a newline or be echoed back.
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    // Set only after every step that can fail, so ok() stays false for a half-made terminal.
    m_master = fd;
    m_slave = QString::fromLocal8Bit(name);
}

TouchkitPanel::~TouchkitPanel()
{
    close();
}

void TouchkitPanel::close()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

// Only the header has its top bit set; the four coordinate bytes stay below 0x80. An x of 300 is
// sent as 2 and 44, since 2 * 128 + 44 = 300.
QByteArray TouchkitPanel::packet(int x, int y, bool touched)
{
    const unsigned ux = unsigned(x) & 0x7FF;
    const unsigned uy = unsigned(y) & 0x7FF;
    QByteArray p(5, '\0');
    p[0] = char(0x80 | (touched ? 1 : 0));
    p[1] = char(ux >> 7);
    p[2] = char(ux & 0x7F);
    p[3] = char(uy >> 7);
    p[4] = char(uy & 0x7F);
    return p;
}

// The first packet goes out at once, and none when ms is 0. It sends no release: the caller lifts
// the finger.
bool TouchkitPanel::hold(int x, int y, int ms, int intervalMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (!press(x, y))
            return false;
        usleep(useconds_t(intervalMs) * 1000);
    }
    return true;
}

bool TouchkitPanel::write(const QByteArray& bytes)
{
    if (m_master < 0)
        return false;
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    // A write may take only part of the bytes, so the rest is sent in further rounds.
    while (left > 0) {
        const ssize_t n = ::write(m_master, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}
