/*
 * Tests how a download of employees and cards is collected in master.temp.db and then takes the
 * place of master.db. The fixture seeds master.db, copies it and empties the copy's employees and
 * cards. Tests fill the copy through the calls ending in 2, then install it with
 * replaceMasterByTemp or drop it with removeMasterTemp. Until the install, lookups are answered
 * from master.db, and a failed install must leave that file byte for byte as it was. Registrations
 * that reach master.db while the copy exists must outlive the install, so several tests interleave
 * both kinds of write and check which row wins.
 */
#include "DB.h"
#include "DBMaster.h"
#include "HxClock.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Relative to the working directory. It has to name the same file that the fixture reaches through
// root.path, because rows are seeded and read by this path while bytes, permissions and existence
// are checked by the other.
const QString Master = QStringLiteral("../DB/master.db");
const QString Temp = QStringLiteral("../DB/master.temp.db");

// Mask of the permission bits that must all be off on a private file. The owner's own bits are
// left out, so a test can compare the masked value with an empty set.
const QFileDevice::Permissions GroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
    | QFileDevice::ExeOther;

// Converts through the machine's local time zone, so the result shifts with the zone: 2024-04-01
// 08:30:00 gives 1711927800 at UTC+9.
qint64 localSecs(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}

// Builds one download row in the column order setUser2 and setCard2 share: employee number, name,
// group code, card id, change time. employee(20) gives 20, 社員20, 1, CLEAR, 20240401083000. CLEAR
// stands in the card column of an employee without a card.
QStringList employee(int id, const QString& card = "CLEAR", const QString& time = "20240401083000")
{
    return {QString::number(id), QStringLiteral("社員%1").arg(id), "1", card, time};
}

// master.db with one employee, a master card and a finger; the download copy
// taken from it.
class MasterReload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runSql(Master,
            "INSERT INTO master (user_id, name, group_code, auth) VALUES (1, '旧社員', 1, 0)");
        runSql(Master, "INSERT INTO card VALUES ('0000000000000001', 'FeliCa', 8, 1, 1, 0)");
        runSql(Master, "INSERT INTO card_auth VALUES ('A0A0A0A0A0A0A0A0', 'FeliCa', 8, 5, 2)");
        runSql(Master, "INSERT INTO finger VALUES ('3', 1, 1, 3, 'ZA==', 'ZB==')");
        // The rows above must exist before the copy is taken. The two deletes then clear only
        // employees and cards, so the copy still carries the finger and the master card.
        ASSERT_TRUE(DBMaster::createMasterTemp());
        ASSERT_TRUE(DBMaster::deleteAllUser2());
        ASSERT_TRUE(DBMaster::deleteAllCard2());
        // Read after the copy is made, so later byte comparisons show only what a test itself did
        // to master.db.
        before = root.readFile("/HVX/app/DB/master.db");
    }

    QString tempPath() const { return root.path("/HVX/app/DB/master.temp.db"); }
    QByteArray masterBytes() const { return root.readFile("/HVX/app/DB/master.db"); }

    TestRoot root;
    QByteArray before;
};

TEST_F(MasterReload, TheCopyHoldsMasterDataAndOnlyItsOwnerMayReadIt)
{
    // The copy carries card and finger data, so the mask must leave nothing for group or others.
    QFileInfo info(tempPath());
    EXPECT_EQ(info.permissions() & GroupOrOther, QFileDevice::Permissions());
    EXPECT_EQ(rowsOf(Temp, "SELECT card_id, auth FROM card_auth"),
        (QList<QStringList>{{"A0A0A0A0A0A0A0A0", "2"}}));
    EXPECT_EQ(rowsOf(Temp, "SELECT fv_id FROM finger"), QList<QStringList>{{"3"}});
    EXPECT_TRUE(rowsOf(Temp, "SELECT * FROM master").isEmpty()); // emptied for the download
}

