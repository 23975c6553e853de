/*
 * Tests turning a PNG into a compressed file of 16-bit pixels kept beside it, and serving that
 * file on later loads. The CacheRecord tests pin the format on its own: pixel packing, record size
 * limits and decoding. The ImageCacheTest tests plant PNGs and cache files in a scratch tree, set
 * their modification times, call load, then compare both the record in the shared buffer and the
 * bytes left on disk. Expected values mostly come from CacheRecord itself, so the few tests with
 * literal bytes are what fix the layout. Writes must come before setMtime, since writing a file
 * renews its time.
 */
#include "ImageCache.h"
#include "CacheRecord.h"
#include "LogCapture.h"
#include "LzCoder.h"
#include "TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Gives an empty result when the file cannot be opened, so a missing file and an empty one look
// alike here. Comparing with a non-empty expectation fails in both cases.
Bytes readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return Bytes(b.begin(), b.end());
}

void writeBytes(const QString& path, const Bytes& bytes)
{
    // Removing the name first makes the write create a new file, rather than writing through a
    // link or into a file that another name or open descriptor still shares.
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// A picture with some structure: a gradient, a block, a transparent corner.
Bytes picture(int w, int h, uint8_t tint)
{
    // The later packing keeps only the top four bits of a channel, so two pictures meant to differ
    // need tints that differ there. Tints 1 and 99 give green nibbles 0 and 6, while 1 and 15
    // would give identical records.
    Bytes rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            // The divisor is held at 1 or more, so a picture one pixel wide does not divide by
            // zero.
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = tint;
            // The block covers the columns strictly between w/3 and w/2: for w = 20 that is
            // columns 7 to 9, and for w = 4 none. Elsewhere blue is y * 7 modulo 256, so row 37
            // gives 259 - 256 = 3.
            p[2] = (x > w / 3 && x < w / 2) ? 200 : uint8_t(y * 7);
            // Only alpha is cleared in the corner. The colour bytes stay, so the comparisons also
            // cover what is stored for fully transparent pixels.
            p[3] = (x < 2 && y < 2) ? 0 : 255;
        }
    return rgba;
}

// Takes four bytes per pixel whatever the channel count; with 3 channels the alpha byte of each
// pixel is dropped before encoding. An ASSERT in a helper like this leaves only the helper, so the
// calling test still runs on with the failure recorded.
void writePng(const QString& path, int w, int h, const Bytes& rgba, int channels = 4)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);  // installed pictures are links into the shared tree
    Bytes data;
    if (channels == 4) {
        data = rgba;
    } else {
        for (size_t i = 0; i < rgba.size(); i += 4)
            data.insert(data.end(), rgba.begin() + long(i), rgba.begin() + long(i) + channels);
    }
    ASSERT_TRUE(stbi_write_png(
        QFile::encodeName(path).constData(), w, h, channels, data.data(), w * channels));
}

// The cache file bytes that the given picture must produce.
Bytes expectedCache(int w, int h, const Bytes& rgba)
{
    // This is the encoder under test, so a match shows that the cache holds this picture, not that
    // the format is right. RedPixelPngGivesTheRedRecord checks the format against literal bytes.
    return CacheRecord::encodeFile(uint32_t(w), uint32_t(h), rgba.data());
}

