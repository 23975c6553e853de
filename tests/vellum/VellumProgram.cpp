/*
 * Runs the Vellum executable in a temporary root and talks to it as a client over its local
 * socket. The constructor prepares the start-up file, environment and working directory, start
 * launches the process, and connect then retries until the socket accepts. Replies collect in one
 * text buffer, from which expect consumes and rest only reads. Touches go in through the panel,
 * and drawn pixels come back from the frame-buffer file.
 */
#include "VellumProgram.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstring>

const QString kVellumReady = QStringLiteral("<gui><status>ready</status></gui>");

bool VellumClient::connectTo(const QString& path)
{
    m_socket.connectToServer(path);
    return m_socket.waitForConnected(2000);
}

void VellumClient::send(const QByteArray& request)
{
    m_socket.write(request);
    m_socket.flush();
}

bool VellumClient::expect(const QString& text, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const int at = m_received.indexOf(text);
        if (at >= 0) {
            // Everything before the match is dropped too, so replies must be expected in the order
            // they arrive: a skipped one cannot be found later.
            m_received.remove(0, at + text.size());
            return true;
        }
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return false;
        // New data is searched at the top of the loop before the time is checked, so a reply that
        // comes at the last moment still counts.
        if (m_socket.waitForReadyRead(int(left)))
            m_received += QString::fromUtf8(m_socket.readAll());
    }
}

QString VellumClient::rest(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (m_socket.waitForReadyRead(int(ms - t.elapsed())))
            m_received += QString::fromUtf8(m_socket.readAll());
    }
    return m_received;
}

VellumProgram::VellumProgram(const QByteArray& startXml)
{
    QFile::remove(m_root.path(QStringLiteral("/HVX/app/App/start.xml")));
    if (!startXml.isEmpty())
        m_root.writeFile(QStringLiteral("/HVX/app/App/start.xml"), startXml);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TSLIB_ settings inherited from the caller would otherwise reach the process and redirect its
    // touch input.
    for (const QString& v : env.keys()) {
        if (v.startsWith(QLatin1String("TSLIB_")))
            env.remove(v);
    }
    env.insert(QStringLiteral("HX_ROOT"), m_root.root());
    env.insert(QStringLiteral("TSLIB_TSDEVICE"), m_panel.devicePath());
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_root.path(QStringLiteral("/HVX/app/App")));
}

VellumProgram::~VellumProgram()
{
    m_process.kill();
    m_process.waitForFinished(3000);
}

void VellumProgram::start()
{
    m_process.start(m_root.path(QStringLiteral("/HVX/app/App/Vellum")), QStringList());
    m_process.waitForStarted(5000);
}

bool VellumProgram::connect(VellumClient& client)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        // The socket file appears some time after the process starts, hence the retries, 20 ms
        // apart.
        if (QFileInfo::exists(socketPath()) && client.connectTo(socketPath()))
            return true;
        QThread::msleep(20);
    }
    return false;
}

void VellumProgram::hold(int x, int y, int ms)
{
    m_panel.hold(x, y, ms);
    m_panel.release(x, y);
}

std::vector<uint16_t> VellumProgram::frame() const
{
    const QByteArray bytes = m_root.readFile(QStringLiteral("/dev/fb0"));
    // Two bytes make one pixel, and an odd last byte is left out: 5 bytes give 2 pixels. Fewer
    // pixels than a full screen can come back, so callers check the size first.
    std::vector<uint16_t> px(size_t(bytes.size()) / 2);
    std::memcpy(px.data(), bytes.constData(), px.size() * 2);
    return px;
}
