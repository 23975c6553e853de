/*
 * Runs a staged server program as a child process in a temporary root and reads back what it
 * draws. The constructor settles the start-up file, the environment and the working folder, so
 * starting only launches the program. The root, the panel and the process live as long as the
 * object, and the destructor ends the child while the other two still exist.
 */
#include "VellumProgram.h"

#include <QFile>
#include <QProcessEnvironment>
#include <cstring>
#include <unistd.h>

void SessionProcess::setupChildProcess()
{
    // Runs in the child between fork and exec, so the test process keeps its own session;
    // newSession has to be set before start().
    if (newSession)
        ::setsid();
}

VellumProgram::VellumProgram(const QByteArray& startXml)
{
    QFile::remove(m_root.path(QStringLiteral("/HVX/app/App/start.xml")));
    if (!startXml.isEmpty())
        m_root.writeFile(QStringLiteral("/HVX/app/App/start.xml"), startXml);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the staged tslib configuration and this panel count.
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

void VellumProgram::startInOwnSession()
{
    m_process.newSession = true;
    start();
}

bool VellumProgram::running()
{
    return !m_process.waitForFinished(100);
}

bool VellumProgram::waitForSocket(int ms) const
{
    return QTest::qWaitFor([&] { return QFileInfo::exists(socketPath()); }, ms);
}

void VellumProgram::hold(int x, int y, int ms)
{
    m_panel.hold(x, y, ms);
    m_panel.release(x, y);
}

std::vector<uint16_t> VellumProgram::frame() const
{
    // A missing file reads as no bytes and gives an empty frame; a full one has 800 * 480 * 2 =
    // 768000 bytes.
    const QByteArray bytes = m_root.readFile(QStringLiteral("/dev/fb0"));
    std::vector<uint16_t> px(size_t(bytes.size()) / 2);
    std::memcpy(px.data(), bytes.constData(), px.size() * 2);
    return px;
}