TEST_F(MasterReload, ACopyLeftFromAnEarlierDownloadIsReplaced)
{
    QList<QStringList> earlier{employee(50)};
    ASSERT_TRUE(DBMaster::setUser2(&earlier));
    // SQLite finds a rollback journal by the database's name plus -journal. One left beside a new
    // copy could be taken for that copy's own, so it has to go with the old file.
    root.writeFile("/HVX/app/DB/master.temp.db-journal", "stale");
    ASSERT_TRUE(DBMaster::createMasterTemp());
    // Employee 50 is gone and employee 1 is back, which shows a fresh copy of master.db and not
    // the old copy reused. The table is not empty here because no deleteAllUser2 follows.
    EXPECT_EQ(
        rowsOf(Temp, "SELECT user_id, name FROM master"), (QList<QStringList>{{"1", "旧社員"}}));
    EXPECT_FALSE(QFile::exists(tempPath() + "-journal"));
}

TEST_F(MasterReload, NoCopyWithoutMasterData)
{
    ASSERT_TRUE(QFile::remove(root.path("/HVX/app/DB/master.db")));
    EXPECT_FALSE(DBMaster::createMasterTemp());
    EXPECT_FALSE(QFile::exists(tempPath()));
}

TEST_F(MasterReload, BatchRowsBecomeOneEmployeeAndOneCardEach)
{
    // The quotes in the name would break or alter a statement that pasted values into its SQL
    // text. Group -1 must be stored as it is, not dropped or turned into 0.
    QList<QStringList> rows{
        {"10", "O'Neil \"Jr\"", "3", "0123456789abcdef", "20240401083000"},
        {"11", "無所属", "-1", "CLEAR", "20240401083000"},
    };
    EXPECT_TRUE(DBMaster::setUser2(&rows));
    EXPECT_TRUE(DBMaster::setCard2(&rows));
    const QString t = QString::number(localSecs(2024, 4, 1, 8, 30, 0));
    EXPECT_EQ(rowsOf(Temp, "SELECT * FROM master ORDER BY rowid"),
        (QList<QStringList>{{"10", "O'Neil \"Jr\"", "", "3", "0", "", "", ""},
            {"11", "無所属", "", "-1", "0", "", "", ""}}));
    // The card id is stored in upper case, though the row has it in lower case. The third column
    // depends on the id: 8 for a real card, 2 for CLEAR. An employee without a card thus still
    // gets a row in the card table.
    EXPECT_EQ(rowsOf(Temp, "SELECT * FROM card ORDER BY rowid"),
        (QList<QStringList>{
            {"0123456789ABCDEF", "", "8", t, "10", "0"}, {"CLEAR", "", "2", t, "11", "0"}}));
}

