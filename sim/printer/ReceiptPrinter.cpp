/*
 * Plays the printer at the master end of a pseudo-terminal. The constructor opens the pair, links
 * the device path to the slave and starts run(), which reads what is printed and feeds the
 * decoder. The decoder's callbacks write status answers back at once and queue cut receipts, which
 * run() passes to the handler after unlocking. m_mutex guards the decoder, the records and both
 * caller-supplied functions. The destructor stops the thread through a pipe and joins it before
 * closing any descriptor.
 */
#include "ReceiptPrinter.h"

#include "SelfTestPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

ReceiptPrinter::ReceiptPrinter(const QString& devicePath)
    : m_link(devicePath)
{
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    char name[128];
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    // Raw: the bytes pass unchanged both ways (no line ends added, no echo, no
    // signal characters), as on the USB printer.
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        if (m_slave >= 0)
            ::close(m_slave);
        m_slave = -1;
        ::close(fd);
        return;
    }
    // Set only once the slave and the wake pipe are open, so after an early return ok() is false
    // and no thread runs.
    m_master = fd;
    m_slavePath = QString::fromLocal8Bit(name);

    // These callbacks run inside m_decoder.feed(), in the printer's thread with m_mutex held, so
    // they must not call the locking getters. m_receipts keeps each receipt until clear(), while
    // run() empties m_justCut after each read.
    m_decoder.onStatusRequest = [this](int n) { answer(n); };
    m_decoder.onCut = [this](const Receipt& r) {
        m_receipts << r;
        m_justCut << r;
    };
    // The self-test prints the printer's own page, cut off like a receipt.
    m_decoder.onSelfTest = [this] {
        const Receipt page = SelfTestPage::receipt();
        m_receipts << page;
        m_justCut << page;
    };

    QDir().mkpath(QFileInfo(m_link).absolutePath());
    // QFile::link() does not replace an existing entry, so a link left by an earlier run has to go
    // first.
    QFile::remove(m_link);
    m_linked = QFile::link(m_slavePath, m_link);

    // Started last, so that run() finds the descriptors and callbacks in place.
    m_thread = std::thread([this] { run(); });
}

ReceiptPrinter::~ReceiptPrinter()
{
    // Not joinable when the constructor gave up early.
    if (m_thread.joinable()) {
        const char stop = 's';
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    // The link is removed only while it still points here, since another printer may have taken
    // over the path.
    if (m_linked && QFileInfo(m_link).symLinkTarget() == m_slavePath)
        QFile::remove(m_link);
    for (int fd : {m_master, m_slave, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void ReceiptPrinter::setAnswerSource(std::function<int()> source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerSource = std::move(source);
}

// run() works on a copy of the handler, so the old one may still be running when this returns.
void ReceiptPrinter::setReceiptHandler(std::function<void(const Receipt&)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receiptHandler = std::move(handler);
}

void ReceiptPrinter::answer(int)
{
    // Called by the decoder, under the lock.
    const int status = m_answerSource ? m_answerSource() : m_answer.load();
    if (status < 0)
        return;
    const char byte = char(status);
    ssize_t n;
    do {
        n = ::write(m_master, &byte, 1);
    } while (n < 0 && errno == EINTR);
}

void ReceiptPrinter::run()
{
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        // The wake pipe is checked before the data, so a stop ends the loop even when bytes are
        // waiting.
        if (n < 0 || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return;
        QList<Receipt> cut;
        std::function<void(const Receipt&)> handler;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bytes.append(buffer, int(got));
            m_decoder.feed(QByteArray(buffer, int(got)));
            // One read can complete no receipt, one or several. The swap takes them all and leaves
            // the queue empty for the next read.
            cut.swap(m_justCut);
            handler = m_receiptHandler;
        }
        // Called without the lock, so the handler may use the getters, and a slow one delays
        // reading but not other threads.
        if (handler)
            for (const Receipt& r : cut)
                handler(r);
    }
}

// Returns a copy made under the lock, as the getters below do. Each call locks separately, so a
// read may change the state between two of them.
QByteArray ReceiptPrinter::bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

QStringList ReceiptPrinter::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList out;
    for (const PrintedLine& l : m_decoder.lines())
        out << l.text;
    return out;
}

QList<PrintedLine> ReceiptPrinter::printedLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoder.lines();
}

QList<Receipt> ReceiptPrinter::receipts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_receipts;
}

Receipt ReceiptPrinter::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoder.current();
}

int ReceiptPrinter::cuts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoder.cuts();
}

int ReceiptPrinter::statusRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoder.statusRequests();
}

int ReceiptPrinter::selfTests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoder.selfTests();
}

QList<QByteArray> ReceiptPrinter::unknownCommands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoder.unknownCommands();
}

// A receipt that run() has already taken from the queue still reaches the handler afterwards.
void ReceiptPrinter::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes.clear();
    m_decoder.clearRecords();
    m_receipts.clear();
    m_justCut.clear();
}
