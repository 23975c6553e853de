#include "ImageCache.h"

#include "CacheRecord.h"
#include "HxRoot.h"
#include "LzCoder.h"
#include "SrvLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stb/stb_image.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t k = ::write(fd, data, size);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        data += k;
        size -= size_t(k);
    }
    return true;
}

void printLoadFailure(const QByteArray& path)
{
    std::printf("Failed load image(%s)\n", path.constData());
    std::fflush(stdout);
}

bool newerThan(const struct stat& a, const struct stat& b)
{
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec)
        return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

enum class CacheRead {
    Ok,
    Missing, // no cache file: make it
    Unusable, // damaged, truncated or stale: make it again
    Failed, // the file is there but cannot be examined: draw nothing
};

// Reads and checks the cache file; `png` (may be null) is the PNG's status when
// it exists, to find a cache older than its picture.
CacheRead readCache(const QByteArray& cachePath, const struct stat* png, uint8_t* buffer,
    size_t capacity, uint32_t* width, uint32_t* height)
{
    const int fd = ::open(cachePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return CacheRead::Missing;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        SRV_ERR_LOG << "Failed fstat" << QString::fromUtf8(cachePath);
        ::close(fd);
        return CacheRead::Failed;
    }
    if (png && newerThan(*png, st)) {
        ::close(fd);
        return CacheRead::Unusable;
    }
    // No undamaged cache file is larger than the compressed form of a full buffer.
    if (!S_ISREG(st.st_mode) || uint64_t(st.st_size) > LZ_CompressBound(unsigned(capacity))) {
        ::close(fd);
        SRV_ERR_LOG << "Damaged cache" << QString::fromUtf8(cachePath);
        return CacheRead::Unusable;
    }
    const size_t size = size_t(st.st_size);
    std::vector<uint8_t> file(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t k = ::read(fd, file.data() + got, size - got);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            break;
        got += size_t(k);
    }
    ::close(fd);
    if (got == 0) {
        SRV_ERR_LOG << "Failed read" << qulonglong(got) << qulonglong(size)
                    << QString::fromUtf8(cachePath);
        return CacheRead::Unusable;
    }
    if (got != size
        || !CacheRecord::decodeFile(file.data(), size, buffer, capacity, width, height)) {
        SRV_ERR_LOG << "Damaged cache" << QString::fromUtf8(cachePath);
        return CacheRead::Unusable;
    }
    return CacheRead::Ok;
}

} // namespace

bool create4444files(const char* path, int width, int height, const unsigned char* rgba)
{
    if (width <= 0 || height <= 0)
        return false;
    const std::vector<uint8_t> bytes
        = CacheRecord::encodeFile(uint32_t(width), uint32_t(height), rgba);
    if (bytes.empty())
        return false;
    const QByteArray temp = QByteArray(path) + ".tmp";
    const int fd
        = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.constData(), path) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

namespace ImageCache
{

QString imageFolder()
{
    return hxPath(QStringLiteral("/HVX/app/Parts"));
}

QByteArray confinedPath(const QByteArray& path)
{
    if (path.isEmpty())
        return QByteArray();
    // A relative name ("../Parts/...") is the application folder's, found
    // from the platform root rather than from wherever Vellum was started.
    const QFileInfo info(hxPath(QFile::decodeName(path)));
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QByteArray();
    const QString folder = QDir(imageFolder()).canonicalPath();
    const QString dir = info.absoluteDir().canonicalPath();
    if (folder.isEmpty() || dir.isEmpty())
        return QByteArray();
    if (dir != folder && !dir.startsWith(folder + QLatin1Char('/')))
        return QByteArray();
    return QFile::encodeName(dir + QLatin1Char('/') + name);
}

bool load(
    const QByteArray& path, uint8_t* buffer, size_t capacity, uint32_t* width, uint32_t* height)
{
    const QByteArray png = confinedPath(path);
    if (png.isEmpty()) {
        printLoadFailure(path);
        return false;
    }
    const QByteArray cachePath = png + ".4444";

    struct stat pngStat;
    const bool havePng = ::stat(png.constData(), &pngStat) == 0;
    switch (readCache(cachePath, havePng ? &pngStat : nullptr, buffer, capacity, width, height)) {
    case CacheRead::Ok:
        return true;
    case CacheRead::Failed:
        return false;
    case CacheRead::Missing:
    case CacheRead::Unusable:
        break;
    }

    int w = 0;
    int h = 0;
    int channels = 0;
    // The size first, so that a picture too large is refused before it is decoded.
    const bool known = stbi_info(png.constData(), &w, &h, &channels) != 0;
    auto fits = [&] {
        const size_t record = CacheRecord::recordSize(uint32_t(w), uint32_t(h));
        return record != 0 && record <= capacity;
    };
    if (known && !fits()) {
        SRV_ERR_LOG << "Image too large" << w << h << QString::fromUtf8(png);
        return false;
    }
    unsigned char* rgba = known ? stbi_load(png.constData(), &w, &h, &channels, 4) : nullptr;
    if (!rgba) {
        printLoadFailure(path);
        return false;
    }
    if (!fits()) {
        SRV_ERR_LOG << "Image too large" << w << h << QString::fromUtf8(png);
        stbi_image_free(rgba);
        return false;
    }
    if (create4444files(cachePath.constData(), w, h, rgba) && havePng) {
        // The cache carries its PNG's time, so a PNG dated ahead of the clock
        // does not look newer than its fresh cache at every draw.
        const struct timespec times[2] = {{0, UTIME_NOW}, pngStat.st_mtim};
        ::utimensat(AT_FDCWD, cachePath.constData(), times, 0);
    }
    stbi_image_free(rgba);
    // The freshly written file is read back like any other: a file that could
    // not be written draws nothing now, and the next draw tries again.
    return readCache(cachePath, nullptr, buffer, capacity, width, height) == CacheRead::Ok;
}

} // namespace ImageCache
