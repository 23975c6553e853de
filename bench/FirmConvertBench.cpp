// The firmware conversion of a stored Cloud reply against a bare Base64 decode
// of the same reply's text, in the same run: the conversion's time as a ratio
// of the bare decode's, and the memory each adds at its peak (the conversion
// is bounded by its chunk, the bare decode holds reply and image whole).
//
//   build/bench/hx_firm_convert_bench [megabytes of image, default 64]
#include "FirmFileConverter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace
{

long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak at the present resident size (Linux: "5" to clear_refs
// resets the high-water mark) and returns that size.
long startPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    return statusKb("VmRSS:");
}

long peakKb()
{
    return statusKb("VmHWM:");
}

// The reply as the service sends it, written piece by piece: the image's
// Base64 in lines, between the tags.
bool writeReply(const QString& path, qint64 imageBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope><soap:Body>"
            "<GetFirmwareFileResponse><result>0</result><firmware_data>");
    const int piece = 3 * 1024 * 1024;
    QByteArray bytes(piece, '\0');
    quint32 x = 1;
    for (qint64 done = 0; done < imageBytes; done += piece) {
        const int n = int(qMin<qint64>(piece, imageBytes - done));
        for (int i = 0; i < n; ++i) {
            x = x * 1664525u + 1013904223u;
            bytes[i] = char(x >> 24);
        }
        f.write(bytes.left(n).toBase64());
    }
    f.write("</firmware_data></GetFirmwareFileResponse></soap:Body></soap:Envelope>");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 64;
    QTemporaryDir dir;
    const QString replyPath = dir.filePath(QStringLiteral("cloudrecv.tmp"));
    const QString imagePath = dir.filePath(QStringLiteral("firm.bin"));
    if (!writeReply(replyPath, megabytes * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write the reply\n");
        return 1;
    }

    long before = startPeak();
    QFile reply(replyPath);
    QFile image(imagePath);
    reply.open(QIODevice::ReadOnly);
    QElapsedTimer t;
    t.start();
    QString why;
    const int result = FirmFileConverter::convert(
        reply, [&]() -> QIODevice* { return image.open(QIODevice::WriteOnly) ? &image : nullptr; },
        {}, &why);
    image.close();
    const qint64 convertMs = t.elapsed();
    const long convertPeak = peakKb() - before;
    reply.close();

    // The floor: the whole text read and decoded at once.
    before = startPeak();
    reply.open(QIODevice::ReadOnly);
    t.restart();
    const QByteArray whole = reply.readAll();
    const int from = whole.indexOf("<firmware_data>") + 15;
    const QByteArray decoded
        = QByteArray::fromBase64(whole.mid(from, whole.indexOf("</firmware_data>") - from));
    const qint64 bareMs = t.elapsed();
    const long barePeak = peakKb() - before;

    QFile check(imagePath);
    check.open(QIODevice::ReadOnly);
    const bool same = result == 0
        && QCryptographicHash::hash(check.readAll(), QCryptographicHash::Md5)
            == QCryptographicHash::hash(decoded, QCryptographicHash::Md5);

    std::printf("image %lld MB, reply %lld MB\n", megabytes, QFile(replyPath).size() >> 20);
    std::printf("conversion   %6lld ms, peak memory added %7ld kB%s\n", convertMs, convertPeak,
        same ? "" : "  (IMAGE DIFFERS)");
    std::printf("bare decode  %6lld ms, peak memory added %7ld kB\n", bareMs, barePeak);
    std::printf("ratio        %6.2f (conversion / bare decode)\n",
        bareMs > 0 ? double(convertMs) / double(bareMs) : 0.0);
    return same ? 0 : 1;
}
