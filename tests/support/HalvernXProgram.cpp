/*
 * Runs the application as a child process inside a test root and lets a test steer and watch it.
 * Input goes in through a clock file and local sockets; the program's output gathers in one text
 * log that the waiting methods poll. Positions in that log link the calls: the end of one match
 * can be the start of the next search, and the touch-area scan remembers how far it has read.
 * start() empties the log and resets the scan together.
 */
#include "HalvernXProgram.h"

#include "CardMessage.h"
#include "HxClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

HalvernXProgram::HalvernXProgram(TestRoot& root)
    : m_root(root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HX_ROOT"), m_root.root());
    // Must name the file that setClock() moves into place.
    env.insert(QString::fromLatin1(HxClock::TestClockVariable), QStringLiteral("/sim/clock"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tokyo"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_root.path(QStringLiteral("/HVX/app/App")));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

HalvernXProgram::~HalvernXProgram()
{
    kill();
}

void HalvernXProgram::setClock(const QDateTime& t)
{
    m_clock = t;
    // Written whole under another name, then moved over the old file: the
    // program never reads half a time.
    const QString tmp = QStringLiteral("/sim/clock.new");
    m_root.writeFile(tmp, t.toString(Qt::ISODateWithMs).toLatin1() + '\n');
    // QFile::rename() refuses to replace an existing file, so the old clock has to go first.
    QFile::remove(m_root.path(QStringLiteral("/sim/clock")));
    QFile::rename(m_root.path(tmp), m_root.path(QStringLiteral("/sim/clock")));
}

void HalvernXProgram::start(const QStringList& args)
{
    // The scan state holds offsets into m_log and numbers from the last run; left over, they would
    // skip lines or accept an old screen.
    m_log.clear();
    m_screensScanned = 0;
    m_screenSent = 0;
    m_screenSentAt = -1;
    m_screenShown = 0;
    m_process.start(m_root.path(QStringLiteral("/HVX/app/App/HalvernX")), args);
    m_process.waitForStarted(5000);
}

bool HalvernXProgram::running()
{
    return m_process.state() != QProcess::NotRunning;
}

void HalvernXProgram::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
    m_log += QString::fromUtf8(m_process.readAll());
}

QString HalvernXProgram::log()
{
    // What the pipe holds now, without waiting for more.
    if (m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(0);
    m_log += QString::fromUtf8(m_process.readAll());
    return m_log;
}

bool HalvernXProgram::waitForLog(const QString& text, int ms, int from, int* end)
{
    int at = -1;
    const bool found = QTest::qWaitFor(
        [&] {
            at = log().indexOf(text, from);
            return at >= 0;
        },
        ms);
    // A text of 5 characters found at 120 gives 125, so a search from there cannot match it again.
    // On a timeout *end is left alone.
    if (found && end)
        *end = at + text.size();
    return found;
}

int HalvernXProgram::countInLog(const QString& text)
{
    return log().count(text);
}

void HalvernXProgram::scanScreens()
{
    // The display client's lines: "touch areas N sent" when a drawing that
    // changes the touch areas goes to Vellum, "touch areas N on the glass"
    // when the newest one is answered.
    static const QRegularExpression line(
        QStringLiteral("touch areas (\\d+) (sent|on the glass)\\n"));
    const QString all = log();
    // Whole lines only: a line still being written is read next time.
    const int end = all.lastIndexOf(QLatin1Char('\n')) + 1;
    if (end <= m_screensScanned)
        return;
    // Matching starts at an offset in the whole log, not in a cut-out piece, so capturedStart() is
    // a log position that waitForGlass() can compare with its from.
    QRegularExpressionMatchIterator it = line.globalMatch(all.left(end), m_screensScanned);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qint64 n = m.captured(1).toLongLong();
        if (m.captured(2) == QLatin1String("sent")) {
            m_screenSent = n;
            m_screenSentAt = int(m.capturedStart());
        } else {
            m_screenShown = qMax(m_screenShown, n);
        }
    }
    m_screensScanned = end;
}

bool HalvernXProgram::waitForGlass(int from, int ms)
{
    return QTest::qWaitFor(
        [&] {
            scanScreens();
            // With from 250, "touch areas 7 sent" at 300 is not enough until 7 is on the glass. If
            // 8 is sent before that is seen, 8 must be answered too.
            return m_screenSent > 0 && m_screenSentAt >= from && m_screenShown >= m_screenSent;
        },
        ms);
}

bool HalvernXProgram::waitForScreen(const QString& text, int from, int ms)
{
    QElapsedTimer t;
    t.start();
    int end = 0;
    // Both waits share one time limit: with ms 5000 and the text found after 3200, 1800 remain,
    // and never less than 1. Passing end means the drawing must be logged after the text.
    return waitForLog(text, ms, from, &end) && waitForGlass(end, int(qMax<qint64>(1, ms - t.elapsed())));
}

bool HalvernXProgram::sendRaw(const QString& socketPath, const QByteArray& message)
{
    QLocalSocket socket;
    // The module's server may still be starting: try until it listens.
    const bool connected = QTest::qWaitFor(
        [&] {
            socket.connectToServer(m_root.path(socketPath));
            return socket.waitForConnected(1000);
        },
        20000);
    if (!connected)
        return false;
    socket.write(message);
    const bool ok = socket.waitForBytesWritten(3000);
    socket.disconnectFromServer();
    // The disconnect may already be complete, and waiting on an unconnected socket would only fail
    // with a warning.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(3000);
    return ok;
}

bool HalvernXProgram::sendIcCard(const QString& hexId)
{
    // Two hex digits make one byte: an ID of 16 digits gives a length of 8.
    const std::string m = CardMessage::writeIcCard(
        1, 0x0102, CardMessage::TypeFeliCa, hexId.size() / 2, hexId.toStdString());
    return sendRaw(QString::fromLatin1(CardMessage::IcSocketPath), QByteArray::fromStdString(m));
}

bool HalvernXProgram::sendMagCard(const QString& track)
{
    const std::string m = CardMessage::writeMagCard(CardMessage::MagResultGood, track.toStdString());
    return sendRaw(QString::fromLatin1(CardMessage::MagSocketPath), QByteArray::fromStdString(m));
}
