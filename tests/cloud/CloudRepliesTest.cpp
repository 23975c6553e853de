// What the Cloud client reads out of the service's replies: the result rule,
// records completed field by field, and the edge cases of each operation.
#include "CloudReplies.h"
#include "CloudPrinters.h"
#include "Heartbeat.h"

#include <QBuffer>
#include <QDateTime>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace
{

// A reply document as the service frames it, around the given items.
QByteArray reply(const QString& items, const QString& result = QStringLiteral("0"))
{
    // Both values go in with a single arg() call, so a percent sign followed by a digit inside the
    // items is not taken for a placeholder. The result stands before the items, which lets a
    // reader judge the reply before it meets any record.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<soap:Body><OpResponse xmlns=\"urn:x\"><OpResult><result>%1</result>%2"
                          "</OpResult></OpResponse></soap:Body></soap:Envelope>")
        .arg(result, items)
        .toUtf8();
}

// ---- The reader's verdict ------------------------------------------------------------------

TEST(SoapReaderVerdict, OnlyAWholeReplyWithResultZeroIsAccepted)
{
    // Acceptance needs both a result of 0 and a document read to its end. The failure code is the
    // result when that is a number other than 0, and -9999 otherwise, so a cut reply with result 0
    // still has a failure code that cannot pass for success. In that row the result element ends
    // at byte 173 and the cut at 200 falls inside the closing OpResponse tag.
    struct Case {
        const char* name;
        QByteArray xml;
        bool accepted;
        const char* result;
        int failure;
    } cases[] = {
        {"whole, 0", reply("<x>1</x>"), true, "0", -9999},
        {"whole, -3", reply("<x>1</x>", "-3"), false, "-3", -3},
        {"whole, 2", reply("<x>1</x>", "2"), false, "2", 2},
        {"no result", "<a><x>1</x></a>", false, "-9999", -9999},
        {"result not a number", reply("", "ok"), false, "ok", -9999},
        {"cut after the result", reply("<x>1</x>").left(200), false, "0", -9999},
        {"empty", "", false, "-9999", -9999},
        {"not XML", "HTTP error page", false, "-9999", -9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoapReader reader;
        // The empty handler shows that the verdict does not depend on a caller collecting the
        // elements.
        reader.read(c.xml, {});
        EXPECT_EQ(reader.accepted(), c.accepted);
        EXPECT_EQ(reader.result(), c.result);
        EXPECT_EQ(reader.failureCode(), c.failure);
    }
}

TEST(SoapReaderVerdict, ANegativeResultStopsTheReadingThere)
{
    // The handler gets x but neither the result nor y: a negative result ends the reading before
    // it is handed on. The text -21 is still kept for the caller, while complete() stays false
    // because the end was not reached.
    QStringList seen;
    SoapReader reader;
    reader.read(QByteArray("<a><x>1</x><result>-21</result><y>2</y></a>"),
        [&](const QString& name, const QString&) { seen << name; });
    EXPECT_EQ(seen, QStringList{"x"});
    EXPECT_EQ(reader.result(), "-21");
    EXPECT_FALSE(reader.complete());
}

TEST(SoapReaderVerdict, ElementsAreKnownByTheirLocalNameInAnyNamespace)
{
    // Prefixed and default namespace both occur, so comparing qualified names would lose p:result
    // and the reply would not be accepted. The handler also receives the result element itself
    // when it is not negative.
    QStringList seen;
    SoapReader reader;
    reader.read(QByteArray("<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:result>0</p:result>"
                           "<p:x>1</p:x><x>2</x></p:a>"),
        [&](const QString& name, const QString& text) { seen << name + "=" + text; });
    EXPECT_EQ(seen, (QStringList{"result=0", "x=1", "x=2"}));
    EXPECT_TRUE(reader.accepted());
}

TEST(SoapReaderVerdict, EveryTokenAdvancesTheHeartbeat)
{
    // The counter is global and other tests advance it too, so only the difference counts. Seven
    // elements give fourteen start and end tags besides their texts; the bound of 10 leaves room
    // below that.
    const int before = selftick.load();
    SoapReader reader;
    reader.read(reply("<x>1</x><y>2</y>"), {});
    EXPECT_GE(selftick.load() - before, 10);
}

// ---- The update check -------------------------------------------------------------------

QString entry(const QString& kind, const QString& count, const QString& time)
{
    // A null string leaves the element out altogether, whereas an empty but non-null one would
    // write an empty element. Tests for a missing field therefore pass QString().
    QString e = QStringLiteral("<DataUpdateTime>");
    if (!kind.isNull())
        e += QStringLiteral("<data_kind>%1</data_kind>").arg(kind);
    if (!count.isNull())
        e += QStringLiteral("<count>%1</count>").arg(count);
    if (!time.isNull())
        e += QStringLiteral("<update_time>%1</update_time>").arg(time);
    return e + QStringLiteral("</DataUpdateTime>");
}

qint64 local(int y, int mo, int d, int h, int mi, int s)
{
    // The expected seconds are computed in the zone of the machine running the test, so the cases
    // hold wherever it runs.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}

TEST(UpdateCheckReply, EntriesNeedKindCountAndAValidTime)
{
    const QString t = QStringLiteral("2024-04-01 09:00:00");
    // Entry 2 lacks its count, 3 has month 13, 4 has no time of day and the next has no kind; all
    // four are dropped. The value of the count does not matter, as kind 5 with 9 is kept. Kind 1
    // comes twice and both are kept in reply order, so merging is left to the caller.
    const auto r = CloudReplies::updateTimes(reply(entry("1", "0", t) + entry("2", QString(), t)
        + entry("3", "0", "2024-13-01 09:00:00") + entry("4", "0", "2024-04-01")
        + entry(QString(), "0", t) + entry("5", "9", t) + entry("1", "0", "2024-04-02 10:30:15")));
    ASSERT_TRUE(r.reader.accepted());
    QList<QPair<int, qint64>> got;
    for (const auto& e : r.records)
        got << qMakePair(e.kind, qint64(e.updateTime));
    EXPECT_EQ(got,
        (QList<QPair<int, qint64>>{{1, local(2024, 4, 1, 9, 0, 0)}, {5, local(2024, 4, 1, 9, 0, 0)},
            {1, local(2024, 4, 2, 10, 30, 15)}}));
}

TEST(UpdateCheckReply, TimesAreReadAsLocalDateAndTime)
{
    // -1 stands for a text that is no valid time. Single digits are accepted, but 30 February,
    // hour 24 and a T between date and time are not.
    struct Case {
        const char* text;
        qint64 expected;
    } cases[] = {
        {"2024-04-01 09:00:00", local(2024, 4, 1, 9, 0, 0)},
        {"2024-4-1 9:5:7", local(2024, 4, 1, 9, 5, 7)},
        {"2024-02-30 00:00:00", -1},
        {"2024-04-01 24:00:00", -1},
        {"2024-04-01T09:00:00", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CloudReplies::parseUpdateTime(QString::fromLatin1(c.text)), c.expected);
    }
}

// ---- Employees, groups and panel buttons ------------------------------------------------------

TEST(EmployeeReply, EmployeesWithoutCardsGetClearAndIncompleteOnesAreSkipped)
{
    // Each employee is written with just the fields given, so that a case can leave one out.
    const auto user = [](const QString& fields) {
        return QStringLiteral("<HalvernUser>%1</HalvernUser>").arg(fields);
    };
    // The second argument is copied into the last column of each record. A card of 0 and an empty
    // card both become CLEAR, a group of -1 is a valid group, and the letters of a card keep their
    // case.
    const auto r = CloudReplies::users(
        reply(user("<id_code>1</id_code><name>A</name><group_code>2</group_code><idm>0a1b</idm>")
            + user("<id_code>2</id_code><name>B</name><group_code>-1</group_code><idm>0</idm>")
            + user("<id_code>3</id_code><name>C</name><idm>FFFF</idm>")
            + user("<id_code>4</id_code><name>D</name><group_code>1</group_code><idm></idm>")
            + user("<id_code>5</id_code><name></name><group_code>1</group_code><idm>AA</idm>")
            + user("<id_code>6</id_code><name>F</name><group_code>1</group_code><idm>BB</idm>")),
        QStringLiteral("20240401083000"));
    ASSERT_TRUE(r.reader.accepted());
    // Employee 3 has no group and 5 no name: neither is stored, and neither
    // lends its card to the next employee.
    EXPECT_EQ(r.records,
        (QList<QStringList>{{"1", "A", "2", "0a1b", "20240401083000"},
            {"2", "B", "-1", "CLEAR", "20240401083000"}, {"4", "D", "1", "CLEAR", "20240401083000"},
            {"6", "F", "1", "BB", "20240401083000"}}));
}

TEST(GroupReply, GroupsNeedACodeAndAName)
{
    // Group 2 has no name and the next has no code. If fields outlived their element, the two
    // would join into "2 C"; the expected list shows that they do not.
    const auto r = CloudReplies::groups(
        reply("<GroupMaster><group_code>1</group_code><name>A</name></GroupMaster>"
              "<GroupMaster><group_code>2</group_code></GroupMaster>"
              "<GroupMaster><name>C</name></GroupMaster>"
              "<GroupMaster><group_code>4</group_code><name>D</name></GroupMaster>"));
    QStringList got;
    for (const auto& g : r.records)
        got << QStringLiteral("%1 %2").arg(g.groupCode).arg(g.name);
    EXPECT_EQ(got, (QStringList{"1 A", "4 D"}));
}

TEST(PanelReply, ButtonsNeedACaptionAndOnlyTrueNeedsAMasterCard)
{
    // Without the caption flag the touch_caption element is missing entirely, which is what drops
    // the third button.
    const auto button = [](const QString& need, bool caption) {
        return QStringLiteral(
            "<HalvernPanel><button_code>0101</button_code><kubun>1</kubun>"
            "<name>N</name><need_mastercard>%1</need_mastercard>%2</HalvernPanel>")
            .arg(need, caption ? QStringLiteral("<touch_caption>C</touch_caption>") : QString());
    };
    const auto r = CloudReplies::panels(reply(button("true", true) + button("TRUE", true)
        + button("true", false) + button("false", true)));
    // Four buttons go in and three values come out. The second is 0 because the comparison is
    // case-sensitive: TRUE is not true.
    QList<int> needs;
    for (const auto& b : r.records)
        needs << b.needMastercard;
    EXPECT_EQ(needs, (QList<int>{1, 0, 0}));
}

// ---- Chimes, settings and the communication cycle --------------------------------------------

QStringList downloaded(const QList<DBSetting::Downloaded>& values)
{
    // Each value becomes "target key=value" with the target as its enum number. In these tests 0
    // goes with settings and the cycle, 1 with the chime outputs and 2 with the chime slots.
    // Values are compared as text, so a leading zero counts.
    QStringList out;
    for (const auto& d : values)
        out << QStringLiteral("%1 %2=%3").arg(int(d.target)).arg(d.key, d.value.toString());
    return out;
}

TEST(ChimeReply, OutputsByNameAndSlotsByTheirParameterNames)
{
    const auto chime = [](const QString& name, const QString& value) {
        return QStringLiteral("<HalvernChime><name>%1</name><value>%2</value></HalvernChime>")
            .arg(name, value);
    };
    // An empty chime_output is stored as -1 rather than skipped. Slot sounds are padded to two
    // digits, 3 to 03, while 12 stays as it is. volume_at ends like a slot time but is no slot
    // name, so it is dropped along with the unknown name.
    const auto r = CloudReplies::chimes(reply(chime("chime_output", "")
        + chime("chime_output_seconds", "4") + chime("chime_wday0_index3_at", "540")
        + chime("chime_wday0_index3_sound", "3") + chime("chime_everyday_index1_sound", "12")
        + chime("volume_at", "1") + chime("unknown", "5")));
    EXPECT_EQ(downloaded(r.records),
        (QStringList{"1 チャイム出力=-1", "1 接点出力秒数=4", "2 chime_wday0_index3_at=540",
            "2 chime_wday0_index3_sound=03", "2 chime_everyday_index1_sound=12"}));
}

TEST(SettingReply, KeyedValuesWithTheTwoFixedRulesAndNoTerminalSetting)
{
    const auto setting = [](const QString& name, const QString& value) {
        return QStringLiteral("<HalvernSetting><name>%1</name><value>%2</value></HalvernSetting>")
            .arg(name, value);
    };
    // Two values are stored whatever the service sends: multi_select_enable 1 becomes 0 and
    // multi_select_seconds 30 becomes 5. The values -99 and x are not usable. ntp_use and
    // cycle_sec have usable values and are still left out, because the terminal's own settings
    // must not be overwritten from here.
    const auto r = CloudReplies::settings(reply(setting("", "5") + setting("tokei_hyouji", "0")
        + setting("multi_select_enable", "1") + setting("multi_select_seconds", "30")
        + setting("backlight_jikan", "-99") + setting("dakoku_hyouji", "x")
        + setting("ntp_use", "1") + setting("cycle_sec", "60") + setting("volume", "3")));
    // Neither an entry without a key nor one without a usable value lends
    // its half to the next.
    EXPECT_EQ(downloaded(r.records),
        (QStringList{"0 tokei_hyouji=0", "0 multi_select_enable=0", "0 multi_select_seconds=5",
            "0 volume=3"}));
}

TEST(CommCycleReply, OnlyValuesOfZeroOrMoreAreStored)
{
    // Zero is a valid value and is kept, while -1 and x are dropped one by one without spoiling
    // the rest. A name outside the cycle's own set is ignored even with a good value.
    const auto r
        = CloudReplies::commCycle(reply("<start_sec>15</start_sec><cycle_sec>-1</cycle_sec>"
                                        "<unserviced_start>0</unserviced_start>"
                                        "<unserviced_end>x</unserviced_end><other>1</other>"));
    EXPECT_EQ(downloaded(r.records), (QStringList{"0 start_sec=15", "0 unserviced_start=0"}));
}

// ---- Inquiry, bulletin and alerts --------------------------------------------------------------

TEST(BulletinReply, FourTextsPaddedOrCut)
{
    // The first string is the title and the next three are the lines. Missing ones come out empty,
    // and the fifth string, 4, is dropped.
    struct Case {
        const char* name;
        QString strings;
        QStringList expected;
    } cases[] = {
        {"two", "<string>T</string><string>1</string>", {"T", "1", "", ""}},
        {"five",
            "<string>T</string><string>1</string><string>2</string><string>3</string><string>4</"
            "string>",
            {"T", "1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = CloudReplies::bulletin(reply("<bulletin>" + c.strings + "</bulletin>"));
        EXPECT_EQ((QStringList{r.records.title, r.records.line1, r.records.line2, r.records.line3}),
            c.expected);
    }
}

TEST(ShoukaiReply, TitleLabelsAndOneRowPerEmployee)
{
    // Each title or labels element gives one inner list, so the three title strings are one entry
    // of three. Rows need not have equally many values. Employee 8 has no message and must not
    // inherit the m of employee 7.
    const auto r = CloudReplies::shoukai(
        reply("<title><string>a</string><string>b</string><string>c</string></title>"
              "<labels><string>L1</string><string>L2</string></labels>"
              "<HalvernShoukai><id_code>7</id_code><message>m</message><string>v1</string></"
              "HalvernShoukai>"
              "<HalvernShoukai><id_code>8</id_code><string>w1</string><string>w2</string></"
              "HalvernShoukai>"));
    EXPECT_EQ(r.records.titles, (QList<QList<QString>>{{"a", "b", "c"}}));
    EXPECT_EQ(r.records.labels, (QList<QList<QString>>{{"L1", "L2"}}));
    // The size is asserted because the lines after it index the list and must not run on a shorter
    // one.
    ASSERT_EQ(r.records.users.size(), 2);
    EXPECT_EQ(r.records.users[0].userID, "7");
    EXPECT_EQ(r.records.users[0].message, "m");
    EXPECT_EQ(r.records.users[0].values, QList<QString>{"v1"});
    EXPECT_EQ(r.records.users[1].message, "");
    EXPECT_EQ(r.records.users[1].values, (QList<QString>{"w1", "w2"}));
}

TEST(AlertReply, AlertsBelongToTheirEmployeeAndAnEmployeeEndsWithItsElement)
{
    // The second alert of employee 5 lacks key, level and type and gets 0 for each, not the 10, 2
    // and 1 of the alert before it. The second HalvernAlert has no id_code, so its alert belongs
    // to user 0 and not to employee 5.
    const auto r = CloudReplies::alerts(reply(
        "<alerts><HalvernAlert><id_code>5</id_code>"
        "<Alert><alert_code>1</alert_code><key>10</key><level>2</level><type>1</type><message>a</"
        "message></Alert>"
        "<Alert><alert_code>2</alert_code><message>b</message></Alert></HalvernAlert>"
        "<HalvernAlert><Alert><alert_code>3</alert_code><key>1</key><level>1</level><type>0</type>"
        "<message>c</message></Alert></HalvernAlert></alerts>"));
    QStringList got;
    for (const auto& a : r.records)
        got << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(a.userId)
                   .arg(a.code)
                   .arg(a.key)
                   .arg(a.level)
                   .arg(a.type)
                   .arg(a.message);
    EXPECT_EQ(got, (QStringList{"5 1 10 2 1 a", "5 2 0 0 0 b", "0 3 1 1 0 c"}));
}

// ---- Shifts and work categories ----------------------------------------------------------------

// Sets TZ for the life of the object.
class TimeZone
{
public:
    // The old value is saved before it is replaced. tzset() is needed because the C library does
    // not have to notice a changed environment by itself.
    explicit TimeZone(const char* zone)
        : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Runs also when a failed ASSERT leaves the test early, so the zone of one case does not reach
    // the next.
    ~TimeZone()
    {
        qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

TEST(ShiftReply, ADayIsStoredAsMidnightUtcInEveryTimeZone)
{
    // This is 19814 whole days of 86400 seconds. Read as local midnight in Tokyo, the same date
    // would give 1711897200, nine hours earlier.
    const qint64 april1 = 1711929600; // 2024-04-01 00:00:00 UTC
    // The zones reach from UTC-11 to UTC+14, so a conversion through local time would miss the
    // expected value in at least one of them.
    for (const char* zone :
        {"Asia/Tokyo", "UTC", "America/Los_Angeles", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        SCOPED_TRACE(zone);
        TimeZone tz(zone);
        // One id_code applies to both Shift elements after it. The second shifts element has
        // neither id nor category, and its day is still stored, with an empty user and category 0.
        QByteArray xml = reply("<HalvernShifts><shifts><id_code>7</id_code>"
                               "<Shift><kinku_code>1</kinku_code><date>20240401</date></Shift>"
                               "<Shift><kinku_code>9</kinku_code><date>20240402</date></Shift>"
                               "</shifts><shifts><Shift><date>20240403</date></Shift></shifts>"
                               "</HalvernShifts>");
        // The shifts are read from a device instead of a byte array. The buffer only points at
        // xml, which must therefore outlive the reading.
        QBuffer file(&xml);
        file.open(QIODevice::ReadOnly);
        const auto r = CloudReplies::shifts(&file);
        ASSERT_TRUE(r.reader.accepted());
        QStringList got;
        for (const auto& s : r.records)
            got << QStringLiteral("%1 %2 %3").arg(s.user_id).arg(s.date).arg(s.kinku_code);
        EXPECT_EQ(got,
            (QStringList{QStringLiteral("7 %1 1").arg(april1),
                QStringLiteral("7 %1 9").arg(april1 + 86400),
                QStringLiteral(" %1 0").arg(april1 + 2 * 86400)}));
    }
}

TEST(KinkuReply, EveryCategoryIsStoredAndOnlyTrueIsAHoliday)
{
    // No field is required here: the last category has nothing but a holiday and is stored with
    // code 0. Its "True" counts as false, since only the lower-case word is a holiday. The runs of
    // blanks in the expected texts are the empty names.
    const auto r = CloudReplies::kinkus(reply(
        "<KinkuMaster><kinku_code>1</kinku_code><name>通常</name><name_s>通</name_s>"
        "<holiday>false</holiday></KinkuMaster><KinkuMaster><kinku_code>9</kinku_code>"
        "<holiday>true</holiday></KinkuMaster><KinkuMaster><holiday>True</holiday></KinkuMaster>"));
    QStringList got;
    for (const auto& k : r.records)
        got << QStringLiteral("%1 %2 %3 %4").arg(k.code).arg(k.name, k.nameS).arg(k.holiday);
    EXPECT_EQ(got, (QStringList{"1 通常 通 0", "9   1", "0   0"}));
}

} // namespace
