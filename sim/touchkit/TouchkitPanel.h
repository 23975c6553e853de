#pragma once

// The touch panel of a development machine: a pseudo-terminal whose far end
// Vellum reads through tslib's touchkit module. Whatever plays the finger (a
// test, the simulator's window) writes 5-byte touchkit packets into it, with
// coordinates in screen pixels (the staged calibration is the identity).

#include <QByteArray>
#include <QString>

class TouchkitPanel
{
public:
    // Opens a new pseudo-terminal in raw mode; ok() tells whether it worked.
    TouchkitPanel();
    ~TouchkitPanel();
    TouchkitPanel(const TouchkitPanel&) = delete;
    TouchkitPanel& operator=(const TouchkitPanel&) = delete;

    bool ok() const { return m_master >= 0; }
    // The device to hand to tslib (TSLIB_TSDEVICE).
    QString devicePath() const { return m_slave; }

    // One packet: header 0x80 with bit 0 set while touched, then x and y as
    // 4 high and 7 low bits each. Coordinates are cut to 11 bits.
    static QByteArray packet(int x, int y, bool touched);

    bool press(int x, int y) { return write(packet(x, y, true)); }
    bool release(int x, int y) { return write(packet(x, y, false)); }
    // Keeps the finger down at (x, y) for `ms`, one packet every `intervalMs`,
    // as a controller reports a resting finger.
    bool hold(int x, int y, int ms, int intervalMs = 5);

    bool write(const QByteArray& bytes);

    // Closes the panel's end, as a panel window that is closed does: the
    // reader's end hangs up. Writes fail from then on.
    void close();

private:
    int m_master = -1;
    QString m_slave;
};
