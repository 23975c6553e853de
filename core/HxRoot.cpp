#include "HxRoot.h"

#include <cstdlib>

namespace HxRoot {

QString root()
{
    const char* r = std::getenv("HX_ROOT");
    if (!r || !*r)
        return QString();
    QString s = QString::fromLocal8Bit(r);
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString path(const QString& absolutePath)
{
    if (!absolutePath.startsWith(QLatin1Char('/')))
        return absolutePath;
    const QString r = root();
    if (r.isEmpty())
        return absolutePath;
    return r + absolutePath;
}

}  // namespace HxRoot
