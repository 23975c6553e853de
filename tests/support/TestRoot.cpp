#include "TestRoot.h"

#include "HxRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <stdexcept>

namespace {
// Read-only data that no test changes, and the programs (some 40 MB):
// linked file by file instead of copied, so a fresh root costs little. The
// folders stay real, so files a test or the image cache writes beside them
// land in the test's own root.
bool isSharedData(const QString& relative, const QFileInfo& file)
{
    const bool program = file.isExecutable()
        && (relative.startsWith(QLatin1String("/HVX/app/App/"))
            || relative.startsWith(QLatin1String("/HVX/app/Service/")));
    return program || relative.startsWith(QLatin1String("/HVX/app/Parts/"))
        || relative.startsWith(QLatin1String("/HVX/app/Sound/"))
        || relative.startsWith(QLatin1String("/HVX/app/App/Font/"));
}

// Copies a tree; links stay links (the safe system tools in bin/ are links).
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString dst = to + src.mid(from.size());
        if (fi.isSymLink()) {
            QFile::link(fi.symLinkTarget(), dst);
        } else if (fi.isDir()) {
            QDir().mkpath(dst);
        } else if (isSharedData(src.mid(from.size()), fi)) {
            QFile::link(src, dst);
        } else {
            QFile::copy(src, dst);
            QFile(dst).setPermissions(fi.permissions() | QFileDevice::WriteOwner);
        }
    }
}
}  // namespace

QString TestRoot::stageDir()
{
    const char* env = std::getenv("HX_STAGE");
    return QString::fromLocal8Bit(env && *env ? env : HX_STAGE_DIR);
}

TestRoot::TestRoot() : m_dir(QDir::tempPath() + QStringLiteral("/hxroot-XXXXXX"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary root");
    copyTree(stageDir(), m_dir.path());
    for (const char* d : {"/tmp", "/var/tmp", "/var/log", "/var/run", "/dev", "/etc", "/mnt",
                          "/sim", "/HVX/var", "/HVX/etc/network/config", "/HVX/app/App"})
        QDir().mkpath(m_dir.path() + QLatin1String(d));

    // Programs that run the buzzer tool are tested for the calls they make,
    // not for its beeps (70 ms each, and a first run that reads the EEPROM):
    // the recording stand-in takes the tool's place. The tool's own tests run
    // the staged one from stageDir().
    const QString buzzer = path(QStringLiteral("/HVX/app/Service/Chirpd"));
    QFile::remove(buzzer);
    QFile::copy(path(QStringLiteral("/sim/recorders/Chirpd")), buzzer);

    m_oldRoot = HxRoot::root();
    HxRoot::setRoot(m_dir.path());
}

TestRoot::~TestRoot()
{
    HxRoot::setRoot(m_oldRoot);
}

QString TestRoot::root() const
{
    return m_dir.path();
}

QString TestRoot::path(const QString& abs) const
{
    return m_dir.path() + abs;
}

QStringList TestRoot::calls() const
{
    QFile f(path(QStringLiteral("/sim/calls.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestRoot::clearCalls() const
{
    QFile::remove(path(QStringLiteral("/sim/calls.log")));
}

void TestRoot::writeFile(const QString& abs, const QByteArray& content) const
{
    const QString p = path(abs);
    QDir().mkpath(QFileInfo(p).path());
    QFile::remove(p);
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + p.toStdString());
    f.write(content);
}

QByteArray TestRoot::readFile(const QString& abs) const
{
    QFile f(path(abs));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}
