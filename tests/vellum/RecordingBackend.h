/*
 * Turns each drawing call into one line of text in calls, in the order received, so a test can
 * compare a whole drawing sequence with a list of strings.
 */
#pragma once

#include "DisplayBackend.h"

#include <QStringList>

// A screen that writes down what it is asked to do, one line a call:
// "clear", "image 10 20 ../Parts/a.png", "text 5 6 255,0,0,255 24 1 A".
class RecordingBackend : public DisplayBackend
{
public:
    QStringList calls;

    void prepare() override { calls << QStringLiteral("prepare"); }
    void clear() override { calls << QStringLiteral("clear"); }
    void copy() override { calls << QStringLiteral("copy"); }
    void past() override { calls << QStringLiteral("past"); }
    void flash() override { calls << QStringLiteral("flash"); }
    void fadeIn() override { calls << QStringLiteral("fadein"); }
    void fadeOut() override { calls << QStringLiteral("fadeout"); }
    void image(int x, int y, const QByteArray& path) override
    {
        // The path goes in last, so a percent sign and digit inside it cannot be taken for a
        // placeholder by a later arg.
        calls << QStringLiteral("image %1 %2 %3").arg(x).arg(y).arg(QString::fromUtf8(path));
    }
    // Colour parts are scaled by 255 and rounded, so 1.0 reads 255. The two trailing pointers are
    // not touched, so the caller's values stay as they were.
    void text(int x, int y, const float rgba[4], const QByteArray& text, int px, int mode, float*,
        float*) override
    {
        calls << QStringLiteral("text %1 %2 %3,%4,%5,%6 %7 %8 %9")
                     .arg(x)
                     .arg(y)
                     .arg(qRound(rgba[0] * 255))
                     .arg(qRound(rgba[1] * 255))
                     .arg(qRound(rgba[2] * 255))
                     .arg(qRound(rgba[3] * 255))
                     .arg(px)
                     .arg(mode)
                     .arg(QString::fromUtf8(text));
    }
    void reinitTouch() override { calls << QStringLiteral("reinit"); }
};
