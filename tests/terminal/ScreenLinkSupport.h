#pragma once

// HalvernX on the real GUI server, started from the clock screen's settings
// the tests choose, and what the glass and the two programs' logs say.

#include "GlassSupport.h"
#include "HalvernXProgram.h"
#include "MasterRows.h"
#include "SettingRows.h"
#include "VellumProgram.h"

#include <QDateTime>
#include <QFile>
#include <sys/stat.h>

namespace screenlink
{

inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// The clock screen of the first design with the personal alert list first in
// its menu column (its button at (575, 20)), the backlight on.
inline void prepareClockScreen(VellumProgram& vellum)
{
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    setSettingRow(U("アラート照会"), 1);
    setSettingRow(U("時計画面メニュー0"), 8);
    setSettingRow(U("時計画面メニュー1"), 9);
    setSettingRow(U("時計画面メニュー2"), 1);
    setSettingRow(U("時計画面"), 0);
}

// The clock screen's menu button for the personal alert list, on the glass.
inline bool clockScreenOnGlass(VellumProgram& vellum)
{
    return glass::onGlass(vellum, U("時計/ボタン/アラート個人.png"), 575, 20);
}

// A stamp's confirmation on the clock screen of the first design: the
// information line (523 x 36 at 29, 188) in its blue frame; its corners, where
// no text is drawn, are compared.
inline bool confirmationOnGlass(VellumProgram& vellum)
{
    const glass::Picture blue
        = glass::load(vellum.root().path(U("/HVX/app/Parts/時計/時計1/メッセージ青.png")));
    if (blue.w < 523 || blue.h < 36)
        return false;
    return QTest::qWaitFor(
        [&] {
            const std::vector<uint16_t> f = vellum.frame();
            return glass::near565(frameAt(f, 29 + 3, 188 + 3), blue.at565(3, 3))
                && glass::near565(frameAt(f, 29 + 519, 188 + 32), blue.at565(519, 32));
        },
        10000);
}

// The socket's file: a server that listens anew puts a file of its own there.
inline qint64 socketInode(VellumProgram& vellum)
{
    struct stat st;
    if (::stat(QFile::encodeName(vellum.socketPath()).constData(), &st) != 0)
        return -1;
    return qint64(st.st_ino);
}

} // namespace screenlink