void setMtime(const QString& path, time_t seconds)
{
    // Access and modification time are both set, with zero nanoseconds, so two files given the
    // same seconds compare as exactly equal.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Holds a scratch tree with an empty Parts folder and one buffer of the full image size. The
// buffer is reused by each load within a test and is not cleared in between, so check the result
// of load before looking at the record.
class ImageCacheTest : public ::testing::Test
{
protected:
    ImageCacheTest()
        : buffer(CacheRecord::kImageBufferSize)
    {
        QDir().mkpath(parts());
    }

    QString parts() const { return root.path(QStringLiteral("/HVX/app/Parts")); }

    // Loads as a request names it; the record lands in `buffer`.
    bool load(const QString& name, uint32_t* w = nullptr, uint32_t* h = nullptr)
    {
        // Starting from zero means a load that fails without setting the size reports 0 x 0
        // instead of leftover values.
        uint32_t ww = 0;
        uint32_t hh = 0;
        const bool ok = ImageCache::load(name.toUtf8(), buffer.data(), buffer.size(), &ww, &hh);
        if (w)
            *w = ww;
        if (h)
            *h = hh;
        return ok;
    }

    Bytes record(int w, int h) const
    {
        // A record is 8 bytes of header and 2 bytes per pixel, so a 20 x 10 picture takes the
        // first 408 bytes. Whatever lies behind them in the buffer is ignored.
        return Bytes(buffer.begin(), buffer.begin() + 8 + 2 * w * h);
    }

    static Bytes expectedRecord(int w, int h, const Bytes& rgba)
    {
        // recordSize gives 0 for a picture that does not fit, which would leave buildRecord no
        // room to write, so call this only with sizes that fit.
        Bytes r(CacheRecord::recordSize(uint32_t(w), uint32_t(h)));
        CacheRecord::buildRecord(uint32_t(w), uint32_t(h), rgba.data(), r.data());
        return r;
    }

    TestRoot root;
    Bytes buffer;
};

TEST(CacheRecord, PixelsPackTopNibblesAsAbgr4444)
{
    // From the top nibble down the order is alpha, blue, green, red. The row 0x12, 0x34, 0x56,
    // 0x78 gives 7, 5, 3, 1, hence 0x7531. The last row shows that low nibbles are cut off, not
    // rounded: 0x1F becomes 1, not 2.
    const struct {
        uint8_t r, g, b, a;
        uint16_t expected;
    } cases[] = {
        {255, 0, 0, 255, 0xF00F},
        {0, 255, 0, 255, 0xF0F0},
        {0, 0, 255, 255, 0xFF00},
        {0, 0, 0, 0, 0x0000},
        {255, 255, 255, 255, 0xFFFF},
        {0x12, 0x34, 0x56, 0x78, 0x7531},
        {0x1F, 0x2F, 0x3F, 0x4F, 0x4321},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(CacheRecord::pixel4444(c.r, c.g, c.b, c.a), c.expected);
    }
}

TEST(CacheRecord, RedPixelRecord)
{
    const Bytes red = {255, 0, 0, 255};
    Bytes record(CacheRecord::recordSize(1, 1));
    CacheRecord::buildRecord(1, 1, red.data(), record.data());
    // Width and height are 32-bit little-endian, followed by the pixel 0xF00F, also low byte
    // first, as 0x0F 0xF0.
    EXPECT_EQ(record, (Bytes{0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0F, 0xF0}));
}

TEST(CacheRecord, RecordMustFitTheBuffer)
{
    // The size is 8 + 2 * w * h, or 0 when the picture is refused. 96003 x 4 needs 768032 bytes
    // and is accepted, while 96004 x 4 needs 768040 and is not. The last two rows guard the
    // multiplication: 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would then pass for a
    // tiny picture.
    const struct {
        uint32_t w, h;
        size_t expected;
    } cases[] = {
        {1, 1, 10},
        {800, 480, 768008},
        {96003, 4, 768032},
        {96004, 4, 0},
        {801, 480, 0},
        {0, 10, 0},
        {10, 0, 0},
        {0xFFFFFFFF, 0xFFFFFFFF, 0},
        {65536, 65536, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(CacheRecord::recordSize(c.w, c.h), c.expected);
    }
}

TEST(CacheRecord, DecodeAcceptsOnlyAWholeRecord)
{
    const Bytes rgba = picture(7, 5, 10);
    const Bytes good = expectedCache(7, 5, rgba);
    // Compresses any bytes without checking them, which allows streams that unpack cleanly but
    // hold a bad record. The output starts at the worst-case size and is cut to the length the
    // compressor returns.
    auto stream = [](const Bytes& record) {
        Bytes out(LZ_CompressBound(unsigned(record.size())));
        out.resize(LZ_Compress(record.data(), out.data(), unsigned(record.size())));
        return out;
    };
    Bytes record(CacheRecord::recordSize(7, 5));
    CacheRecord::buildRecord(7, 5, rgba.data(), record.data());
    // The 7 x 5 record is 8 + 70 = 78 bytes. These two variants unpack to 77 and 79, so the
    // decoder has to demand the exact size its header implies.
    Bytes shortRecord(record.begin(), record.end() - 1);
    Bytes longRecord = record;
    longRecord.push_back(0);
    Bytes zeroWidth = record;
    zeroWidth[0] = 0;
    Bytes huge = record;
    huge[0] = 0xFF;
    huge[1] = 0xFF;

    // The rows fall into two groups: streams that are themselves broken, and sound streams whose
    // record is unacceptable. The damaged one has marker 0x00 and one literal, then asks to copy 4
    // bytes from 9 back, where only one byte exists so far.
    const struct {
        const char* name;
        Bytes file;
        bool ok;
    } cases[] = {
        {"the cache file", good, true},
        {"cut short", Bytes(good.begin(), good.begin() + long(good.size() / 2)), false},
        {"only the marker", Bytes(good.begin(), good.begin() + 1), false},
        {"empty", {}, false},
        {"one pixel byte missing", stream(shortRecord), false},
        {"one byte too many", stream(longRecord), false},
        {"zero width", stream(zeroWidth), false},
        {"header beyond the buffer", stream(huge), false},
        {"stream damaged", Bytes{0x00, 0x41, 0x00, 0x04, 0x09}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer(CacheRecord::kImageBufferSize);
        uint32_t w = 0;
        uint32_t h = 0;
        EXPECT_EQ(CacheRecord::decodeFile(
                      c.file.data(), c.file.size(), buffer.data(), buffer.size(), &w, &h),
            c.ok);
        if (c.ok) {
            EXPECT_EQ(w, 7u);
            EXPECT_EQ(h, 5u);
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + long(record.size())), record);
        }
    }
}

TEST_F(ImageCacheTest, FirstDrawWritesTheCacheBesideThePng)
{
    // The rows cover the smallest picture, one with alpha, one stored with three channels, and a
    // full 800 x 480 screen.
    const struct {
        const char* name;
        int w, h, channels;
    } cases[] = {
        {"red pixel", 1, 1, 4},
        {"button with alpha", 120, 40, 4},
        {"panel without alpha", 64, 30, 3},
        {"full screen", 800, 480, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // picture(1, 1, ...) would be a single fully transparent pixel, so this case uses an
        // opaque red one instead.
        Bytes rgba = c.w == 1 ? Bytes{255, 0, 0, 255} : picture(c.w, c.h, 40);
        if (c.channels == 3) {
            for (size_t i = 3; i < rgba.size(); i += 4)
                rgba[i] = 255; // what a PNG without alpha decodes to
        }
        const QString png = parts() + "/" + c.name + ".png";
        writePng(png, c.w, c.h, rgba, c.channels);

        uint32_t w = 0;
        uint32_t h = 0;
        ASSERT_TRUE(load(QStringLiteral("../Parts/") + c.name + ".png", &w, &h));
        EXPECT_EQ(w, uint32_t(c.w));
        EXPECT_EQ(h, uint32_t(c.h));
        EXPECT_EQ(record(c.w, c.h), expectedRecord(c.w, c.h, rgba));
        EXPECT_EQ(readBytes(png + ".4444"), expectedCache(c.w, c.h, rgba));
        // A leftover temporary file would mean that the finished cache was copied instead of moved
        // to its name.
        EXPECT_FALSE(QFile::exists(png + ".4444.tmp"));
    }
}

TEST_F(ImageCacheTest, RedPixelPngGivesTheRedRecord)
{
    writePng(parts() + "/red.png", 1, 1, {255, 0, 0, 255});
    ASSERT_TRUE(load("../Parts/red.png"));
    EXPECT_EQ(record(1, 1), (Bytes{0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0F, 0xF0}));
    // The first byte, 0x02, is the marker, a value the record does not contain. Four literals give
    // the width; then marker, length 4, offset 4 repeats them as the height; the two pixel bytes
    // follow as literals. That unpacks to the 10-byte record above.
    EXPECT_EQ(readBytes(parts() + "/red.png.4444"),
        (Bytes{0x02, 0x01, 0x00, 0x00, 0x00, 0x02, 0x04, 0x04, 0x0F, 0xF0}));
}

TEST_F(ImageCacheTest, LaterDrawsReadTheCacheNotThePng)
{
    // The cache is made once: afterwards a cache holding another picture is
    // what is drawn, as long as the PNG is not newer.
    const Bytes a = picture(20, 10, 1);
    const Bytes b = picture(20, 10, 99);
    const QString png = parts() + "/icon.png";
    writePng(png, 20, 10, a);
    setMtime(png, 1000000000);
    ASSERT_TRUE(load("../Parts/icon.png"));
    writeBytes(png + ".4444", expectedCache(20, 10, b));
    // Equal times are enough for the cache to be used, since only a strictly newer PNG replaces
    // it.
    setMtime(png + ".4444", 1000000000);

    // The PNG still holds picture a, so seeing b proves that the pixels came from the cache file.
    ASSERT_TRUE(load("../Parts/icon.png"));
    EXPECT_EQ(record(20, 10), expectedRecord(20, 10, b));
    EXPECT_EQ(readBytes(png + ".4444"), expectedCache(20, 10, b));
}

TEST_F(ImageCacheTest, CacheWithoutItsPngStillDraws)
{
    const Bytes a = picture(9, 9, 5);
    // No PNG is written here at all, so the load has no date to compare with and must accept the
    // cache by itself.
    writeBytes(parts() + "/only-cache.png.4444", expectedCache(9, 9, a));
    ASSERT_TRUE(load("../Parts/only-cache.png"));
    EXPECT_EQ(record(9, 9), expectedRecord(9, 9, a));
}

TEST_F(ImageCacheTest, PngNewerThanItsCacheRebuildsIt)
{
    // The equal-time row fixes the boundary: a comparison with "newer or equal" would rebuild
    // there and show the fresh picture.
    const struct {
        const char* name;
        time_t pngTime, cacheTime;
        bool rebuilt;
    } cases[] = {
        {"png newer", 2000000000, 1000000000, true},
        {"png older", 1000000000, 2000000000, false},
        {"same time", 1500000000, 1500000000, false},
    };
    const Bytes fresh = picture(16, 8, 200);
    const Bytes stale = picture(16, 8, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString png = parts() + "/" + c.name + ".png";
        writePng(png, 16, 8, fresh);
        writeBytes(png + ".4444", expectedCache(16, 8, stale));
        // Set after both files are written, because each write stamps the file with the current
        // time.
        setMtime(png, c.pngTime);
        setMtime(png + ".4444", c.cacheTime);

        ASSERT_TRUE(load(QStringLiteral("../Parts/") + c.name + ".png"));
        const Bytes& shown = c.rebuilt ? fresh : stale;
        EXPECT_EQ(record(16, 8), expectedRecord(16, 8, shown));
        EXPECT_EQ(readBytes(png + ".4444"), expectedCache(16, 8, shown));
    }
}

TEST_F(ImageCacheTest, RebuiltCacheDoesNotLookStaleWhenThePngIsDatedAhead)
{
    // A PNG dated after the clock must not be rebuilt at every draw: once
    // made, the cache (here swapped for another picture, its time kept) is
    // what later draws show.
    const QString png = parts() + "/future.png";
    writePng(png, 4, 4, picture(4, 4, 8));
    // A year ahead of the clock. A cache stamped with the present time would count as older than
    // this PNG and be rebuilt at each load.
    setMtime(png, time(nullptr) + 86400 * 365);
    ASSERT_TRUE(load("../Parts/future.png"));

    const QByteArray cache = QFile::encodeName(png + ".4444");
    struct stat made;
    ASSERT_EQ(::stat(cache.constData(), &made), 0);
    const Bytes other = picture(4, 4, 77);
    writeBytes(png + ".4444", expectedCache(4, 4, other));
    // The times go back with their nanoseconds. Rounding down to whole seconds could make the
    // cache older than the PNG and trigger the very rebuild this test rules out.
    const struct timespec times[2] = {made.st_atim, made.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, cache.constData(), times, 0), 0);

    ASSERT_TRUE(load("../Parts/future.png"));
    EXPECT_EQ(record(4, 4), expectedRecord(4, 4, other));
}

TEST_F(ImageCacheTest, DamagedCacheIsRebuiltFromThePng)
{
    const Bytes rgba = picture(30, 12, 60);
    const Bytes good = expectedCache(30, 12, rgba);
    // One byte more than the largest record can take when compressed, so the file can be rejected
    // by its size alone.
    Bytes tooLarge(LZ_CompressBound(unsigned(CacheRecord::kImageBufferSize)) + 1, 0x41);

    const struct {
        const char* name;
        Bytes cache;
    } cases[] = {
        {"truncated", Bytes(good.begin(), good.begin() + long(good.size() / 3))},
        {"empty", {}},
        {"last byte missing", Bytes(good.begin(), good.end() - 1)},
        {"garbage appended",
            [&] {
                Bytes b = good;
                b.insert(b.end(), {0x41, 0x42, 0x43});
                return b;
            }()},
        {"garbage", Bytes(300, 0x5A)},
        {"larger than any cache", tooLarge},
        {"header of a record larger than the buffer",
            [] {
                Bytes record(16);
                record[0] = 0x00;
                record[1] = 0x04; // width 1024
                record[4] = 0x00;
                // 1024 x 1024 pixels would need 2097160 bytes, far above the buffer, although the
                // stream itself unpacks to just 16.
                record[5] = 0x04; // height 1024
                Bytes out(LZ_CompressBound(16));
                out.resize(LZ_Compress(record.data(), out.data(), 16));
                return out;
            }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString png = parts() + "/" + c.name + ".png";
        writePng(png, 30, 12, rgba);
        writeBytes(png + ".4444", c.cache);
        // Dating the PNG back leaves the cache newer, so a rebuild can only come from the damage
        // and not from the dates.
        setMtime(png, 1000000000);

        LogCapture log;
        ASSERT_TRUE(load(QStringLiteral("../Parts/") + c.name + ".png"));
        EXPECT_EQ(record(30, 12), expectedRecord(30, 12, rgba));
        EXPECT_EQ(readBytes(png + ".4444"), good);
        const QStringList lines = log.stderrLines();
        // Each damaged cache is reported exactly once, even though the load then succeeds.
        EXPECT_TRUE(lines.filter("<SRV ERR>").size() == 1) << lines.join("\n").toStdString();
    }
}

TEST_F(ImageCacheTest, CacheIsReplacedWholeNeverRewrittenInPlace)
{
    // A reader that has the old file open keeps reading the old bytes whole:
    // the new cache arrives under the name in one step.
    const QString png = parts() + "/swap.png";
    const Bytes rgba = picture(40, 20, 9);
    writePng(png, 40, 20, rgba);
    const Bytes old = Bytes(300, 0x5A);
    writeBytes(png + ".4444", old);
    setMtime(png, 1000000000);
    // The descriptor stays bound to the old file itself, not to its name, so it shows whether that
    // file was altered after the name moved on.
    const int fd = ::open(QFile::encodeName(png + ".4444").constData(), O_RDONLY);
    ASSERT_GE(fd, 0);

    ASSERT_TRUE(load("../Parts/swap.png"));
    // Larger than the 300 bytes written, so a file that had grown would show up as well.
    Bytes held(400);
    const ssize_t n = ::pread(fd, held.data(), held.size(), 0);
    ::close(fd);
    // A failed read returns -1 and becomes an empty result, which then fails the comparison
    // instead of asking for a huge size.
    held.resize(size_t(std::max<ssize_t>(n, 0)));
    EXPECT_EQ(held, old);
    EXPECT_EQ(readBytes(png + ".4444"), expectedCache(40, 20, rgba));
    EXPECT_FALSE(QFile::exists(png + ".4444.tmp"));
}

TEST_F(ImageCacheTest, StaleTemporaryFileIsOverwritten)
{
    const QString png = parts() + "/leftover.png";
    const Bytes rgba = picture(10, 10, 4);
    writePng(png, 10, 10, rgba);
    // Much longer than the new cache, whose record is only 208 bytes before compression. If the
    // old content were not cut off, its tail would end up in the finished file.
    writeBytes(png + ".4444.tmp", Bytes(5000, 0x11));
    ASSERT_TRUE(load("../Parts/leftover.png"));
    EXPECT_EQ(readBytes(png + ".4444"), expectedCache(10, 10, rgba));
    EXPECT_FALSE(QFile::exists(png + ".4444.tmp"));
}

TEST_F(ImageCacheTest, CacheThatCannotBeWrittenDrawsNothingAndIsTriedAgain)
{
    // A folder in the way of the temporary file stops the write for anyone.
    const QString png = parts() + "/blocked.png";
    const Bytes rgba = picture(6, 6, 2);
    writePng(png, 6, 6, rgba);
    ASSERT_TRUE(QDir().mkpath(png + ".4444.tmp"));
    // The PNG itself is readable, yet the load fails: a picture is not drawn unless its cache
    // could be stored.
    EXPECT_FALSE(load("../Parts/blocked.png"));
    EXPECT_FALSE(QFile::exists(png + ".4444"));

    // With the obstacle gone the same name loads, so the earlier failure was not remembered.
    ASSERT_TRUE(QDir().rmdir(png + ".4444.tmp"));
    ASSERT_TRUE(load("../Parts/blocked.png"));
    EXPECT_EQ(record(6, 6), expectedRecord(6, 6, rgba));
}

TEST_F(ImageCacheTest, PngThatCannotBeDecodedPrintsItsLine)
{
    // A null QByteArray means that no file is created, as opposed to a file with unusable content.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"missing.png", QByteArray()},
        {"text.png", QByteArray("not a picture")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = parts() + "/" + c.name;
        if (!c.content.isNull())
            root.writeFile(QStringLiteral("/HVX/app/Parts/") + c.name, c.content);
        const std::string name = std::string("../Parts/") + c.name;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(load(QString::fromStdString(name)));
        // The line carries the name exactly as requested, not the path it resolves to.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed load image(" + name + ")\n");
        EXPECT_FALSE(QFile::exists(path + ".4444"));
    }
}

TEST_F(ImageCacheTest, ImageLargerThanTheBufferIsRefused)
{
    const struct {
        int w, h;
        bool drawn;
    } cases[] = {{96003, 4, true}, {96004, 4, false}, {801, 480, false}};
    // The limit is on total bytes, not on either side: a picture 96003 wide fits when it is 4
    // high, while 801 x 480 exceeds the buffer by a single column.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const QString name = QStringLiteral("wide%1x%2.png").arg(c.w).arg(c.h);
        const Bytes rgba = picture(c.w, c.h, 0);
        writePng(parts() + "/" + name, c.w, c.h, rgba);
        LogCapture log;
        EXPECT_EQ(load("../Parts/" + name), c.drawn);
        // A refused picture must not leave a cache file behind either.
        EXPECT_EQ(QFile::exists(parts() + "/" + name + ".4444"), c.drawn);
        if (!c.drawn) {
            EXPECT_EQ(log.stderrLines().filter("Image too large").size(), 1);
        }
    }
}

// A PNG that claims a size in its header and holds no pixels.
QByteArray pngHeaderOnly(uint32_t w, uint32_t h)
{
    // Bitwise CRC-32 as PNG uses it. The term 0 - (c & 1) is all ones when the low bit is set and
    // zero otherwise, so the polynomial is applied without a branch.
    auto crc32 = [](const QByteArray& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    auto be32 = [](uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    // The length counts the data alone, while the checksum covers type and data. Mixing the two up
    // would make the chunk invalid.
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type) + data;
        return be32(uint32_t(data.size())) + body + be32(crc32(body));
    };
    // Eight bits per channel with alpha, then three zero bytes. The explicit length 5 is needed
    // because the literal contains NULs, at which QByteArray would otherwise stop.
    const QByteArray ihdr = be32(w) + be32(h) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", QByteArray());
}

TEST_F(ImageCacheTest, PictureTooLargeIsRefusedBeforeItIsDecoded)
{
    // No pixels follow the header: decoding would fail with another line.
    root.writeFile("/HVX/app/Parts/huge.png", pngHeaderOnly(4000, 3000));
    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load("../Parts/huge.png"));
    // The refusal goes to the log only. The "Failed load image" line would mean that decoding had
    // been attempted.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log.stderrLines().filter("Image too large").size(), 1);
}

