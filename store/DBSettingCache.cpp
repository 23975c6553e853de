// The settings the stamp path reads, kept in memory: opening setting.db for
// each of them costs more than the rest of a stamp besides its commit.
#include "DBSetting.h"

#include "HxRoot.h"

#include <QFile>
#include <QHash>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString File = QStringLiteral("../DB/setting.db");

// One state of a database file: which file it is, and SQLite's file change
// counter, which every committed write in a rollback-journal mode raises.
// Size and modification time are compared too, as a second opinion.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
    quint32 changeCounter = 0;

    bool operator==(const FileState& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs
            && changeCounter == o.changeCounter;
    }
};

quint32 bigEndian32(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// False when the state cannot be told: no file, a short header, or a file
// in write-ahead-log mode (its header stays as it was until a checkpoint).
bool readFileState(const QString& path, FileState* out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char header[28];
    struct stat st {
    };
    const bool ok = ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header)
        && ::fstat(fd, &st) == 0;
    ::close(fd);
    // Bytes 18 and 19: the write and read format versions, 2 in WAL mode.
    if (!ok || std::memcmp(header, "SQLite format 3", 16) != 0 || header[18] != 1
        || header[19] != 1)
        return false;
    out->device = st.st_dev;
    out->inode = st.st_ino;
    out->size = st.st_size;
    out->mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->changeCounter = bigEndian32(header + 24);
    return true;
}

struct Entry {
    bool found = false;
    int value = 0;
};

// The upload worker reads settings while the main thread refreshes them: a
// standard mutex, whose locking the thread sanitizer sees (QMutex locks inside
// Qt, out of its sight).
struct Cache {
    std::mutex lock;
    QString path;
    FileState state;
    QHash<QString, Entry> entries;
};

Cache& cache()
{
    static Cache c;
    return c;
}

} // namespace

bool DBSetting::getCachedSetting(QString jname, int* value)
{
    const QString path = hxPath(File);
    FileState now;
    const bool known = readFileState(path, &now);
    Cache& c = cache();
    {
        std::lock_guard<std::mutex> lock(c.lock);
        if (known && c.path == path && c.state == now) {
            const auto it = c.entries.constFind(jname);
            if (it != c.entries.constEnd()) {
                if (it->found && value)
                    *value = it->value;
                return it->found;
            }
        } else {
            c.entries.clear();
            c.path = known ? path : QString();
            c.state = now;
        }
    }
    // Read without the cache's lock: the database takes its own. The state
    // was taken before the read, so a write in between leaves a newer value
    // under an older state, which the next call finds changed and reads again.
    Entry e;
    e.found = getSetting(jname, &e.value);
    if (known) {
        std::lock_guard<std::mutex> lock(c.lock);
        if (c.path == path && c.state == now)
            c.entries.insert(jname, e);
    }
    if (e.found && value)
        *value = e.value;
    return e.found;
}
