/*
 * Checks the staged sound files by parsing them as WAV data. sound() turns a path below the Sound
 * folder into a staged one, readWav() loads that file and fills a WavInfo, and the tests judge the
 * result. readWav() reports failure through valid alone: the other fields may already be filled
 * when it gives up, so valid has to be looked at first. The last test feeds it altered copies of a
 * staged file to show that it refuses them.
 */
#include "InstalledData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace
{

QString sound(const QString& path)
{
    return stagedApp() + QStringLiteral("/Sound/") + path;
}

struct WavInfo {
    bool valid = false;
    int channels = 0, rate = 0, bits = 0;
    double seconds = 0;
};

// Walks the RIFF chunks: a PCM "fmt " chunk and a "data" chunk that ends
// inside the file, as any player expects.
WavInfo readWav(const QString& file)
{
    WavInfo info;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return info;
    const QByteArray d = f.readAll();
    // Neither lambda checks its offset, so the size test has to stand first in the condition
    // below, before u32(4) is evaluated.
    auto u32 = [&d](int at) { return qFromLittleEndian<quint32>(d.constData() + at); };
    auto u16 = [&d](int at) { return qFromLittleEndian<quint16>(d.constData() + at); };
    if (d.size() < 12 || !d.startsWith("RIFF") || d.mid(8, 4) != "WAVE"
        || u32(4) != quint32(d.size() - 8))
        return info;
    bool fmt = false;
    quint32 dataBytes = 0;
    bool data = false;
    for (int at = 12; at + 8 <= d.size();) {
        const QByteArray id = d.mid(at, 4);
        const quint32 len = u32(at + 4);
        // Summed in 64 bits because len comes from the file and can exceed an int. Once this
        // passes, the 16 bytes of a fmt chunk lie inside the data.
        if (at + 8 + qint64(len) > d.size())
            return info;
        if (id == "fmt " && len >= 16) {
            fmt = u16(at + 8) == 1; // PCM
            info.channels = u16(at + 10);
            info.rate = int(u32(at + 12));
            info.bits = u16(at + 22);
        } else if (id == "data") {
            data = true;
            dataBytes = len;
        }
        // An odd chunk is followed by one pad byte: a length of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + int(len) + int(len & 1);
    }
    if (!fmt || !data || info.channels < 1 || info.rate <= 0 || info.bits % 8 != 0)
        return info;
    // 16-bit mono at 8000 Hz takes 16000 bytes a second, so 8000 data bytes give 0.5.
    info.seconds = double(dataBytes) / (info.rate * info.channels * info.bits / 8);
    info.valid = dataBytes > 0 && dataBytes % (info.channels * info.bits / 8) == 0;
    return info;
}

TEST(Sounds, EveryListedSoundIsAShortPcmWav)
{
    const QVector<ListedSound> sounds = listedSounds();
    // An empty list would let the loop pass without checking a file.
    ASSERT_FALSE(sounds.isEmpty()) << "the sound list cannot be read";
    for (const ListedSound& s : sounds) {
        SCOPED_TRACE(s.path.toStdString());
        const WavInfo w = readWav(sound(s.path));
        ASSERT_TRUE(w.valid);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_GT(w.seconds, 0.05);
        EXPECT_LT(w.seconds, 2.0);
    }
}

// The sound table offers twenty sounds (n.wav for sound number n); the screens
// play a few files by name, through ../Sound/ or /HVX/app/Sound/.
TEST(Sounds, TheFilesTheTerminalPlaysAreInstalled)
{
    QStringList needed = {"1.wav", "def/0.wav", "def/guide_in.wav", "def/guide_out.wav",
        "def/guide_gai.wav", "def/guide_sai.wav", "def/keepout.wav"};
    for (int n = 0; n < 20; ++n)
        needed << QStringLiteral("%1.wav").arg(n);
    for (const QString& path : needed) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(readWav(sound(path)).valid);
    }
}

TEST(Sounds, ADamagedFileIsNotTakenForAWav)
{
    const QByteArray good = [] {
        QFile f(sound(QStringLiteral("def/0.wav")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_GT(good.size(), 44);
    // The format tag sits at bytes 20 and 21 when fmt is the first chunk: 12 bytes of RIFF header,
    // then 8 of chunk header. The cut copy keeps its old RIFF size, which no longer matches.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut short", good.left(good.size() - 10)},
        {"no RIFF tag", QByteArray("RIFX") + good.mid(4)},
        {"not PCM", good.left(20) + QByteArray("\x03\x00", 2) + good.mid(22)},
        {"empty", QByteArray()},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("damaged.wav"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_FALSE(readWav(file).valid);
    }
}

} // namespace
