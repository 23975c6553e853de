// Device calls that may block the main thread longer than the freeze
// watchdog's period hold the watchdog off while they wait, and a printer that
// stops taking data is a printer error once the write's bound has passed.
#include "Heartbeat.h"
#include "ICCardModule.h"
#include "LogCapture.h"
#include "PrinterModule.h"
#include "PrinterPort.h"
#include "TestRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// A second thread, as the watchdog is one, that looks for a hold while the
// main thread is in a call, then does what ends the call (`release`).
class HoldWatcher
{
public:
    explicit HoldWatcher(std::function<void()> release = {})
        : m_thread([this, release] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!m_stop && std::chrono::steady_clock::now() < deadline) {
                if (heartbeatHeld()) {
                    m_seen = true;
                    break;
                }
                std::this_thread::yield();
            }
            if (release)
                release();
        })
    {
    }
    ~HoldWatcher() { join(); }
    void join()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool seen() const { return m_seen; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_seen{false};
    std::thread m_thread;
};

bool makeFifo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

TEST(LongDeviceCalls, TheReaderVersionWaitHoldsTheWatchdog)
{
    TestRoot root;
    // The reader service's status file as a pipe: cat waits until the
    // watcher, having seen the hold, writes the status line.
    const QString status = root.path(QStringLiteral("/tmp/iccard.status"));
    ASSERT_TRUE(makeFifo(status));
    ASSERT_EQ(heartbeatHolds(), 0);
    HoldWatcher watcher([&] {
        const int fd = ::open(QFile::encodeName(status).constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            (void)!::write(fd, "33-0113\n", 8);
            ::close(fd);
        }
    });
    EXPECT_EQ(ICCardModule::getVersion(), QStringLiteral("33-0113"));
    watcher.join();
    EXPECT_TRUE(watcher.seen()) << "the wait was not held";
    EXPECT_EQ(heartbeatHolds(), 0);
}

TEST(LongDeviceCalls, AStalledPrinterWriteHoldsTheWatchdogAndIsAPrinterErrorAfterItsBound)
{
    TestRoot root;
    // A printer that takes nothing: a pipe nobody reads, full after 64 KB.
    ASSERT_TRUE(makeFifo(PrinterPort::devicePath()));
    ASSERT_TRUE(PrinterModule::isActive());
    LogCapture log;
    const QByteArray receipt(256 * 1024, 'A');

    PrinterModule::init();
    HoldWatcher watcher;
    QElapsedTimer t;
    t.start();
    PrinterModule::send(receipt.constData(), receipt.size());
    const qint64 took = t.elapsed();
    watcher.join();
    EXPECT_TRUE(watcher.seen()) << "the write was not held";
    EXPECT_EQ(heartbeatHolds(), 0);
    // Given up at its bound, well before the watchdog's period.
    EXPECT_GE(took, PrinterPort::WriteWaitMs - 100);
    EXPECT_LT(took, 15000);
    EXPECT_TRUE(log.syslogContains(QStringLiteral("プリンタ書込みタイムアウト")));

    // The rest of the receipt goes nowhere and costs no further wait; the
    // status is a printer error, so the receipt is not cut.
    t.restart();
    PrinterModule::printString(QStringLiteral("合計 1\n"), 0, 0);
    const char st = PrinterModule::status();
    EXPECT_LT(t.elapsed(), PrinterPort::WriteWaitMs);
    EXPECT_EQ(st, PrinterModule::NoStatus);
    EXPECT_TRUE(PrinterModule::isError(st));

    // The next receipt tries again: without the printer, nothing is held back.
    QFile::remove(PrinterPort::devicePath());
    PrinterModule::init();
}

} // namespace