TEST_F(MasterReload, AnUnusableChangeTimeIsStoredAsTheYear2000)
{
    // Replacement value for a time that cannot be used; the row is stored all the same, and
    // setCard2 still returns true.
    const QString y2000 = QString::number(localSecs(2000, 1, 1, 0, 0, 0));
    struct Case {
        const char* name;
        QString text;
        QString stored;
        bool logged;
    } cases[] = {
        {"valid time", "20231231235959", QString::number(localSecs(2023, 12, 31, 23, 59, 59)),
            false},
        {"30th of February", "20240230120000", y2000, true},
        {"not a time", "abc", y2000, true},
        {"empty", "", y2000, true},
        {"before 1970", "19691231235959", y2000, true},
        {"largest 32-bit second", "20380119121407", "2147483647", false},
        {"beyond 32 bits", "20380119121408", y2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in each round so that the SELECT below returns just this case's row. The log
        // capture is also new each time, so a message from an earlier case cannot satisfy the
        // check.
        ASSERT_TRUE(DBMaster::deleteAllCard2());
        LogCapture log;
        QList<QStringList> rows{employee(20, "CLEAR", c.text)};
        EXPECT_TRUE(DBMaster::setCard2(&rows));
        EXPECT_EQ(rowsOf(Temp, "SELECT reg_datetime FROM card"), QList<QStringList>{{c.stored}});
        EXPECT_EQ(log.syslogContains("更新日時エラー"), c.logged);
        if (c.logged) {
            // The message shows -1 and then the text as received, for example -1 "abc". The -1 is
            // expected also for a real date that is merely out of range, such as the one beyond 32
            // bits.
            EXPECT_TRUE(log.syslogContains(QStringLiteral("-1 \"%1\"").arg(c.text)));
        }
    }
}

TEST_F(MasterReload, ADownloadInBatchesReplacesMasterDataWhenInstalled)
{
    QList<QStringList> all;
    // Gives 250 employees, 1000 to 1249. Odd numbers get their number padded to 16 digits as card
    // id, 1001 becoming 0000000000001001; even ones get CLEAR.
    for (int id = 1000; id < 1250; ++id)
        all << employee(id, id % 2 ? QString("%1").arg(id, 16, 10, QChar('0')) : "CLEAR");
    // Batches of 100, 100 and 50 rows: mid returns just what is left when fewer than 100 remain.
    // Each call must add to the copy and not replace the batch before it.
    for (int from = 0; from < all.size(); from += 100) {
        QList<QStringList> batch = all.mid(from, 100);
        EXPECT_TRUE(DBMaster::setUser2(&batch));
        EXPECT_TRUE(DBMaster::setCard2(&batch));
    }
    // Until the copy is installed, master.db answers as before.
    QString name;
    EXPECT_FALSE(DBMaster::getUserByUserID(1000, &name, nullptr, nullptr, nullptr));
    EXPECT_TRUE(DBMaster::getUserByUserID(1, &name, nullptr, nullptr, nullptr));

    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    EXPECT_FALSE(QFile::exists(tempPath()));
    // Exactly the 250 downloaded employees: the seeded employee 1 is not in the download and must
    // not be counted.
    EXPECT_EQ(DBMaster::getUserCount(), 250);
    EXPECT_EQ(rowsOf(Master, "SELECT count(*) FROM card"), QList<QStringList>{{"250"}});
    QString card;
    EXPECT_TRUE(DBMaster::getUserByUserID(1000, &name, nullptr, nullptr, &card));
    EXPECT_EQ(name, "社員1000");
    EXPECT_EQ(card, "CLEAR");
    EXPECT_FALSE(DBMaster::getUserByUserID(1, &name, nullptr, nullptr, nullptr));
    // What the copy brought along stays, and the file stays private.
    int auth = 0;
    EXPECT_TRUE(DBMaster::getCardAuthByCardID("A0A0A0A0A0A0A0A0", &auth));
    EXPECT_EQ(QFileInfo(root.path("/HVX/app/DB/master.db")).permissions() & GroupOrOther,
        QFileDevice::Permissions());
}

TEST_F(MasterReload, AnEmptyBatchCommitsNothing)
{
    QList<QStringList> none;
    EXPECT_TRUE(DBMaster::setUser2(&none));
    EXPECT_TRUE(DBMaster::setCard2(&none));
    // A null list is accepted like an empty one and reported as success.
    EXPECT_TRUE(DBMaster::setUser2(nullptr));
    EXPECT_TRUE(rowsOf(Temp, "SELECT * FROM master").isEmpty());
    EXPECT_TRUE(rowsOf(Temp, "SELECT * FROM card").isEmpty());
}

TEST_F(MasterReload, AFailingRowIsSkippedAndTheRestCommitted)
{
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
    // open, so the batch can go on with employee 32 and commit. Unlike replaceAllKinku, setUser2
    // returns true although a row was refused.
    runSql(Temp,
        "CREATE TRIGGER refuse BEFORE INSERT ON master WHEN NEW.user_id = 31 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QList<QStringList> rows{employee(30), employee(31), employee(32)};
    EXPECT_TRUE(DBMaster::setUser2(&rows));
    EXPECT_EQ(rowsOf(Temp, "SELECT user_id FROM master ORDER BY rowid"),
        (QList<QStringList>{{"30"}, {"32"}}));
}

TEST_F(MasterReload, AMissingCopyIsNeverCreated)
{
    ASSERT_TRUE(DBMaster::removeMasterTemp());
    QList<QStringList> rows{employee(40)};
    EXPECT_FALSE(DBMaster::deleteAllUser2());
    EXPECT_FALSE(DBMaster::deleteAllCard2());
    EXPECT_FALSE(DBMaster::setUser2(&rows));
    EXPECT_FALSE(DBMaster::setCard2(&rows));
    // SQLite by default creates a missing file when it opens a database. A write to a missing copy
    // could therefore leave a new file without any tables, which is why existence is checked after
    // the four calls.
    EXPECT_FALSE(QFile::exists(tempPath()));
    EXPECT_FALSE(DBMaster::replaceMasterByTemp());
    EXPECT_EQ(masterBytes(), before);
}

TEST_F(MasterReload, ABatchWhoseCommitFailsIsReportedAndLeavesNothing)
{
    // Another reader holds the copy, so the batch cannot commit.
    QList<QStringList> rows{employee(60), employee(61)};
    {
        // The inner block makes the query and the connection object go out of scope before
        // removeDatabase, since Qt warns about a connection still in use and its queries stop
        // working.
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
        reader.setDatabaseName(tempPath());
        ASSERT_TRUE(reader.open());
        QSqlQuery q(reader);
        ASSERT_TRUE(q.exec("BEGIN"));
        // BEGIN alone takes no lock in SQLite. The first read takes the shared lock, and the open
        // transaction keeps it until the COMMIT below.
        ASSERT_TRUE(q.exec("SELECT count(*) FROM master"));
        ASSERT_TRUE(q.next());

        // The batch waits for the reader's lock: 5 s on the terminal.
        struct ShortBusyWait {
            // Shortens the wait to 100 ms for this block only. The destructor restores the
            // default, so later tests in the same process do not inherit the short wait.
            ShortBusyWait() { DB::setBusyWaitMs(100); }
            ~ShortBusyWait() { DB::setBusyWaitMs(DB::DefaultBusyWaitMs); }
        } shortWait;
        EXPECT_FALSE(DBMaster::setUser2(&rows));

        // The SELECT is ended before the COMMIT, so that the transaction can close and release its
        // lock before the table is read again.
        q.finish();
        q.exec("COMMIT");
        reader.close();
    }
    QSqlDatabase::removeDatabase("reader");
    EXPECT_TRUE(rowsOf(Temp, "SELECT * FROM master").isEmpty());
}

TEST_F(MasterReload, AReloadThatFailsHalfWayLeavesMasterDataAsItWas)
{
    // Each case spoils the filled copy in its own way just before the install. The emptied copy
    // matters because SQLite opens a zero-byte file as a valid database without tables, so opening
    // it proves nothing. In the last case the file is sound but lacks one table.
    struct Case {
        const char* name;
        std::function<void(const TestRoot&)> damage;
    } cases[] = {
        {"download abandoned", [](const TestRoot&) { ASSERT_TRUE(DBMaster::removeMasterTemp()); }},
        {"copy lost",
            [](const TestRoot& r) {
                ASSERT_TRUE(QFile::remove(r.path("/HVX/app/DB/master.temp.db")));
            }},
        {"copy overwritten with something else",
            [](const TestRoot& r) {
                r.writeFile("/HVX/app/DB/master.temp.db", QByteArray(8192, 'x'));
            }},
        {"copy cut short",
            [](const TestRoot& r) {
                QFile f(r.path("/HVX/app/DB/master.temp.db"));
                ASSERT_TRUE(f.resize(f.size() / 3));
            }},
        {"copy emptied",
            [](const TestRoot& r) { r.writeFile("/HVX/app/DB/master.temp.db", QByteArray()); }},
        {"copy without a table", [](const TestRoot&) { runSql(Temp, "DROP TABLE wee_setting"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each round from a fresh copy of master.db, replacing whatever the previous case
        // left at that path.
        ASSERT_TRUE(DBMaster::createMasterTemp());
        QList<QStringList> batch{employee(70), employee(71)};
        ASSERT_TRUE(DBMaster::deleteAllUser2());
        ASSERT_TRUE(DBMaster::setUser2(&batch));
        c.damage(root);
        EXPECT_FALSE(DBMaster::replaceMasterByTemp());
        // Compares the whole file, so even a change that was made and then undone by a second
        // write would show if it altered a byte.
        EXPECT_EQ(masterBytes(), before);
        QString name;
        EXPECT_TRUE(DBMaster::getUserByUserID(1, &name, nullptr, nullptr, nullptr));
        EXPECT_EQ(name, "旧社員");
        EXPECT_FALSE(DBMaster::getUserByUserID(70, &name, nullptr, nullptr, nullptr));
    }
}

// Cards, fingers, master cards and groups written to master.db while the
// download fills its copy are not lost when the copy replaces master.db; a
// registration of an employee the download also lists wins over the
// download's card.
TEST_F(MasterReload, WritesMadeDuringTheDownloadSurviveTheReplacement)
{
    QList<QStringList> batch{employee(1, "1111111111111111"), employee(2, "2222222222222222")};
    ASSERT_TRUE(DBMaster::setUser2(&batch));
    // The registration screens at work while the download runs.
    ASSERT_TRUE(DBMaster::deleteCardByUserID(2));
    // Written before setCard2 brings 2222222222222222 for the same employee, so the order of the
    // two writes must not decide the winner. The id comes back in upper case in the check below.
    ASSERT_TRUE(DBMaster::setCard("abcdef0123456789", "FeliCa", 0, 2));
    ASSERT_TRUE(DBMaster::setFinger("7", 2, "ZQ==", "Zg=="));
    // Deletions must carry over as well. The copy still holds finger 3 of employee 1, and without
    // this deletion it would return with the install.
    ASSERT_TRUE(DBMaster::deleteFingerByUserID(1));
    ASSERT_TRUE(DBMaster::setCardAuth("B1B1B1B1B1B1B1B1", "FeliCa", 0, 1));
    ASSERT_TRUE(DBMaster::setGroup(9, "臨時"));
    QList<QStringList> more{employee(3, "3333333333333333")};
    ASSERT_TRUE(DBMaster::setUser2(&more));
    ASSERT_TRUE(DBMaster::setCard2(&batch));
    ASSERT_TRUE(DBMaster::setCard2(&more));

    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    EXPECT_EQ(rowsOf(Master, "SELECT user_id, card_id FROM card ORDER BY user_id"),
        (QList<QStringList>{
            {"1", "1111111111111111"}, {"2", "ABCDEF0123456789"}, {"3", "3333333333333333"}}));
    EXPECT_EQ(rowsOf(Master, "SELECT fv_id, user_id FROM finger"), (QList<QStringList>{{"7", "2"}}));
    int auth = 0;
    EXPECT_TRUE(DBMaster::getCardAuthByCardID("B1B1B1B1B1B1B1B1", &auth));
    EXPECT_EQ(auth, 1);
    QString group;
    EXPECT_TRUE(DBMaster::getGroupByGroupCode(9, &group));
    EXPECT_EQ(group, "臨時");
}

// A download given up keeps nothing of its copy; the writes made meanwhile
// are in master.db and are made no second time by the next download.
TEST_F(MasterReload, WritesDuringAnAbandonedDownloadStayOnceOnly)
{
    ASSERT_TRUE(DBMaster::setFinger("8", 1, "ZQ==", "Zg=="));
    ASSERT_TRUE(DBMaster::removeMasterTemp());
    EXPECT_EQ(rowsOf(Master, "SELECT fv_id FROM finger ORDER BY rowid"),
        (QList<QStringList>{{"3"}, {"8"}}));

    ASSERT_TRUE(DBMaster::createMasterTemp());
    // If the write from the abandoned download were applied again here, finger 8 would be listed
    // twice, since the new copy already contains it.
    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    EXPECT_EQ(rowsOf(Master, "SELECT fv_id FROM finger ORDER BY rowid"),
        (QList<QStringList>{{"3"}, {"8"}}));
}

// Another thread registers cards while the download fills its copy and
// replaces master.db: every registration is there exactly once afterwards,
// beside every downloaded card.
TEST_F(MasterReload, CardsRegisteredFromAnotherThreadAreNeverLost)
{
    constexpr int Cards = 150;
    std::atomic<bool> go{false};
    std::atomic<int> failed{0};
    std::thread registrar([&] {
        // Holds the registrations back until the main thread is about to fill the copy, so that
        // the two overlap.
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < Cards; ++i) {
            if (!DBMaster::deleteCardByUserID(5000 + i))
                ++failed;
            // Card ids are i in hexadecimal, so some equal a downloaded id: i = 16 gives
            // 0000000000000010, as does employee 10. The employee ranges, 5000 to 5149 here and 1
            // to 1000 there, do not overlap, which is why the final counts go by user_id.
            if (!DBMaster::setCard(
                    QStringLiteral("%1").arg(i, 16, 16, QChar('0')), "FeliCa", 0, 5000 + i))
                ++failed;
        }
        // A Qt SQL connection belongs to the thread that opened it, so the close has to happen
        // here and not after the join.
        DB::getInstance()->getDBBase().close();
    });
    // The fixture's copy is open and emptied; registrations start now, go on
    // while the copy is filled and may still run while it replaces master.db.
    go = true;
    for (int from = 1; from <= 1000; from += 100) {
        QList<QStringList> rows;
        for (int id = from; id < from + 100; ++id)
            rows << employee(id, QStringLiteral("%1").arg(id, 16, 10, QChar('0')));
        ASSERT_TRUE(DBMaster::setUser2(&rows));
        ASSERT_TRUE(DBMaster::setCard2(&rows));
    }
    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    // Registrations may still be running after the replacement. The counts below are final only
    // once the thread has ended.
    registrar.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(rowsOf(Master, "SELECT count(*) FROM card WHERE user_id <= 1000"),
        QList<QStringList>{{"1000"}});
    // The first count would exceed 150 if a registration were applied twice; the second would fall
    // short if one were lost.
    EXPECT_EQ(rowsOf(Master, "SELECT count(*), count(DISTINCT user_id) FROM card WHERE user_id >= 5000"),
        (QList<QStringList>{{QString::number(Cards), QString::number(Cards)}}));
}

} // namespace

// ---- What the terminal writes while the copy is filled -------------------------------------

namespace
{

// Sorting by rowid within an employee gives a fixed order should an employee have more than one
// card, so a surplus row shows up in the comparison.
QList<QStringList> cardsOf(const QString& file)
{
    return rowsOf(file, "SELECT user_id, card_id FROM card ORDER BY user_id, rowid");
}

} // namespace

TEST_F(MasterReload, ACardRegisteredWhileTheCopyIsFilledIsKeptByTheReplacement)
{
    // Employee 1 registers a new card and employee 2 gets their first one,
    // while the download (which knows neither) fills the copy.
    ASSERT_TRUE(DBMaster::deleteCardByUserID(1));
    ASSERT_TRUE(DBMaster::setCard("00000000000000AA", "FeliCa", 0, 1));
    QList<QStringList> rows{employee(1, "0000000000000001"), employee(2), employee(3, "00000000000000C3")};
    ASSERT_TRUE(DBMaster::setUser2(&rows));
    ASSERT_TRUE(DBMaster::setCard2(&rows));
    ASSERT_TRUE(DBMaster::setCard("00000000000000B2", "FeliCa", 0, 2));
    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    // Employee 1 registered before the batch and employee 2 after it, and both win over the
    // download, for employee 2 even over CLEAR. Employee 3 wrote nothing and gets the downloaded
    // card.
    EXPECT_EQ(cardsOf(Master), (QList<QStringList>{{"1", "00000000000000AA"},
                                   {"2", "00000000000000B2"}, {"3", "00000000000000C3"}}));
}

TEST_F(MasterReload, ACardReplacedWhileTheCopyIsFilledIsKeptByTheReplacement)
{
    // The registration screen's one-transaction save and deletion are noted
    // like the two statements they replace.
    QList<QStringList> rows{employee(1, "0000000000000001"), employee(3, "00000000000000C3")};
    ASSERT_TRUE(DBMaster::setUser2(&rows));
    ASSERT_TRUE(DBMaster::setCard2(&rows));
    ASSERT_TRUE(DBMaster::replaceCardByUserID("00000000000000AA", "FeliCa", 0, 1));
    // Storing CLEAR is how a card is deleted here, and it counts as a write like any other: it
    // must win over the downloaded 00000000000000C3.
    ASSERT_TRUE(DBMaster::replaceCardByUserID("CLEAR", "", 5, 3));
    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    EXPECT_EQ(cardsOf(Master),
        (QList<QStringList>{{"1", "00000000000000AA"}, {"3", "CLEAR"}}));
}

TEST_F(MasterReload, ACardDeletedWhileTheCopyIsFilledStaysDeleted)
{
    ASSERT_TRUE(DBMaster::deleteCardByUserID(1));
    ASSERT_TRUE(DBMaster::setCard("CLEAR", "", 0, 1));
    QList<QStringList> rows{employee(1, "0000000000000001")};
    ASSERT_TRUE(DBMaster::setUser2(&rows));
    ASSERT_TRUE(DBMaster::setCard2(&rows));
    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    // The CLEAR row outranks the downloaded card, so an old card still listed in the download does
    // not come back to life.
    EXPECT_EQ(cardsOf(Master), (QList<QStringList>{{"1", "CLEAR"}}));
}

TEST_F(MasterReload, FingersMasterCardsAndGroupsWrittenMeanwhileAreKept)
{
    ASSERT_TRUE(DBMaster::setFinger("4", 1, "ZC==", "ZD=="));
    // The copy was taken with this master card in it, so the deletion has to reach the installed
    // file too.
    ASSERT_TRUE(DBMaster::deleteCardAuthByCardID("A0A0A0A0A0A0A0A0"));
    ASSERT_TRUE(DBMaster::setCardAuth("B0B0B0B0B0B0B0B0", "FeliCa", 0, 1));
    // Replaces the whole group table, so only group 5 may remain after the install.
    ASSERT_TRUE(DBMaster::replaceAllGroup({{5, "新部署"}}));
    QList<QStringList> rows{employee(1)};
    ASSERT_TRUE(DBMaster::setUser2(&rows));
    ASSERT_TRUE(DBMaster::setCard2(&rows));
    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    EXPECT_EQ(rowsOf(Master, "SELECT fv_id, data1 FROM finger ORDER BY rowid"),
        (QList<QStringList>{{"3", "ZA=="}, {"4", "ZC=="}}));
    EXPECT_EQ(rowsOf(Master, "SELECT card_id, auth FROM card_auth"),
        (QList<QStringList>{{"B0B0B0B0B0B0B0B0", "1"}}));
    EXPECT_EQ(rowsOf(Master, "SELECT group_code, name FROM user_group"),
        (QList<QStringList>{{"5", "新部署"}}));
}

TEST_F(MasterReload, AllCardsDeletedMeanwhileLeaveTheTerminalsCardTable)
{
    ASSERT_TRUE(DBMaster::deleteAllCard());
    QList<QStringList> rows{employee(1, "0000000000000001"), employee(2, "0000000000000002")};
    ASSERT_TRUE(DBMaster::setUser2(&rows));
    ASSERT_TRUE(DBMaster::setCard2(&rows));
    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    // Deleting all cards affects every employee, so neither downloaded card may appear. The
    // employees themselves still come from the download, hence the count of 2.
    EXPECT_TRUE(cardsOf(Master).isEmpty());
    EXPECT_EQ(DBMaster::getUserCount(), 2);
}

TEST_F(MasterReload, CardsWrittenBeforeALaterCopyAreNotTakenOverItsDownload)
{
    // A registration during a download that was abandoned counts no more
    // once the next download copies master.db afresh.
    ASSERT_TRUE(DBMaster::setCard("00000000000000AA", "FeliCa", 0, 7));
    ASSERT_TRUE(DBMaster::removeMasterTemp());
    ASSERT_TRUE(DBMaster::createMasterTemp());
    ASSERT_TRUE(DBMaster::deleteAllUser2());
    ASSERT_TRUE(DBMaster::deleteAllCard2());
    QList<QStringList> rows{employee(7, "00000000000000D7")};
    ASSERT_TRUE(DBMaster::setUser2(&rows));
    ASSERT_TRUE(DBMaster::setCard2(&rows));
    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    EXPECT_EQ(cardsOf(Master), (QList<QStringList>{{"7", "00000000000000D7"}}));
}
