#include "HxRoot.h"

#include <QFile>

#include <mutex>

namespace HxRoot {
namespace {

// A standard mutex, whose locking the thread sanitizer sees (QMutex locks
// inside Qt, out of its sight).
struct RootState {
    std::mutex mutex;
    bool known = false;
    QString root;
};

RootState& state()
{
    // Never destroyed: a detached thread (a service's logger) may still build
    // a path while the program's static objects are being destroyed.
    static RootState* s = new RootState;
    return *s;
}

QString normalised(QString r)
{
    while (r.size() > 1 && r.endsWith(QLatin1Char('/')))
        r.chop(1);
    return r;
}

}  // namespace

void init()
{
    RootState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.known)
        return;
    s.root = normalised(QFile::decodeName(qgetenv("HX_ROOT")));
    s.known = true;
}

QString root()
{
    RootState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.known) {
        s.root = normalised(QFile::decodeName(qgetenv("HX_ROOT")));
        s.known = true;
    }
    return s.root;
}

void setRoot(const QString& r)
{
    RootState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.root = normalised(r);
    s.known = true;
}

QString appDir()
{
    return root() + QStringLiteral("/HVX/app/App");
}

QString path(const QString& p)
{
    const QString r = root();
    if (r.isEmpty())
        return p;
    if (p.startsWith(QLatin1Char('/')))
        return r + p;
    if (p.isEmpty())
        return p;
    return r + QStringLiteral("/HVX/app/App/") + p;
}

}  // namespace HxRoot
