#pragma once

#include <QString>

// The receipt printer's device file, "/dev/usb/lp0" below the platform root:
// the one place that opens, writes, waits on and reads it. The printer module
// holds it open for one command (or one status request) at a time.
class PrinterPort
{
public:
    PrinterPort() = default;
    ~PrinterPort();
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    static QString devicePath();

    // Read-write with the exclusive flag; false, with errorNumber() set, when
    // the printer is not there.
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // The most one write may wait for the printer to take its bytes.
    static constexpr int WriteWaitMs = 5000;

    // Writes all bytes, waiting at most WriteWaitMs in all for the printer to
    // take them (the watchdog is told meanwhile): the number of bytes written,
    // or -1 with errorNumber() set, ETIMEDOUT for a printer that stopped
    // taking data.
    long write(const char* data, int length);

    enum Wait { Readable, TimedOut, WaitFailed };
    // Waits up to `ms` for something to read (or for the end of the device).
    Wait waitReadable(int ms);

    // Reads one byte: 1 when read, 0 when the device had nothing (its end),
    // -1 with errorNumber() set on a failure.
    int readByte(unsigned char* byte);

    // errno of the last failure.
    int errorNumber() const { return m_errno; }

private:
    int m_fd = -1;
    int m_errno = 0;
};
