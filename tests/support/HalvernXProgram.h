#pragma once

#include "TestRoot.h"

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>

// The staged HalvernX run as the platform runs it, in a test's root (usually
// a VellumProgram's, started first so the clock screen has a server to draw
// on): working folder the application folder, HX_ROOT the root, and a frozen
// clock the test moves (HxClock's test clock file /sim/clock, below the root).
// Its log (standard error) is kept for waitForLog().
//
// Card messages reach it as the reader services send them: one connection
// and one message per card on /tmp/iccard.uds or /tmp/magcard.uds.
class HalvernXProgram
{
public:
    explicit HalvernXProgram(TestRoot& root);
    ~HalvernXProgram();
    HalvernXProgram(const HalvernXProgram&) = delete;
    HalvernXProgram& operator=(const HalvernXProgram&) = delete;

    // The program's clock: frozen at `t` until the next call (also before start).
    void setClock(const QDateTime& t);
    QDateTime clock() const { return m_clock; }
    // Moves the frozen clock on.
    void advanceClock(qint64 secs) { setClock(m_clock.addSecs(secs)); }

    void start(const QStringList& args = {QStringLiteral("-Basic")});
    bool running();
    // SIGKILL, and waits for the end.
    void kill();
    QProcess& process() { return m_process; }

    // Everything logged since start; waits (running the event loop) until
    // `text` appears after the `from`-th character, within `ms`. The position
    // after the found text goes to `end` when given.
    QString log();
    bool waitForLog(const QString& text, int ms = 20000, int from = 0, int* end = nullptr);
    // How often `text` appears in the log so far.
    int countInLog(const QString& text);

    // True once the card socket accepted the message and it was written.
    bool sendIcCard(const QString& hexId);
    bool sendMagCard(const QString& track);
    bool sendRaw(const QString& socketPath, const QByteArray& message);

private:
    TestRoot& m_root;
    QProcess m_process;
    QDateTime m_clock;
    QString m_log;
};
