/*
 * Checks the installed screen pictures on disk, without starting the GUI server. Two tests walk
 * the catalogue, for presence, size, key green and transparency; two walk fixed tables of sizes
 * and text places that the screens rely on. parts() turns a catalogue path into a staged file,
 * readPngSize looks at its header only, and loadPicture decodes it where pixels matter. The tests
 * share no state and can run in any order, but they need the staged installation to exist. A
 * picture whose size or colours change may need its table rows changed along with the screen that
 * uses it.
 */
#include "InstalledData.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Takes a path as the catalogue writes it, relative to the Parts folder and with forward slashes,
// so catalogue entries and table rows can be passed unchanged.
QString parts(const QString& path)
{
    return stagedApp() + QStringLiteral("/Parts/") + path;
}

TEST(ScreenImages, EveryCatalogueImageIsInstalledWithItsSize)
{
    const QVector<CatalogueImage> images = catalogueImages();
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(images.isEmpty()) << "the catalogue cannot be read";
    for (const CatalogueImage& img : images) {
        SCOPED_TRACE(img.path.toStdString());
        int w = 0, h = 0;
        // A missing file ends the test here, since there is no size to compare; a wrong size is
        // only recorded, so one run can report several of them.
        ASSERT_TRUE(readPngSize(parts(img.path), &w, &h)) << "missing or not a PNG";
        EXPECT_EQ(w, img.width);
        EXPECT_EQ(h, img.height);
    }
}