TEST_F(ImageCacheTest, NamesOutsideTheImageFolderAreRefused)
{
    // A decodable picture lies outside the folder; none of these names may
    // reach it, nor write a cache file beside it.
    const Bytes rgba = picture(5, 5, 1);
    writePng(root.path("/HVX/app/App/outside.png"), 5, 5, rgba);
    writePng(root.path("/HVX/app/DB/outside.png"), 5, 5, rgba);
    // This folder has to exist for "../Parts/sub/../../DB/outside.png" to lead anywhere: the
    // system looks up each step of a path, so without it the name would fail for the wrong reason.
    QDir().mkpath(parts() + "/sub");
    // The name "../Parts/escape/outside.png" has no step upwards after Parts, so only following
    // the link shows that it leaves the folder.
    ASSERT_TRUE(QFile::link(root.path("/HVX/app/App"), parts() + "/escape"));
    const QString absoluteOutside = root.path("/HVX/app/App/outside.png");

    // Besides the ways out of the folder, the list holds names that denote no picture: the parent
    // folder, the folder itself and the empty name.
    const QString names[] = {
        "outside.png",
        "./outside.png",
        "../Parts/../App/outside.png",
        "../Parts/sub/../../DB/outside.png",
        "../Parts/escape/outside.png",
        absoluteOutside,
        "/HVX/app/App/outside.png",
        "../Parts/..",
        "../Parts/",
        "",
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        testing::internal::CaptureStdout();
        EXPECT_FALSE(load(name));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Failed load image(" + name.toStdString() + ")\n");
    }
    EXPECT_FALSE(QFile::exists(root.path("/HVX/app/App/outside.png.4444")));
    EXPECT_FALSE(QFile::exists(root.path("/HVX/app/DB/outside.png.4444")));
}

TEST_F(ImageCacheTest, NamesInsideTheImageFolderAreServed)
{
    const Bytes rgba = picture(5, 5, 3);
    writePng(parts() + "/メニュー/枠.png", 5, 5, rgba);
    // Different spellings of one file, in a subfolder with non-ASCII names. Steps upwards are
    // allowed as long as the path ends up inside Parts.
    const QString names[] = {
        "../Parts/メニュー/枠.png",
        "../Parts/メニュー/../メニュー/枠.png",
        "./../Parts/メニュー/枠.png",
        "/HVX/app/Parts/メニュー/枠.png", // a terminal path, below the root here
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(load(name));
        EXPECT_EQ(record(5, 5), expectedRecord(5, 5, rgba));
    }
    EXPECT_TRUE(QFile::exists(parts() + "/メニュー/枠.png.4444"));
}

} // namespace
