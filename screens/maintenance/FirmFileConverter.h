#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// The firmware image out of the Cloud service's stored firmware reply, and
// the check of an image against what the service announced. Both work in
// chunks of ChunkBytes, so a reply far larger than the terminal's memory is
// never held whole: the tags are found across chunk edges and the Base64
// text is decoded as one stream.
//
// The reply is searched as plain text: "<result>" and "</result>" in the
// first chunk give the service's result code (0 to go on), "<firmware_data>"
// in the first chunk starts the Base64 text, "</firmware_data>" anywhere
// after it ends it. Characters outside the Base64 alphabet ("=", line
// breaks, blanks) are skipped.
class FirmFileConverter
{
public:
    static constexpr qint64 ChunkBytes = 262144;

    // Called once per chunk (the heartbeat, a log line) and between two
    // chunks (the page-cache drop).
    struct Hooks {
        std::function<void(qint64 taken, qint64 total)> chunk;
        std::function<void()> betweenChunks;
    };
    // Opens the image for writing; null when it cannot be opened.
    using OpenImage = std::function<QIODevice*()>;

    // Decodes standard Base64 handed over in any pieces; a group cut by a
    // piece's end is completed by the next one.
    class Base64Stream
    {
    public:
        // Appends the bytes of the complete groups to `out`.
        void feed(const char* text, qint64 size, QByteArray* out);
        // The last short group (two or three characters) as its bytes.
        void finish(QByteArray* out);
        qint64 taken() const { return m_taken; }

    private:
        quint32 m_bits = 0;
        int m_count = 0;
        qint64 m_taken = 0;
    };

    // 0 with the image written, -1 on any failure (`why` says which, for the
    // log). The image is opened only once the reply's result is 0 and it
    // holds firmware data. Tests and the fuzzer use smaller chunks to put
    // many chunk edges into a small reply.
    static int convert(QIODevice& reply, const OpenImage& openImage, const Hooks& hooks,
        QString* why, qint64 chunkBytes = ChunkBytes);

    // True when the image has the announced size (above 0) and its MD5
    // digest is the announced one, as hexadecimal digits of either case.
    static bool verify(QIODevice& image, qint64 size, const QString& md5Hex,
        const std::function<void()>& perChunk);
};
