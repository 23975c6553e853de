// The administrator pages' rules: the menus' items and touches, the master
// card page's reads, the detail pages' special items, the magnetic layout's
// cells and checks.
#include "AdminDetailRules.h"
#include "AdminMenus.h"
#include "Form5Kanri1Master.h"
#include "Form5Kanri2Jiki.h"
#include "Form5Kanri3Other.h"
#include "MagLayoutRules.h"
#include "MasterCardRules.h"
#include "XSystem.h"

#include <gtest/gtest.h>

namespace
{

// The tables hold Japanese text as UTF-8; fromLatin1(), which serves for the ids, would garble it.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Makes one string of a menu, so order, ids, titles and places are compared at once. The first
// arg() fills %1 and %2, and the next two take the lowest marker left, x then y, as in "08 ポート番号
// 40,275".
QString laidOut(const QList<AdminMenus::MenuItem>& items)
{
    QStringList out;
    for (const AdminMenus::MenuItem& m : items)
        out << QStringLiteral("%1 %2 %3,%4").arg(m.id, m.title).arg(m.x).arg(m.y);
    return out.join(QLatin1Char('|'));
}

} // namespace

// Items stand 41 apart from y 70: 70, 111, 152 and on. The place follows the position in the list,
// not the id: 07 is fifth in Basic, at 234, but second in Velto, at 111.
TEST(AdminMenus, ItemsStandInOneColumnByMenuAndMode)
{
    const struct {
        const char* name;
        QList<AdminMenus::MenuItem> items;
        const char* expected;
    } cases[] = {
        {"contactless cards", AdminMenus::masterItems(),
            "00 マスターカードの登録 40,70|01 データ入力カードの登録 40,111|02 非接触カードの登録 40,152"},
        {"other settings, Basic", AdminMenus::otherItems(XSystem::Basic),
            "03 管理者パスワード 40,70|04 照会画面で時刻修正許可 40,111|05 時刻修正の操作制限 40,152|"
            "06 出勤退勤日替時刻差範囲 40,193|07 出勤退勤モード 40,234|08 ポート番号 40,275"},
        {"other settings, Cloud", AdminMenus::otherItems(XSystem::Cloud),
            "03 管理者パスワード 40,70|04 照会画面で時刻修正許可 40,111|05 時刻修正の操作制限 40,152|"
            "06 出勤退勤日替時刻差範囲 40,193|07 出勤退勤モード 40,234"},
        {"other settings, Velto", AdminMenus::otherItems(XSystem::Velto),
            "03 管理者パスワード 40,70|07 出勤退勤モード 40,111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(laidOut(c.items), U(c.expected));
    }
}

// An id the menu doesn't have comes back as its own title, as "03" does from the master menu
// although the other menu has it. masked() gives one star per character, so an empty text stays
// empty.
TEST(AdminMenus, TitlesByIdAndCardAuthorities)
{
    EXPECT_EQ(AdminMenus::masterTitle(QStringLiteral("01")), U("データ入力カードの登録"));
    EXPECT_EQ(AdminMenus::masterTitle(QStringLiteral("03")), QStringLiteral("03"));
    EXPECT_EQ(AdminMenus::otherTitle(QStringLiteral("08")), U("ポート番号"));
    EXPECT_EQ(AdminMenus::otherTitle(QStringLiteral("99")), QStringLiteral("99"));
    EXPECT_EQ(AdminMenus::cardAuthOf(U("マスターカードの登録")), 2);
    EXPECT_EQ(AdminMenus::cardAuthOf(U("データ入力カードの登録")), 1);
    EXPECT_EQ(AdminMenus::cardAuthOf(U("非接触カードの登録")), 0);
    EXPECT_EQ(AdminMenus::masked(QStringLiteral("123456")), QStringLiteral("******"));
    EXPECT_EQ(AdminMenus::masked(QString()), QString());
}

// Back, Prev and Next act without being items. An item's id must belong to the menu passed in:
// "03" does nothing on the master menu, and "Bar04" nothing on Velto's, whose ids are 03 and 07. A
// bar selects; the bare id opens.
TEST(AdminMenus, ATouchAsksForItsMoveOnlyForTheMenusOwnIds)
{
    using A = AdminMenus;
    // The table below keeps pointers to these lists, so they must be named variables that outlive
    // it.
    const QList<A::MenuItem> master = A::masterItems();
    const QList<A::MenuItem> velto = A::otherItems(XSystem::Velto);
    const struct {
        const char* id;
        const QList<A::MenuItem>* items;
        A::Action action;
    } cases[] = {
        {"Back", &master, A::Back}, {"Prev", &master, A::Prev}, {"Next", &velto, A::Next},
        {"00", &master, A::CardList}, {"01", &master, A::CardList}, {"02", &master, A::Detail},
        {"Bar01", &master, A::Select}, {"Bar07", &velto, A::Select}, {"Bar04", &velto, A::Nothing},
        {"04", &velto, A::Nothing}, {"03", &master, A::Nothing}, {"07", &velto, A::Detail},
        {"00", &velto, A::Nothing}, {"Exit", &master, A::Nothing}, {"", &master, A::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(A::actionOf(QString::fromLatin1(c.id), *c.items), c.action);
    }
}

// The rows fix which fact wins. A registered card is judged by its kind before the count, so at
// nine a card of the page's own kind can still be deleted, and an employee's card is refused as
// such even at nine. The count decides for a new card: 8 still offers, 9 is full, and -1 is
// refused as unknown.
TEST(MasterCardRules, ACardReadLeadsByItsRegistrationAndTheCount)
{
    using R = MasterCardRules;
    const struct {
        const char* name;
        int authority, count;
        bool found;
        int cardAuth;
        // Null and empty differ: an empty name is still an owner, and is shown as 不明.
        const char* employee; // the owner when it is an employee's card, else null
        R::Read read;
        const char* refusal;
    } cases[] = {
        {"new card, none yet", 2, 0, false, -1, nullptr, R::Offer, ""},
        {"new card, eight", 2, 8, false, -1, nullptr, R::Offer, ""},
        {"new card, nine", 2, 9, false, -1, nullptr, R::Full, "これ以上登録できません。"},
        {"new card, count unreadable", 1, -1, false, -1, nullptr, R::Unknown, "保存できませんでした。"},
        {"own kind, master", 2, 9, true, 2, nullptr, R::OfferDelete, ""},
        {"own kind, data entry", 1, 3, true, 1, nullptr, R::OfferDelete, ""},
        {"data-entry card on the master page", 2, 1, true, 1, nullptr, R::OtherKind,
            "すでにデータ入力カードとして登録されています。"},
        {"master card on the data-entry page", 1, 1, true, 2, nullptr, R::OtherKind,
            "すでにマスターカードとして登録されています。"},
        {"an employee's card on the master page", 2, 0, false, -1, "山田太郎", R::EmployeeCard,
            "すでに山田太郎として登録されています。"},
        {"an employee's card at nine", 1, 9, false, -1, "山田太郎", R::EmployeeCard,
            "すでに山田太郎として登録されています。"},
        {"an employee without a name", 2, 0, false, -1, "", R::EmployeeCard,
            "すでに不明として登録されています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const R::Read read
            = R::readOutcome(c.authority, c.count, c.found, c.cardAuth, c.employee != nullptr);
        EXPECT_EQ(read, c.read);
        // The text names the kind the card already has, from cardAuth and not from the page's
        // authority. Outcomes that offer something give an empty text.
        EXPECT_EQ(R::refusalText(read, c.cardAuth, c.employee ? U(c.employee) : QString()),
            U(c.refusal));
    }
}

// The ids map to the same 2, 1 and 0 as their titles do in AdminMenus::cardAuthOf(). Slots count
// from 1; the ninth lies 264 to the right of the first, 33 a slot if evenly spaced.
TEST(MasterCardRules, KindsSlotsAndTexts)
{
    EXPECT_EQ(MasterCardRules::authorityOf(QStringLiteral("00")), 2);
    EXPECT_EQ(MasterCardRules::authorityOf(QStringLiteral("01")), 1);
    EXPECT_EQ(MasterCardRules::authorityOf(QStringLiteral("02")), 0);
    EXPECT_EQ(MasterCardRules::slotX(1), 288);
    EXPECT_EQ(MasterCardRules::slotX(9), 552);
    EXPECT_EQ(MasterCardRules::deleteAllText(1), U("すべてのデータ入力カードを削除します"));
    EXPECT_EQ(MasterCardRules::deleteAllText(2), U("すべてのマスターカードを削除します"));
    EXPECT_EQ(MasterCardRules::countText(0), U("0枚のカードが登録されています。"));
}

TEST(AdminDetailRules, SpecialItemsAndTheDayChangeRange)
{
    // Both arguments count: "08" restarts the web server with 51 but not with 47.
    EXPECT_TRUE(AdminDetailRules::restartsWebServer(51, QStringLiteral("08")));
    EXPECT_FALSE(AdminDetailRules::restartsWebServer(51, QStringLiteral("05")));
    EXPECT_FALSE(AdminDetailRules::restartsWebServer(47, QStringLiteral("08")));
    EXPECT_TRUE(AdminDetailRules::isDayChangeRange(51, QStringLiteral("06")));
    EXPECT_FALSE(AdminDetailRules::isDayChangeRange(51, QStringLiteral("05")));
    // The range must be at least the distance between shukkin and taikin, in either order: 300 and
    // 360 are 60 apart, so 60 fits and 59 does not. Equal values fit even a range of 0.
    const struct {
        int range, shukkin, taikin;
        bool fits;
    } cases[] = {{360, 300, 300, true}, {0, 300, 300, true}, {59, 300, 360, false},
        {60, 300, 360, true}, {60, 360, 300, true}, {59, 360, 300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + " " + std::to_string(c.shukkin) + " " + std::to_string(c.taikin));
        EXPECT_EQ(AdminDetailRules::rangeFits(c.range, c.shukkin, c.taikin), c.fits);
    }
    // A key type already given is kept, even for the password title; the default fills in when it
    // is empty.
    EXPECT_EQ(AdminDetailRules::keyTypeFor(U("管理者パスワード"), QString()), U("パスワード"));
    EXPECT_EQ(AdminDetailRules::keyTypeFor(U("管理者パスワード"), U("パスワード****")), U("パスワード****"));
    EXPECT_EQ(AdminDetailRules::keyTypeFor(U("ポート番号"), U("ポート番号")), U("ポート番号"));
}

// A key is a two-digit row, an underscore and a one-digit pattern. In these rows x is 315 plus 135
// per pattern and y is 119 plus 45 per row, so 01_2 lies at 585, 164. Rows 2 and 3 share a key
// type, and their names end in 1 or 2 followed by the pattern: 22 is row 3, pattern 2.
TEST(MagLayoutRules, CellsNamesAndPlaces)
{
    using M = MagLayoutRules;
    const struct {
        int row, pattern;
        const char* key;
        const char* name;
        const char* keyType;
        int x, y, keypadX;
    } cases[] = {
        {0, 0, "00_0", "ID番号読取位置0(%2)", "磁気カード1", 315, 119, 493},
        {0, 1, "00_1", "ID番号読取位置1(%2)", "磁気カード1", 450, 119, 60},
        {1, 2, "01_2", "セキュリティ開始位置2", "磁気カード2", 585, 164, 200},
        {2, 0, "02_0", "セキュリティ番号10", "磁気カード3", 315, 209, 493},
        {3, 2, "03_2", "セキュリティ番号22", "磁気カード3", 585, 254, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(M::cellKey(c.row, c.pattern), QString::fromLatin1(c.key));
        // Starting from -1 shows that parseKey() wrote both values; starting from 0 would hide a
        // missing write for 00_0.
        int row = -1, pattern = -1;
        EXPECT_TRUE(M::parseKey(QString::fromLatin1(c.key), &row, &pattern));
        EXPECT_EQ(QList<int>({row, pattern}), QList<int>({c.row, c.pattern}));
        EXPECT_EQ(M::settingName(c.row, c.pattern), U(c.name));
        EXPECT_EQ(M::keyTypeOf(c.row), U(c.keyType));
        EXPECT_EQ(QList<int>({M::cellX(c.pattern), M::rowY(c.row), M::keypadX(c.pattern)}),
            QList<int>({c.x, c.y, c.keypadX}));
    }
    // The name for row 0 keeps a %2 marker, from which the two names of a pair are made.
    EXPECT_EQ(M::startName(M::settingName(0, 1)), U("ID番号読取位置1(開始)"));
    EXPECT_EQ(M::endName(M::settingName(0, 1)), U("ID番号読取位置1(終了)"));
    // Row 4 and pattern 3 are one past the last, and "0_0" and "00_00" have the wrong number of
    // digits.
    for (const char* key : {"04_0", "00_3", "0_0", "00_00", "Prev", ""}) {
        int row = 0, pattern = 0;
        EXPECT_FALSE(M::parseKey(QString::fromLatin1(key), &row, &pattern)) << key;
    }
}

// The values of a pair must lie 2 to 8 apart: (5, 7) and (5, 13) pass, while (5, 6) and (5, 14)
// both give Overlong. The pairs out of range are 4 and 5 apart, so the range alone refuses them.
// An unset pair gives Overlong, but a single -1 for a security start or number is accepted below
// the minimum.
TEST(MagLayoutRules, EntriesAreCheckedForLengthRangeAndWidth)
{
    using M = MagLayoutRules;
    const QString id = U("磁気カード1");
    const QString start = U("磁気カード2");
    const QString number = U("磁気カード3");
    const struct {
        const char* name;
        QString keyType;
        QList<int> values;
        // Passed in beside the values, not derived from them: this flag alone turns 12 and 20 from
        // Accepted to TooShort.
        bool longEnough;
        int min, max;
        M::Check check;
    } cases[] = {
        {"12 to 20", id, {12, 20}, true, 2, 69, M::Accepted},
        {"width 1 (5, 6)", id, {5, 6}, true, 2, 69, M::Overlong},
        {"width 9 (5, 14)", id, {5, 14}, true, 2, 69, M::Overlong},
        {"width 2 (5, 7)", id, {5, 7}, true, 2, 69, M::Accepted},
        {"width 8 (5, 13)", id, {5, 13}, true, 2, 69, M::Accepted},
        {"below the start row's minimum", id, {1, 5}, true, 2, 69, M::OutOfRange},
        {"above its maximum", id, {65, 70}, true, 2, 69, M::OutOfRange},
        {"an unset pair is 0 apart", id, {-1, -1}, true, 2, 69, M::Overlong},
        {"half a pair is too short", id, {-1, 20}, true, 2, 69, M::TooShort},
        {"too short an entry", id, {12, 20}, false, 2, 69, M::TooShort},
        {"unset security start", start, {-1}, true, 2, 66, M::Accepted},
        {"security start in range", start, {10}, true, 2, 66, M::Accepted},
        {"security start out of range", start, {67}, true, 2, 66, M::OutOfRange},
        {"unset security number", number, {-1}, true, 0, 9999, M::Accepted},
        {"security number", number, {1234}, true, 0, 9999, M::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(M::check(c.keyType, c.values, c.longEnough, c.min, c.max), c.check);
    }
}

TEST(MagLayoutRules, CellsShowTheirValuesAndTheLogNeverASecurityNumber)
{
    using M = MagLayoutRules;
    // A pair is shown with its smaller value first, whatever the order stored, and a security
    // number is padded to four digits.
    EXPECT_EQ(M::displayText(U("磁気カード1"), {20, 12}), U("12～20"));
    EXPECT_EQ(M::displayText(U("磁気カード1"), {-1, -1}), U("-1～-1"));
    EXPECT_EQ(M::displayText(U("磁気カード2"), {7}), QStringLiteral("7"));
    EXPECT_EQ(M::displayText(U("磁気カード3"), {42}), QStringLiteral("0042"));
    M::MagItem secret;
    secret.key = QStringLiteral("02_0");
    secret.name = M::settingName(2, 0);
    secret.keyType = M::keyTypeOf(2);
    secret.values = {4711};
    secret.max = 9999;
    const QString line = M::logText(secret);
    EXPECT_FALSE(line.contains(QStringLiteral("4711"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("set")));
    // The copy keeps the security number's key and name and changes its key type and values, which
    // shows that the key type decides whether logText() prints the values.
    M::MagItem position = secret;
    position.keyType = M::keyTypeOf(0);
    position.values = {12, 20};
    EXPECT_TRUE(M::logText(position).contains(QStringLiteral("12,20")));
}

// An id known to one page is passed back unchanged by another: "06" has a title on
// Form5Kanri3Other but not on Form5Kanri1Master. The ids of Form5Kanri2Jiki are rows without a
// pattern, and "3" without its leading zero is not one of them.
TEST(AdminTitles, EachPageLooksUpItsOwnItemsAndKeepsOtherIds)
{
    const struct {
        // A plain function pointer can hold GetTitle because it is a static member on all three
        // pages.
        QString (*lookup)(QString);
        const char* id;
        const char* title;
    } cases[] = {
        {&Form5Kanri1Master::GetTitle, "00", "マスターカードの登録"},
        {&Form5Kanri1Master::GetTitle, "02", "非接触カードの登録"},
        {&Form5Kanri1Master::GetTitle, "06", "06"},
        {&Form5Kanri3Other::GetTitle, "06", "出勤退勤日替時刻差範囲"},
        {&Form5Kanri3Other::GetTitle, "00", "00"},
        {&Form5Kanri2Jiki::GetTitle, "00", "ID番号読取位置"},
        {&Form5Kanri2Jiki::GetTitle, "03", "セキュリティ番号2"},
        {&Form5Kanri2Jiki::GetTitle, "04", "04"},
        {&Form5Kanri2Jiki::GetTitle, "3", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.lookup(QString::fromLatin1(c.id)), U(c.title));
    }
}
