#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Readers for the installed data as the terminal finds it in the staged tree,
// and for the lists in assets/ that say what should be there.

struct CatalogueImage {
    QString path; // below HVX/app/Parts
    int width = 0;
    int height = 0;
    bool transparent = false;
};

struct ListedSound {
    QString path; // below HVX/app/Sound
};

QString assetsDir(); // the source folder assets/
QString stagedApp(); // <stage>/HVX/app
QVector<CatalogueImage> catalogueImages();
QVector<ListedSound> listedSounds();

// Width and height from a PNG file's header; false when it is no PNG.
bool readPngSize(const QString& file, int* width, int* height);

// A decoded picture, 8-bit RGBA with straight alpha, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    QByteArray rgba;
    bool isNull() const { return width == 0; }
    const uchar* pixel(int x, int y) const
    {
        return reinterpret_cast<const uchar*>(rgba.constData()) + 4 * (y * width + x);
    }
};
Picture loadPicture(const QString& file);

// Relative luminance (sRGB) of a colour and the contrast ratio of two of them.
double luminance(double r, double g, double b);
double contrast(double l1, double l2);
