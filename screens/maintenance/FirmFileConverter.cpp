/*
 * Turns a stored firmware reply into a binary image and checks an image against its announced size
 * and digest. convert() reads the result code and the opening data tag from the first chunk, then
 * passes the text piece by piece through one Base64Stream, which carries an unfinished group over
 * to the next piece. verify() is a separate pass that reads the image back from its device's
 * current position. Neither closes the devices it is given.
 */
#include "FirmFileConverter.h"

#include <QCryptographicHash>
#include <QIODevice>

namespace
{

const QByteArray kResultOpen("<result>");
const QByteArray kResultClose("</result>");
const QByteArray kDataOpen("<firmware_data>");
const QByteArray kDataClose("</firmware_data>");

// The value of a Base64 character, -1 outside the alphabet.
int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// One read() may return less than asked for, so it is repeated until the chunk is full; a short or
// empty chunk therefore means the end of the data or a read error.
QByteArray readChunk(QIODevice& device, qint64 bytes = FirmFileConverter::ChunkBytes)
{
    QByteArray chunk(int(bytes), Qt::Uninitialized);
    qint64 got = 0;
    while (got < bytes) {
        const qint64 n = device.read(chunk.data() + got, bytes - got);
        if (n <= 0)
            break;
        got += n;
    }
    chunk.resize(int(got));
    return chunk;
}

// A partial write counts as a failure.
bool writeAll(QIODevice& image, const QByteArray& bytes)
{
    return bytes.isEmpty() || image.write(bytes) == bytes.size();
}

} // namespace

// Each character adds 6 bits, and four make 24 bits, written out as three bytes from the top down:
// "TWFu" becomes "Man". An incomplete group stays in m_bits and m_count for the next call.
void FirmFileConverter::Base64Stream::feed(const char* text, qint64 size, QByteArray* out)
{
    for (qint64 i = 0; i < size; ++i) {
        const int v = base64Value(static_cast<unsigned char>(text[i]));
        if (v < 0)
            continue;
        ++m_taken;
        m_bits = (m_bits << 6) | quint32(v);
        if (++m_count == 4) {
            out->append(char((m_bits >> 16) & 0xFF));
            out->append(char((m_bits >> 8) & 0xFF));
            out->append(char(m_bits & 0xFF));
            m_bits = 0;
            m_count = 0;
        }
    }
}

// Called once, after the last feed(). Two characters hold 12 bits, of which the low 4 are padding:
// "TQ" gives 1232, and 1232 >> 4 is 77, "M". Three hold 18 bits, of which the low 2 are dropped.
void FirmFileConverter::Base64Stream::finish(QByteArray* out)
{
    // Two characters carry one byte, three carry two; one alone carries none.
    if (m_count == 2) {
        out->append(char((m_bits >> 4) & 0xFF));
    } else if (m_count == 3) {
        out->append(char((m_bits >> 10) & 0xFF));
        out->append(char((m_bits >> 2) & 0xFF));
    }
    m_bits = 0;
    m_count = 0;
}

int FirmFileConverter::convert(QIODevice& reply, const OpenImage& openImage, const Hooks& hooks,
    QString* why, qint64 chunkBytes)
{
    if (chunkBytes < 1)
        chunkBytes = ChunkBytes;
    const qint64 total = reply.size();
    QByteArray chunk = readChunk(reply, chunkBytes);
    const int resultAt = chunk.indexOf(kResultOpen);
    const int resultEnd = chunk.indexOf(kResultClose);
    if (resultAt < 0 || resultEnd < 0) {
        *why = QStringLiteral("ファームダウンロード失敗 %1 %2").arg(resultAt).arg(resultEnd);
        return -1;
    }
    const int valueAt = resultAt + kResultOpen.size();
    bool isNumber = false;
    // qMax keeps the length from going negative, which mid() would take as "up to the end".
    int result = chunk.mid(valueAt, qMax(0, resultEnd - valueAt)).trimmed().toInt(&isNumber);
    if (!isNumber)
        result = 0;
    if (result != 0) {
        *why = QStringLiteral("サーバエラー %1").arg(result);
        return -1;
    }
    const int dataAt = chunk.indexOf(kDataOpen);
    if (dataAt < 0) {
        *why = QStringLiteral("BASE64データがない");
        return -1;
    }
    // Opening comes after all checks of the reply's head, because the caller's function may
    // replace an existing image.
    QIODevice* opened = openImage ? openImage() : nullptr;
    if (!opened) {
        *why = QStringLiteral("ファームファイル オープン失敗");
        return -1;
    }
    QIODevice& image = *opened;

    Base64Stream stream;
    // The text not yet decoded: the end of the previous chunk that may hold
    // the start of the closing tag, then the new chunk.
    QByteArray text = chunk.mid(dataAt + kDataOpen.size());
    // The closing tag has 16 characters, so at most 15 of them can sit at the end of a text in
    // which it was not found. Those 15 are held back: of 100 characters 85 are decoded, and the
    // rest is joined to the next chunk. Without this, letters of a split tag would be decoded as
    // data.
    const int keep = kDataClose.size() - 1;
    while (true) {
        if (hooks.chunk)
            hooks.chunk(stream.taken(), total);
        QByteArray bytes;
        const int end = text.indexOf(kDataClose);
        if (end >= 0) {
            stream.feed(text.constData(), end, &bytes);
            stream.finish(&bytes);
            if (!writeAll(image, bytes)) {
                *why = QStringLiteral("ファームファイル 書込み失敗");
                return -1;
            }
            return 0;
        }
        // A text shorter than the held-back part is kept whole and nothing is decoded in this
        // round.
        const int usable = qMax(0, text.size() - keep);
        stream.feed(text.constData(), usable, &bytes);
        if (!writeAll(image, bytes)) {
            *why = QStringLiteral("ファームファイル 書込み失敗");
            return -1;
        }
        text.remove(0, usable);
        chunk = readChunk(reply, chunkBytes);
        // The reply ended before the closing tag. What was decoded so far is already in the image,
        // so the caller has to discard it.
        if (chunk.isEmpty()) {
            *why = QStringLiteral("ファームデータが途中で終わっている");
            return -1;
        }
        if (hooks.betweenChunks)
            hooks.betweenChunks();
        text += chunk;
    }
}

bool FirmFileConverter::verify(
    QIODevice& image, qint64 size, const QString& md5Hex, const std::function<void()>& perChunk)
{
    // toHex() below yields lower case, so the announced digest is brought to the same form.
    const QString wanted = md5Hex.trimmed().toLower();
    // The size is compared first, which spares a wrong-sized image the full read.
    if (size <= 0 || wanted.isEmpty() || image.size() != size)
        return false;
    QCryptographicHash md5(QCryptographicHash::Md5);
    qint64 read = 0;
    while (true) {
        const QByteArray chunk = readChunk(image);
        if (perChunk)
            perChunk();
        if (chunk.isEmpty())
            break;
        md5.addData(chunk);
        read += chunk.size();
    }
    return read == size && QString::fromLatin1(md5.result().toHex()) == wanted;
}
