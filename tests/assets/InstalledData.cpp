/*
 * Gives the asset tests their view of the data: the catalogue and sound list from the assets
 * folder, the pictures from the staged installation. Nothing here fails a test; an unreadable file
 * comes back as an empty list, false or an unfilled picture, which callers must check. luminance()
 * feeds contrast().
 */
#include "InstalledData.h"

#include "TestRoot.h"

#include <QFile>
#include <QTextStream>
#include <cmath>
#include <stb_image.h>

QString assetsDir()
{
    return QStringLiteral(HX_ASSETS_DIR);
}

QString stagedApp()
{
    return TestRoot::stageDir() + QStringLiteral("/HVX/app");
}

QVector<CatalogueImage> catalogueImages()
{
    QVector<CatalogueImage> images;
    QFile f(assetsDir() + QStringLiteral("/images/catalogue.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return images;
    QTextStream in(&f);
    // Set before the first read, because the names are Japanese and the locale's codec might not
    // be UTF-8.
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Skips the defines and the indented drawing lines.
        if (!line.startsWith(QLatin1String("image ")))
            continue;
        // image <path, may hold blanks> <w>x<h> [transparent]
        QString rest = line.mid(6).trimmed();
        CatalogueImage img;
        if (rest.endsWith(QLatin1String(" transparent"))) {
            img.transparent = true;
            rest.chop(12);
            rest = rest.trimmed();
        }
        // The last blank separates the size, so "背景_無線LAN FW更新.png 800x480" keeps the blank in its
        // path.
        const int blank = rest.lastIndexOf(QLatin1Char(' '));
        const QStringList size = rest.mid(blank + 1).split(QLatin1Char('x'));
        img.path = rest.left(blank).trimmed();
        if (size.size() == 2) {
            img.width = size[0].toInt();
            img.height = size[1].toInt();
        }
        images.append(img);
    }
    return images;
}

QVector<ListedSound> listedSounds()
{
    QVector<ListedSound> sounds;
    QFile f(assetsDir() + QStringLiteral("/sounds/sounds.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return sounds;
    QTextStream in(&f);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        sounds.append({line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)});
    }
    return sounds;
}

bool readPngSize(const QString& file, int* width, int* height)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // 24 bytes reach the end of the size: signature 8, chunk length 4, "IHDR" 4, width 4, height
    // 4.
    const QByteArray head = f.read(24);
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (head.size() < 24 || !head.startsWith(QByteArray(signature, 8)) || head.mid(12, 4) != "IHDR")
        return false;
    auto be32 = [&head](int at) {
        // Unsigned bytes, so values from 0x80 up are not sign-extended; 00 00 03 20 gives 800.
        const auto* p = reinterpret_cast<const uchar*>(head.constData()) + at;
        return int(p[0]) << 24 | int(p[1]) << 16 | int(p[2]) << 8 | int(p[3]);
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}

Picture loadPicture(const QString& file)
{
    Picture pic;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return pic;
    const QByteArray data = f.readAll();
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds.
    unsigned char* px = stbi_load_from_memory(
        reinterpret_cast<const stbi_uc*>(data.constData()), data.size(), &w, &h, &channels, 4);
    if (!px)
        return pic;
    pic.width = w;
    pic.height = h;
    // QByteArray copies the pixels, so stb's buffer can be freed next.
    pic.rgba = QByteArray(reinterpret_cast<const char*>(px), w * h * 4);
    stbi_image_free(px);
    return pic;
}

double luminance(double r, double g, double b)
{
    auto lin = [](double c) {
        c /= 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

double contrast(double l1, double l2)
{
    // White on black gives 1.05 / 0.05 = 21, in either order.
    const double hi = std::max(l1, l2), lo = std::min(l1, l2);
    return (hi + 0.05) / (lo + 0.05);
}
