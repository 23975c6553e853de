// The firmware conversion on any stored reply. The first input byte picks the
// chunk size (16 to 1036 bytes), so a small input has many chunk edges; the
// rest is the reply. Besides staying inside memory, a conversion that
// succeeds must give exactly what decoding the whole text at once gives, and
// the image is opened only when the reply's result is 0.
#include "FirmFileConverter.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool isBase64(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
        || c == '/';
}

// The text between the tags decoded at once, characters outside the
// alphabet left out; false when the reply has no such text.
bool wholeDecode(const QByteArray& reply, QByteArray* image)
{
    const int start = reply.indexOf("<firmware_data>");
    if (start < 0)
        return false;
    const int from = start + 15;
    const int end = reply.indexOf("</firmware_data>", from);
    if (end < 0)
        return false;
    QByteArray text;
    for (int i = from; i < end; ++i)
        if (isBase64(reply.at(i)))
            text.append(reply.at(i));
    // A last group of one character carries no byte.
    if (text.size() % 4 == 1)
        text.chop(1);
    *image = QByteArray::fromBase64(text);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 chunk = 16 + qint64(data[0]) * 4;
    const QByteArray reply(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QBuffer in;
    in.setData(reply);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    bool opened = false;
    int chunks = 0;
    FirmFileConverter::Hooks hooks;
    hooks.chunk = [&](qint64 taken, qint64 total) {
        check(taken >= 0 && total == reply.size());
        ++chunks;
    };
    QString why;
    const int result = FirmFileConverter::convert(
        in,
        [&]() -> QIODevice* {
            opened = out.open(QIODevice::WriteOnly);
            return &out;
        },
        hooks, &why, chunk);
    check(result == 0 || result == -1);
    check(result == 0 || !why.isEmpty());
    // Never more chunks than the reply holds, and no image without its start.
    check(chunks <= reply.size() / chunk + 1);
    if (opened)
        check(reply.left(int(chunk)).contains("<firmware_data>"));
    if (result == 0) {
        QByteArray whole;
        check(wholeDecode(reply, &whole));
        check(out.data() == whole);
    }
    return 0;
}