// Sizes that the screens' layouts fix: stated sizes, or the span of the touch
// areas that a picture carries.
TEST(ScreenImages, PicturesHaveTheSizesTheScreenLayoutsNeed)
{
    // The reason column holds the sum behind a size. Three buttons from 538 to 782 need 782 - 538
    // = 244, and "All" from 564 needs 782 - 564 = 218. The 480x240 box is centred on the 800x480
    // screen at ((800 - 480) / 2, (480 - 240) / 2) = (160, 120). The small-letter keypad is placed
    // at (25, 130), so its last key at (737, 311) ends at (762, 441) on the screen. Moving a touch
    // area therefore means working out the picture's size again.
    struct Case {
        const char* path;
        int width, height;
        const char* why;
    } cases[] = {
        {"右上ボタン/前項次項戻る.png", 244, 51, "Prev 538, Next 620, Back 700 to 782"},
        {"右上ボタン/前項次項終了.png", 244, 51, "the same three buttons"},
        {"右上ボタン/印刷エラー戻る.png", 244, 51, "Print 538, Error 620, Back 700"},
        {"右上ボタン/印刷終了.png", 164, 51, "Print 600, Back 682 to 764"},
        {"右上ボタン/管理終了.png", 164, 51, "Maintenance 618, Back 700"},
        {"右上ボタン/全グループ戻る.png", 218, 51, "All 564 (136 wide), Back 700"},
        {"右上ボタン/戻る.png", 84, 51, "one back button"},
        {"右上ボタン/練習.png", 84, 51, "the practice button"},
        {"ポップアップ/確認ボタン.png", 128, 43, "a message box button area"},
        {"ポップアップ/枠確認.png", 700, 250, "at (50, 120), buttons down to 343"},
        {"ポップアップ/枠メッセージ_大.png", 700, 340, "button area down to 443"},
        {"ポップアップ/通信中.png", 480, 240, "centred at (160, 120)"},
        {"メニュー/枠.png", 230, 41, "menu buttons"},
        {"メニュー/背景.png", 520, 445, "at (140, 15), around the buttons at 388 + 59"},
        {"弁当/ポップアップ.png", 650, 310, "stated"},
        {"弁当/ボタン通常.png", 119, 41, "stated"},
        {"弁当/タブ選択.png", 184, 52, "stated"},
        {"弁当/枠選択.png", 188, 44, "item areas"},
        {"弁当/枠数量.png", 36, 20, "stated"},
        {"時計/時計1/メッセージ.png", 523, 36, "stated"},
        {"時計/時計2/メッセージ青.png", 523, 36, "stated"},
        {"時計/時計3/ボタン出勤.png", 251, 93, "stated"},
        {"時計/時計3/ボタン再入反転.png", 251, 93, "stated"},
        {"時計/ボタン/ボタン通常時.png", 104, 59, "the stamp button grid"},
        {"時計/ボタン/メニュー.png", 204, 46, "menu column places"},
        {"時計/ボタン/枠ログ.png", 204, 234, "five menu places"},
        {"カレンダー/背景桃右下.png", 105, 52, "calendar days"},
        {"勤務照会/黄色.png", 64, 29, "work table cells"},
        {"勤務照会/表.png", 760, 340, "at (20, 80) up to the buttons at 420"},
        {"グループ/枠登録済.png", 189, 45, "employee grid cells"},
        {"設定系/説明付/バー通常白.png", 215, 40, "stated"},
        {"設定系/説明付/バーボタン.png", 121, 40, "stated"},
        {"設定系/説明付/バーボタン通信_ボタン小.png", 81, 40, "stated"},
        {"設定系/ネットワーク/バー選択赤WIFI.png", 122, 40, "stated"},
        {"設定系/ネットワーク/ボタン通常.png", 124, 40, "at 620, 変更 centred at 682, frame to 780"},
        {"設定系/ネットワーク/ボタン禁止.png", 124, 40, "the same, unusable"},
        {"設定系/ネットワーク/アンテナ3.png", 55, 53, "stated"},
        {"設定系/時計メニュー/ボタン汎用.png", 146, 29, "stated"},
        {"設定系/時計メニュー/枠ログ小.png", 146, 202, "stated"},
        {"設定系/チャイム/タブ選択.png", 74, 47, "stated"},
        {"設定系/チャイム/時刻選択.png", 115, 39, "stated"},
        {"設定系/システム2/帯選択.png", 139, 41, "stated"},
        {"設定系/マスター/選択.png", 28, 28, "stated"},
        {"設定系/キーパット/選択マスク3.png", 173, 114, "the print choice keys"},
        {"設定系/キーパット/テンキードット入力欄.png", 256, 332, "keys to (245, 322)"},
        {"設定系/キーパット/PING.png", 320, 332, "keys to (308, 322)"},
        {"設定系/キーパット/小文字.png", 750, 324, "keys to (737, 311) from (25, 130)"},
        {"設定系/キーパット/SSID選択.png", 750, 324, "rows and keys to (762, 441)"},
        {"設定系/システム1/背景_出勤日替時刻.png", 800, 480, "full screen"},
        {"設定系/メンテナンス/背景_無線LAN FW更新.png", 800, 480, "a title with a blank"},
        {"起動画面/背景.png", 800, 480, "full screen"},
    };
    for (const Case& c : cases) {
        // The reason is part of the trace, so a failure shows which layout the size came from.
        SCOPED_TRACE(std::string(c.path) + ": " + c.why);
        int w = 0, h = 0;
        // The table's names are UTF-8 literals, hence fromUtf8 before they become file names.
        ASSERT_TRUE(readPngSize(parts(QString::fromUtf8(c.path)), &w, &h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

// The GUI server turns opaque pure green (0xF0F0 in its 16-bit form) into the
// veil of a pop-up, and shows the screen beneath through uncovered pixels.
TEST(ScreenImages, NoPictureHoldsKeyGreenAndOnlyMarkedOnesLetTheScreenThrough)
{
    // What one worker finds out about one picture. Workers only record; the checks run afterwards
    // on the main thread, where a failure can carry the picture's path and a fatal one can end the
    // test.
    struct Count {
        bool decoded = false;
        int keyGreen = 0;
        int seeThrough = 0;
    };
    const QVector<CatalogueImage> images = catalogueImages();
    // Sized before the threads start and never resized, so each worker can write its own element
    // without a lock. Do not copy this vector while they run: QVector shares its data, and the
    // next non-const access would then detach it.
    QVector<Count> counts(images.size());
    // Hundreds of full-screen pictures: decode them on all cores.
    std::atomic<int> next{0};
    // The lambda captures by reference, so images, counts and next must outlive the threads; the
    // joins below see to that.
    auto work = [&] {
        // next++ hands out each index once, whichever thread asks. With three pictures and two
        // threads, 0, 1 and 2 are each decoded once, then the threads draw 3 and 4 and stop. A
        // slow picture holds up only the thread that took it.
        for (int i = next++; i < images.size(); i = next++) {
            const Picture pic = loadPicture(parts(images[i].path));
            Count& c = counts[i];
            // Kept apart from the counts, because a picture that could not be read also has no
            // green pixel to count and would look like a good one.
            c.decoded = !pic.isNull();
            const auto* p = reinterpret_cast<const uchar*>(pic.rgba.constData());
            for (int k = 0; k < pic.width * pic.height; ++k, p += 4) {
                // Packs the pixel as alpha, blue, green, red with the top four bits of each, the
                // layout in which key green is 0xF0F0. Opaque #00FF00 gives F, 0, F, 0 and
                // matches; so does #0AF40C, since 0x0A and 0x0C shift to 0 and 0xF4 to F. #00E000
                // gives 0xF0E0 and does not.
                const int v = (p[3] >> 4) << 12 | (p[2] >> 4) << 8 | (p[1] >> 4) << 4 | p[0] >> 4;
                c.keyGreen += v == 0xF0F0;
                // Stricter than the line above: it takes the full eight bits of alpha, so even 254
                // counts as letting the screen through.
                c.seeThrough += p[3] != 255;
            }
        }
    };
    std::vector<std::thread> threads;
    // hardware_concurrency() may return 0 when the number is unknown; max keeps at least one
    // worker, without which no picture would be decoded.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(work);
    // Every thread has to be joined before counts is read and before the vector is destroyed:
    // destroying a thread that is still joinable ends the program.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(images[i].path.toStdString());
        ASSERT_TRUE(counts[i].decoded);
        EXPECT_EQ(counts[i].keyGreen, 0);
        // The catalogue's mark lifts only the opacity rule; the key green check above holds for
        // marked pictures too.
        if (!images[i].transparent) {
            EXPECT_EQ(counts[i].seeThrough, 0);
        }
    }
}

// Where the screens write text on a picture, the picture behind it contrasts
// with the text's colour (at least 3:1, the measure for large text).
TEST(ScreenImages, TextColoursStandOutFromThePicturesBehindThem)
{
    // Text colours as red, green, blue from 0 to 255. The table below keeps pointers to these
    // arrays, so they have to stay in scope as long as it does.
    const int white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    const int title[3] = {170, 35, 95}, info[3] = {132, 27, 74}, darkRed[3] = {136, 0, 0};
    // A picture has one row for each text the screens write on it, since the ground may differ
    // from place to place. At 3:1, white text needs a ground luminance of at most 1.05 / 3 - 0.05
    // = 0.30, black text one of at least 3 * 0.05 - 0.05 = 0.10. The title bar of 枠メッセージ.png
    // carries both colours, so its brightness must lie between the two.
    struct Case {
        const char* path;
        int x, y, w, h; // the text's box on the picture
        const int* colour;
        const char* what;
    } cases[] = {
        {"設定系/説明付/背景.png", 70, 24, 300, 26, white, "list title"},
        {"設定系/一覧/背景.png", 39, 81, 180, 24, title, "top menu headings"},
        {"設定系/一覧/背景.png", 47, 438, 160, 14, black, "unsent stamps line"},
        {"設定系/説明付/バー通常白.png", 20, 9, 150, 18, black, "entry caption"},
        {"設定系/説明付/バー選択赤.png", 20, 9, 150, 18, white, "chosen entry caption"},
        {"設定系/説明付/バーボタン.png", 20, 8, 80, 20, white, "entry value"},
        {"設定系/説明付/バーボタン通信.png", 50, 8, 110, 20, white, "last exchange time"},
        {"設定系/説明付/バーボタン通信_ボタン小.png", 20, 8, 40, 20, white, "実行"},
        {"設定系/システム1/背景_出勤日替時刻.png", 553, 101, 140, 44, white, "typed value"},
        {"設定系/システム3/背景_リブート時間帯.png", 480, 435, 300, 20, black, "result line"},
        {"設定系/ネットワーク/背景_ゲートウェイ.png", 543, 107, 160, 32, white, "typed address"},
        {"設定系/ネットワーク/背景_ゲートウェイ.png", 480, 435, 300, 20, black, "ping result"},
        {"設定系/ネットワーク/背景_プロキシ設定.png", 245, 140, 300, 20, black, "proxy values"},
        {"設定系/ネットワーク/背景_無線LAN設定.png", 240, 161, 280, 20, black, "SSID"},
        {"設定系/ネットワーク/ボタン通常.png", 32, 8, 60, 20, white, "変更"},
        {"設定系/ネットワーク/ボタン禁止.png", 32, 8, 60, 20, black, "変更, unusable"},
        {"設定系/ネットワーク/バー通常白WIFI.png", 30, 8, 62, 18, black, "mode bar"},
        {"設定系/ネットワーク/バー選択赤WIFI.png", 30, 8, 62, 18, white, "chosen mode bar"},
        {"設定系/キーパット/テンキードット入力欄.png", 60, 20, 140, 44, white, "typed value"},
        {"設定系/キーパット/テンキードット入力欄3.png", 60, 66, 140, 32, white, "second date"},
        {"設定系/キーパット/テンキーボード追加.png", 20, 17, 100, 36, black, "category names"},
        {"設定系/キーパット/小文字.png", 20, 20, 500, 26, white, "entry line"},
        {"設定系/キーパット/SSID選択.png", 30, 22, 400, 24, black, "network names"},
        {"設定系/システム2/背景_カード読取OK音.png", 54, 102, 100, 16, black, "sound names"},
        {"設定系/システム2/帯選択.png", 20, 10, 100, 16, white, "chosen sound"},
        {"設定系/チャイム/背景_チャイムの時刻.png", 70, 24, 200, 26, white, "title"},
        {"設定系/チャイム/背景_チャイムの時刻.png", 40, 146, 100, 20, black, "chime times"},
        {"設定系/チャイム/タブ非選択.png", 20, 14, 34, 20, white, "day tab"},
        {"設定系/チャイム/時刻選択.png", 25, 8, 64, 20, white, "chosen time"},
        {"設定系/時計メニュー/ボタン汎用.png", 20, 5, 106, 17, white, "order button"},
        {"設定系/マスター/背景_マスターカードの登録.png", 250, 195, 300, 16, title, "card count"},
        {"設定系/マスター/背景_マスターカードの登録.png", 300, 248, 200, 16, black, "prompt"},
        {"設定系/マスター/背景_マスターカードの登録.png", 294, 136, 16, 16, black, "card place"},
        {"設定系/マスター/選択.png", 8, 3, 12, 16, white, "newest card"},
        {"設定系/自己診断テスト/背景_電話ジャック.png", 560, 110, 120, 24, white, "mode text"},
        {"設定系/自己診断テスト/背景_プリンタ.png", 480, 120, 250, 18, black, "printer line"},
        {"設定系/メンテナンス/背景_システム情報.png", 100, 100, 250, 24, black, "system rows"},
        {"設定系/メンテナンス/背景_システム情報.png", 70, 24, 200, 26, white, "title"},
        {"勤務照会/背景個人.png", 70, 24, 200, 26, title, "title"},
        {"勤務照会/背景個人.png", 560, 436, 160, 22, white, "employee name"},
        {"勤務照会/背景日別.png", 530, 435, 240, 22, white, "group name"},
        {"勤務照会/表.png", 40, 8, 680, 18, white, "column headings"},
        {"勤務照会/表.png", 20, 43, 70, 18, black, "day labels"},
        {"勤務照会/表2.png", 115, 43, 54, 18, black, "cells"},
        {"勤務照会/黄色.png", 8, 4, 48, 18, black, "chosen cell"},
        {"打刻照会/背景日別.png", 80, 88, 600, 18, white, "column titles"},
        {"打刻照会/背景個人.png", 60, 122, 680, 18, black, "rows"},
        {"実績照会/背景.png", 20, 75, 300, 18, black, "heading"},
        {"実績照会/背景.png", 150, 105, 120, 18, white, "column heading"},
        {"実績照会/背景.png", 90, 138, 60, 18, title, "labels"},
        {"実績照会/背景.png", 110, 415, 300, 18, black, "message"},
        {"シフト確認/背景.png", 35, 128, 20, 16, darkRed, "day numbers"},
        {"シフト確認/背景.png", 50, 136, 60, 24, black, "shift names"},
        {"アラート/アラート個人_背景.png", 30, 90, 300, 18, white, "captions"},
        {"アラート/アラートグループ_背景.png", 140, 122, 400, 18, title, "rows"},
        {"カレンダー/背景.png", 300, 38, 200, 36, white, "month"},
        {"カレンダー/背景.png", 60, 134, 40, 28, black, "days"},
        {"カレンダー/背景赤.png", 30, 9, 45, 28, white, "days out of reach"},
        {"カレンダー/背景黄左下.png", 30, 9, 45, 28, black, "today"},
        {"カレンダー/背景桃.png", 30, 9, 45, 28, black, "days not open yet"},
        {"グループ/背景.png", 70, 24, 200, 26, white, "title"},
        {"グループ/背景.png", 40, 136, 150, 18, black, "names"},
        {"グループ/背景.png", 250, 430, 300, 20, black, "message"},
        {"グループ/枠登録済.png", 30, 10, 128, 18, white, "registered names"},
        {"弁当/背景.png", 70, 24, 150, 26, black, "title"},
        {"弁当/背景.png", 40, 136, 150, 18, black, "lunch boxes"},
        {"弁当/背景.png", 250, 430, 300, 20, black, "message"},
        {"弁当/タブ非選択.png", 40, 8, 104, 18, white, "tab title"},
        {"弁当/タブ禁止.png", 40, 8, 104, 18, white, "closed tab title"},
        {"弁当/タブ禁止.png", 40, 30, 104, 16, black, "closed chosen tab"},
        {"弁当/ボタン禁止.png", 30, 10, 60, 20, white, "unusable button"},
        {"弁当/枠選択.png", 40, 10, 108, 18, white, "chosen lunch box"},
        {"弁当/枠数量.png", 10, 3, 16, 10, white, "count badge"},
        {"弁当/ポップアップ.png", 250, 17, 150, 24, white, "title"},
        {"弁当/ポップアップ.png", 100, 100, 450, 24, black, "lines"},
        {"メニュー/背景.png", 180, 20, 160, 24, white, "menu title"},
        {"メニュー/背景.png", 60, 390, 200, 24, info, "version"},
        {"メニュー/背景.png", 300, 385, 54, 28, white, "管理"},
        {"メニュー/枠.png", 30, 8, 150, 20, title, "menu button"},
        {"メニュー/枠選択.png", 30, 8, 150, 20, white, "chosen menu button"},
        {"メニュー/枠反転.png", 30, 8, 150, 20, white, "unusable menu button"},
        {"ポップアップ/枠エラーアラート.png", 300, 3, 100, 20, white, "title"},
        {"ポップアップ/枠エラーアラート.png", 100, 60, 500, 28, black, "lines"},
        {"ポップアップ/枠メッセージ.png", 260, 3, 180, 20, white, "information title"},
        {"ポップアップ/枠メッセージ.png", 260, 5, 180, 20, black, "message title"},
        {"ポップアップ/枠アラート.png", 70, 70, 400, 25, black, "alert lines"},
        {"ポップアップ/枠カード.png", 150, 20, 150, 28, white, "prompt title"},
        {"ポップアップ/枠カード.png", 60, 93, 330, 25, black, "prompt"},
        {"ポップアップ/枠名前.png", 200, 30, 216, 50, white, "name"},
        {"時計/時計1/枠時計.png", 384, 6, 140, 18, white, "date"},
        {"時計/時計2/枠時計.png", 34, 14, 140, 18, white, "date"},
        {"時計/時計3/枠時計.png", 19, 39, 140, 18, white, "date"},
        {"時計/時計1/メッセージ.png", 100, 7, 300, 18, info, "information line"},
        {"時計/時計3/メッセージ青.png", 100, 7, 300, 18, white, "stamp report"},
        {"時計/時計1/背景.png", 155, 363, 300, 18, info, "bulletin title"},
        {"時計/時計2/背景.png", 30, 410, 500, 18, info, "bulletin lines"},
        {"時計/ボタン/枠ログ.png", 5, 28, 190, 14, info, "recent stamps"},
        {"時計/ボタン/ボタン通常時.png", 20, 10, 64, 28, white, "category"},
        {"時計/ボタン/ボタン反転時.png", 20, 10, 64, 28, white, "chosen category"},
        {"時計/ボタン/ボタン禁止.png", 20, 10, 64, 28, black, "unusable category"},
        {"カード確認/背景.png", 300, 136, 72, 18, white, "FeliCa"},
        {"カード確認/背景.png", 420, 136, 110, 18, white, "TypeA 4バイト"},
        {"カード確認/背景.png", 283, 182, 200, 18, info, "reader version"},
        {"カード確認/ボタン反転.png", 20, 3, 78, 18, white, "highlighted kind"},
        {"指静脈/指静脈の登録練習.png", 560, 106, 120, 32, white, "result"},
        {"センター接続確認/背景_センター接続確認.png", 560, 105, 120, 30, white, "line 1"},
        {"センター接続確認/背景_センター接続確認.png", 535, 340, 200, 18, black, "line 2"},
        {"通信CloudVelto/背景_全打刻送信_クラウド.png", 540, 101, 160, 44, white,
            "time sync result"},
        {"通信CloudVelto/背景_全打刻送信_クラウド.png", 535, 400, 200, 18, black, "line 4"},
        {"通信Basic/背景_USBメモリへ書込み.png", 580, 111, 90, 28, white, "progress dots"},
        {"システム更新/背景_システム更新_3.png", 560, 107, 120, 30, white, "更新不要"},
        {"メンテナンス/背景_USBへバックアップ.png", 535, 340, 200, 18, black, "result"},
        {"起動画面/背景.png", 200, 430, 400, 28, black, "start-up progress"},
    };
    for (const Case& c : cases) {
        // The path alone would not tell the rows of one picture apart, so the trace also names the
        // text.
        SCOPED_TRACE(std::string(c.path) + ": " + c.what);
        const Picture pic = loadPicture(parts(QString::fromUtf8(c.path)));
        ASSERT_FALSE(pic.isNull());
        // The box must lie inside the picture before its pixels are read. x + w may equal the
        // width, as the last column read is x + w - 1. The count badge is 36x20 and its box ends
        // at 10 + 16 = 26 and 3 + 10 = 13.
        ASSERT_LE(c.x + c.w, pic.width);
        ASSERT_LE(c.y + c.h, pic.height);
        // The median brightness of the box: borders and small marks inside it
        // do not decide.
        std::vector<double> l;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x) {
                // Only red, green and blue are used; the alpha byte p[3] plays no part in the
                // brightness.
                const uchar* p = pic.pixel(x, y);
                l.push_back(luminance(p[0], p[1], p[2]));
            }
        // nth_element puts just the middle value in its sorted place, which is all the next line
        // reads. The badge's box has 16 * 10 = 160 values, so index 80 is taken, the upper of the
        // two middle ones. Each box in the table has a positive width and height, so the list is
        // not empty.
        std::nth_element(l.begin(), l.begin() + l.size() / 2, l.end());
        const double behind = l[l.size() / 2];
        // The text colour goes through the same conversion as the pixels, so both values are on
        // one scale from 0 for black to 1 for white.
        const double text = luminance(c.colour[0], c.colour[1], c.colour[2]);
        // contrast() sorts its two values itself, so light text on dark and dark text on light
        // need no separate case.
        EXPECT_GE(contrast(behind, text), 3.0);
    }
}

} // namespace
