// The system information page (page 57) on the screen test bed: its rows in
// each mode, the client key masked, the placeholders of what is missing, and
// Back at the level it came with.
#include "Form4Settei0MenuBase.h"
#include "Form6Mainte1SystemInfo.h"
#include "HeartbeatWatcher.h"
#include "MaintenanceTestSupport.h"
#include "ModeGuard.h"

#include <QFile>

namespace
{

// Each row as "name=value".
QStringList rowsOf(const SentRequest& r)
{
    // Items that lack a label or a sublabel are left out, so the list holds the information rows
    // alone, in the order the page sent them.
    QStringList rows;
    for (const SentItem& i : r.items)
        if (i.label.present && i.sublabel.present)
            rows << i.label.text + QLatin1Char('=') + i.sublabel.text;
    return rows;
}

} // namespace

// Opens the page through openIn, which sets the mode first, starts the services when the mode
// needs them and returns the second drawing, where the rows are. The guard and the rig are members
// because both must outlast that call.
class SystemInfoTest : public MaintenanceScreenTest
{
protected:
    void TearDown() override
    {
        // The base class tears down while the rig still stands, so the services outlive whatever
        // the base releases.
        MaintenanceScreenTest::TearDown();
        rig.reset();
    }
    // The page in the mode, its information drawing read back.
    SentRequest openIn(XSystem::_xmode m, MenuModes::MenuMode level = MenuModes::Maintenance)
    {
        mode.emplace(m);
        // Basic mode runs without the services. Otherwise both are set up at the first need and
        // kept, so the Velto case reuses the rig the Cloud case started.
        if (m != XSystem::Basic && !rig) {
            rig.emplace(root);
            rig->cloud();
            rig->velto();
        }
        open([level](QObject* p) { return new Form6Mainte1SystemInfo(p, level); });
        // The request that open returns is dropped: the rows come in the one after it.
        const QString info = vellum.nextRequest();
        EXPECT_FALSE(info.isEmpty());
        return parseRequest(info);
    }
    // Ended by the test after its screen is deleted, so a page lives wholly inside its mode.
    std::optional<ModeGuard> mode;
    std::optional<ServiceRig> rig;
};

TEST_F(SystemInfoTest, EachModeShowsItsRowsAndTheMaskedKey)
{
    // The files are laid before the page opens. Line ends must vanish from the rows, and the
    // network addresses, written in lower case, must come out in upper case.
    root.writeFile(QStringLiteral("/tmp/iccard.status"), "01-0102\n");
    // An empty file is enough: its presence alone makes the unit read 接続.
    root.writeFile(QStringLiteral("/tmp/FINGER_OK"), "");
    root.writeFile(QStringLiteral("/tmp/wifi.version"), "4.8.4a");
    root.writeFile(QStringLiteral("/sys/class/net/eth0/address"), "00:10:a1:00:00:01\n");
    root.writeFile(QStringLiteral("/sys/class/net/wlan0/address"), "00:10:a1:00:00:02\n");
    struct Case {
        XSystem::_xmode mode;
        const char* application;
        const char* keyRow; // empty: none
    };
    const Case cases[] = {
        {XSystem::Basic, "ハルバーンX", ""},
        {XSystem::Cloud, "ハルバーンX クラウド", "クラウドキー=******0001"},
        {XSystem::Velto, "ハルバーンX ヴェルト", "クライアントキー=******0042"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        const SentRequest r = openIn(c.mode);
        QStringList expected
            = {QStringLiteral("アプリケーション=") + QString::fromUtf8(c.application),
                QStringLiteral("バージョン=") + XSystem::applicationVersion(),
                QStringLiteral("シリアルNo.=00012345"),
                QStringLiteral("MACアドレス(有線)=00:10:A1:00:00:01"),
                QStringLiteral("MACアドレス(無線)=00:10:A1:00:00:02"),
                QStringLiteral("非接触カードリーダー=01-0102"),
                QStringLiteral("指静脈ユニット=接続"), QStringLiteral("WiFiモジュール=4.8.4a")};
        // The key row comes last, as the ninth. Basic has an empty string here and so expects just
        // the eight common rows.
        if (*c.keyRow)
            expected << QString::fromUtf8(c.keyRow);
        // The lists are compared whole, so an extra, missing or misplaced row fails as well as a
        // wrong value.
        EXPECT_EQ(rowsOf(r), expected);
        // The whole key never reaches the screen.
        EXPECT_FALSE(rowsOf(r).join('|').contains(QStringLiteral("HXTEST0001")));
        EXPECT_FALSE(rowsOf(r).join('|').contains(QStringLiteral("HXVLT00042")));
        const SentItem* row = nullptr;
        for (const SentItem& i : r.items)
            if (i.label.text == QStringLiteral("シリアルNo."))
                row = &i;
        ASSERT_TRUE(row);
        // The value stands 25 to the right of its caption and 30 below it: 100 + 25 = 125 and 230
        // + 30 = 260.
        EXPECT_EQ(QList<int>({row->label.x, row->label.y, row->sublabel.x, row->sublabel.y}),
            QList<int>({100, 230, 125, 260}));
        // The screen goes before its mode does, and the cleared pointer keeps the board from
        // holding a deleted screen.
        delete board.screen;
        board.screen = nullptr;
        mode.reset();
    }
}

TEST_F(SystemInfoTest, MissingSourcesShowTheirPlaceholders)
{
    // Removing a file that does not exist merely returns false, so the test does not depend on
    // what the root starts with.
    QFile::remove(root.path(QStringLiteral("/tmp/iccard.status")));
    QFile::remove(root.path(QStringLiteral("/tmp/FINGER_OK")));
    QFile::remove(root.path(QStringLiteral("/tmp/wifi.version")));
    QFile::remove(root.path(QStringLiteral("/sys/class/net/wlan0/address")));
    // The text holds no serial number, which must give 未設定 and not a piece of the text.
    root.writeFile(QStringLiteral("/sim/eeprom"), "nothing here\n");
    const QStringList rows = rowsOf(openIn(XSystem::Basic));
    for (const char* row : {"シリアルNo.=未設定", "MACアドレス(無線)=未検出",
             "非接触カードリーダー=未接続", "指静脈ユニット=未接続", "WiFiモジュール=初期化中..."})
        EXPECT_TRUE(rows.contains(QString::fromUtf8(row)))
            << row << " in " << rows.join('|').toStdString();
}

TEST_F(SystemInfoTest, TheProgramsRunUnderTheHeartbeatPassAndBackKeepsTheLevel)
{
    // The watcher has to exist before the page opens, since the pass is taken and given back
    // during the opening; afterwards it must no longer be held.
    HeartbeatWatcher watcher;
    openIn(XSystem::Basic, MenuModes::Maintenance);
    EXPECT_TRUE(watcher.sawPass());
    EXPECT_FALSE(heartbeatHeld());
    EXPECT_EQ(Form4Settei0MenuBase::StaticMenuMode, MenuModes::Maintenance);
    // Nothing but Back is taken.
    vellum.touch(QStringLiteral("Back"));
    // The area that leaves this page is _BG_Back. A single recorded move shows that the plain Back
    // touched before it did nothing.
    touchAndWaitForMove(QStringLiteral("_BG_Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToMenu 24 mode 2")});
}
