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

    // True once the newest drawing the program has sent that changed the
    // touch areas (a new screen, a box over it) is on the glass: Vellum has
    // drawn it and answered, so a touch sent from now on reaches what the
    // program shows. Waits (running the event loop) within `ms`, for newer
    // drawings sent meanwhile too. With `from`, the newest one must have
    // been sent after the `from`-th character of the log: the log is read
    // as it comes, and a drawing the program is about to send may not show
    // in it yet.
    bool waitForGlass(int from = 0, int ms = 20000);
    // Waits for `text` after the `from`-th character, then for a drawing
    // with new touch areas that the program sends after that line to be on
    // the glass: the page or box that logged `text` is shown and takes
    // touches.
    bool waitForScreen(const QString& text, int from = 0, int ms = 20000);

    // True once the card socket accepted the message and it was written.
    bool sendIcCard(const QString& hexId);
    bool sendMagCard(const QString& track);
    bool sendRaw(const QString& socketPath, const QByteArray& message);

private:
    TestRoot& m_root;
    QProcess m_process;
    QDateTime m_clock;
    QString m_log;
    // Reads the display client's touch area lines logged since the last call.
    void scanScreens();
    // The log read for touch areas up to here, the newest areas sent (their
    // number and where the line begins) and the newest on the glass.
    int m_screensScanned = 0;
    qint64 m_screenSent = 0;
    int m_screenSentAt = -1;
    qint64 m_screenShown = 0;
};
