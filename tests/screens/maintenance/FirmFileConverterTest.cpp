// The firmware image out of a stored Cloud reply, chunk by chunk: the tags
// found across chunk edges, the Base64 text decoded as one stream, and the
// check of an image against its announced size and digest.
#include "FirmFileConverter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace
{

// An image of n bytes that no simple pattern reproduces by accident.
QByteArray imageOf(int n, quint32 seed = 7)
{
    // The same seed gives the same bytes in each run. The unsigned arithmetic wraps at 32 bits by
    // definition, and the top byte is taken because the low bits of such a generator repeat after
    // a few steps.
    QByteArray bytes(n, '\0');
    quint32 x = seed;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// The parts stand in the order of the reply, so a test can change one and leave the others valid.
// Whatever is added to the head lands before the opening data tag.
struct Reply {
    QByteArray head = "<?xml version=\"1.0\"?><soap:Envelope><soap:Body><GetFirmwareFileResponse>"
                      "<result>0</result>";
    QByteArray base64;
    QByteArray tail = "</firmware_data></GetFirmwareFileResponse></soap:Body></soap:Envelope>";

    QByteArray bytes() const { return head + "<firmware_data>" + base64 + tail; }
};

// Base64 of the image, broken into lines when asked.
QByteArray base64Of(const QByteArray& image, int lineLength = 0)
{
    const QByteArray text = image.toBase64();
    if (lineLength <= 0)
        return text;
    QByteArray lines;
    // Each line ends in CR LF, the last one too, so the decoder also meets line ends right before
    // the closing tag.
    for (int i = 0; i < text.size(); i += lineLength)
        lines += text.mid(i, lineLength) + "\r\n";
    return lines;
}

// The outcome of one run together with what the hooks saw; `opened` stays false until the
// converter asks for its output.
struct Conversion {
    int result = 0;
    QByteArray image;
    bool opened = false;
    int chunks = 0;
    int between = 0;
    QString why;
};

Conversion convert(const QByteArray& reply, qint64 chunkBytes = FirmFileConverter::ChunkBytes)
{
    QBuffer in;
    in.setData(reply);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    Conversion run;
    FirmFileConverter::Hooks hooks;
    // The hooks only count, as the tests compare how often they are called and not the progress
    // they are given.
    hooks.chunk = [&](qint64, qint64) { ++run.chunks; };
    hooks.betweenChunks = [&] { ++run.between; };
    run.result = FirmFileConverter::convert(
        in,
        [&]() -> QIODevice* {
            // The output is opened inside the callback and not before the run, which shows whether
            // the converter asked for it at all. If it never did, the image stays empty.
            run.opened = out.open(QIODevice::WriteOnly);
            return &out;
        },
        hooks, &run.why, chunkBytes);
    run.image = out.data();
    return run;
}

} // namespace

TEST(FirmFileConverter, ImagesOverChunkEdgesComeOutWholeFromEveryStartOffset)
{
    struct Case {
        int imageBytes;
        int lineLength;
        int chunksAtLeast;
    };
    // The sizes also vary the Base64 padding: 3000 and 600000 bytes need none, 2 and 200000 end in
    // one "=", 1 and 400000 in two. 200000 bytes become 266668 characters.
    const Case cases[] = {
        {3000, 0, 1}, // both tags in the first chunk
        {200000, 0, 2}, // one chunk edge
        {400000, 76, 3}, // two, the text in lines
        {600000, 0, 4}, // three
        {1, 0, 1},
        {2, 0, 1},
    };
    for (const Case& c : cases) {
        const QByteArray image = imageOf(c.imageBytes);
        // The text starts 0 to 3 characters off a multiple of four.
        for (int offset = 0; offset < 4; ++offset) {
            SCOPED_TRACE(std::to_string(c.imageBytes) + " offset " + std::to_string(offset));
            Reply reply;
            // The blanks stand between the result and the data tag. They leave the text unchanged
            // but move the chunk edges through its groups of four, so a group may have to be
            // joined from two chunks.
            reply.head += QByteArray(offset, ' ');
            reply.base64 = base64Of(image, c.lineLength);
            const Conversion run = convert(reply.bytes());
            EXPECT_EQ(run.result, 0) << run.why.toStdString();
            // Compared as a truth value, so a failure prints the two sizes and not the whole
            // images.
            EXPECT_TRUE(run.image == image)
                << run.image.size() << " bytes, wanted " << image.size();
            // One heartbeat a chunk, a cache drop between two.
            const int chunks = int((reply.bytes().size() + FirmFileConverter::ChunkBytes - 1)
                / FirmFileConverter::ChunkBytes);
            // Guards the table itself: with a larger ChunkBytes the rows could pass without
            // crossing the edges they are there for.
            EXPECT_GE(chunks, c.chunksAtLeast);
            EXPECT_EQ(run.chunks, chunks);
            EXPECT_EQ(run.between, chunks - 1);
        }
    }
}

TEST(FirmFileConverter, AClosingTagSplitAtEveryPlaceOfAChunkEdgeEndsTheImageBeforeIt)
{
    const int chunk = 4096;
    // 5000 bytes give 6668 characters of text, more than one chunk of 4096, so the text itself
    // always crosses an edge.
    const QByteArray image = imageOf(5000);
    Reply reply;
    reply.base64 = base64Of(image);
    const int tagAt = (reply.head + "<firmware_data>" + reply.base64).size();
    for (int cut = 0; cut <= 16; ++cut) {
        SCOPED_TRACE(cut);
        // Padding before the tag puts the chunk edge `cut` characters into it.
        Reply shifted = reply;
        const int pad = (2 * chunk - (tagAt % chunk) + cut) % chunk;
        shifted.head += QByteArray(pad, ' ');
        const Conversion run = convert(shifted.bytes(), chunk);
        EXPECT_EQ(run.result, 0) << run.why.toStdString();
        EXPECT_TRUE(run.image == image);
    }
}

TEST(FirmFileConverter, RepliesWithoutAnImageFailAndNeverOpenIt)
{
    const QByteArray text = base64Of(imageOf(100));
    struct Case {
        const char* name;
        QByteArray reply;
        const char* why;
    };
    // A whole chunk of blanks pushes whatever follows it into the second chunk.
    const QByteArray far(int(FirmFileConverter::ChunkBytes), ' ');
    // The result is judged before the data tag is looked for, and both must be in the first chunk.
    // Moving the result out of it gives the download message; moving only the data gives the one
    // about missing data.
    const Case cases[] = {
        {"server error", "<result>-20</result><firmware_data>" + text + "</firmware_data>",
            "サーバエラー -20"},
        {"no result", "<firmware_data>" + text + "</firmware_data>",
            "ファームダウンロード失敗 -1 -1"},
        {"result unclosed", "<result>0<firmware_data>" + text + "</firmware_data>",
            "ファームダウンロード失敗"},
        {"result beyond the first chunk", far + "<result>0</result><firmware_data>" + text,
            "ファームダウンロード失敗"},
        {"no data", "<result>0</result><other>" + text + "</other>", "BASE64データがない"},
        {"data beyond the first chunk", "<result>0</result>" + far + "<firmware_data>" + text,
            "BASE64データがない"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion run = convert(c.reply);
        EXPECT_EQ(run.result, -1);
        // Opening for writing empties a file, so a refused reply must be recognised before the
        // output is asked for.
        EXPECT_FALSE(run.opened);
        // Only the beginning is compared, as a message may go on with details.
        EXPECT_TRUE(run.why.startsWith(QString::fromUtf8(c.why))) << run.why.toStdString();
    }
}

TEST(FirmFileConverter, AResultThatIsNoNumberReadsAsZero)
{
    const QByteArray image = imageOf(10);
    // "ok" counts as 0, which means success, so the conversion goes on to the image.
    const Conversion run
        = convert("<result>ok</result><firmware_data>" + base64Of(image) + "</firmware_data>");
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.image == image);
}

TEST(FirmFileConverter, AReplyThatEndsInsideTheTextFailsAfterItsLastChunk)
{
    const QByteArray image = imageOf(700000);
    Reply reply;
    reply.base64 = base64Of(image);
    // The closing tag breaks off after 13 of its 16 characters, so the end of the text is never
    // confirmed.
    reply.tail = "</firmware_da";
    const Conversion run = convert(reply.bytes());
    EXPECT_EQ(run.result, -1);
    // The missing end shows only once all chunks are read. By then the output is open and may hold
    // part of an image, so -1 means its content must not be used.
    EXPECT_TRUE(run.opened);
    EXPECT_EQ(run.chunks,
        int((reply.bytes().size() + FirmFileConverter::ChunkBytes - 1)
            / FirmFileConverter::ChunkBytes));
}

TEST(FirmFileConverter, TheStreamDecodesPiecesCutAnywhere)
{
    const QByteArray image = imageOf(1000);
    const QByteArray text = image.toBase64();
    // 1000 bytes make 1336 characters. Pieces of 1, 2, 3, 5 and 7 cut the groups of four at
    // changing places, while 64 keeps them whole and leaves a shorter last piece of 56.
    for (int piece : {1, 2, 3, 5, 7, 64}) {
        SCOPED_TRACE(piece);
        FirmFileConverter::Base64Stream stream;
        QByteArray out;
        for (int i = 0; i < text.size(); i += piece)
            stream.feed(text.constData() + i, qMin(piece, text.size() - i), &out);
        // 1000 is one more than a multiple of three, so the text ends in "==" and its last group
        // yields a single byte.
        stream.finish(&out);
        EXPECT_TRUE(out == image);
    }
}

TEST(FirmFileConverter, AnImagePassesOnlyWithItsSizeAndDigest)
{
    const QByteArray image = imageOf(600000);
    const QString md5
        = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex());
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 size;
        QString hash;
        bool passes;
    };
    // Each refused row departs from the announced image in one point only. The changed digest gets
    // "1" for a leading "0" and "0" for anything else, so it differs whatever the real digest is.
    const Case cases[] = {
        {"as announced", image, image.size(), md5, true},
        {"digest in capitals", image, image.size(), md5.toUpper(), true},
        {"digest with blanks", image, image.size(), QStringLiteral(" %1\n").arg(md5), true},
        {"one byte short", image.left(image.size() - 1), image.size(), md5, false},
        {"another digest", image, image.size(),
            QString(md5).replace(0, 1, md5.at(0) == QLatin1Char('0') ? "1" : "0"), false},
        {"no digest", image, image.size(), QString(), false},
        {"no size", image, 0, md5, false},
        {"negative size", image, -1, md5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        int chunks = 0;
        EXPECT_EQ(FirmFileConverter::verify(buffer, c.size, c.hash, [&] { ++chunks; }), c.passes);
        // A refused image may be turned down before it is read, so the heartbeats are counted only
        // for those that pass.
        if (c.passes)
            EXPECT_GE(chunks, 3) << "one heartbeat a chunk";
    }
}
