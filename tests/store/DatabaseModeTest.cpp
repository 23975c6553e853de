// Every database of the terminal, and every journal beside one, is readable
// and writable by its owner only: as installed, once start-up has tightened
// what an older release left, and after a master download has put a new
// master.db in place.
#include "DBMaster.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions kAnyoneElse = QFileDevice::ExeOwner | QFileDevice::ReadGroup
    | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The database files of the root, by name.
QStringList databases(const TestRoot& root)
{
    return QDir(root.path(QStringLiteral("/HVX/app/DB")))
        .entryList({QStringLiteral("*.db")}, QDir::Files);
}

// Names of the files among `names` that anyone but their owner may use, or
// that their owner may not read and write.
QStringList notOwnerOnly(const TestRoot& root, const QStringList& names)
{
    QStringList out;
    for (const QString& name : names) {
        const QFileDevice::Permissions p
            = QFile::permissions(root.path(QStringLiteral("/HVX/app/DB/") + name));
        if ((p & kAnyoneElse) || (p & kOwnerOnly) != kOwnerOnly)
            out << name;
    }
    return out;
}

// The mode of the journal SQLite keeps beside `file` during a write
// transaction, taken while one is open on a connection of its own.
QFileDevice::Permissions journalMode(const TestRoot& root, const QString& file)
{
    QFileDevice::Permissions mode;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(root.path(QStringLiteral("/HVX/app/DB/") + file));
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")));
        EXPECT_TRUE(q.next() && q.value(0).toString() == QLatin1String("delete"));
        EXPECT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE probe (x)")));
        const QString journal = db.databaseName() + QStringLiteral("-journal");
        EXPECT_TRUE(QFile::exists(journal));
        mode = QFile::permissions(journal);
        EXPECT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return mode;
}

} // namespace

TEST(DatabaseModes, EveryDatabaseIsInstalledForItsOwnerOnly)
{
    TestRoot root;
    const QStringList names = databases(root);
    ASSERT_EQ(names.size(), 11) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(notOwnerOnly(root, names), QStringList());
    for (const QString& name : {QStringLiteral("dakoku.db"), QStringLiteral("master.db")}) {
        SCOPED_TRACE(name.toStdString());
        const QFileDevice::Permissions journal = journalMode(root, name);
        EXPECT_FALSE(journal & kAnyoneElse);
    }
}

TEST(DatabaseModes, StartUpTightensWhatAnOlderReleaseLeft)
{
    TestRoot root;
    const QStringList names = databases(root);
    // Files as a release before this one installed them: readable by anyone.
    const QFileDevice::Permissions open644
        = kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    for (const QString& name : names)
        ASSERT_TRUE(
            QFile::setPermissions(root.path(QStringLiteral("/HVX/app/DB/") + name), open644));
    ASSERT_EQ(notOwnerOnly(root, names), names);

    EXPECT_EQ(DB::restrictFileModes(), names.size());
    EXPECT_EQ(notOwnerOnly(root, names), QStringList());
    // The journal of a file whose mode was tightened follows it.
    EXPECT_FALSE(journalMode(root, QStringLiteral("dakoku.db")) & kAnyoneElse);
    EXPECT_EQ(DB::restrictFileModes(), 0) << "nothing left to change";
}

TEST(DatabaseModes, AMasterDownloadLeavesEveryDatabaseForItsOwnerOnly)
{
    TestRoot root;
    ASSERT_TRUE(DBMaster::createMasterTemp());
    ASSERT_TRUE(DBMaster::deleteAllUser2());
    ASSERT_TRUE(DBMaster::deleteAllCard2());
    QList<QStringList> batch = {
        {QStringLiteral("1"), QStringLiteral("社員1"), QStringLiteral("1"),
            QStringLiteral("0102030405060708"), QStringLiteral("20240401083000")},
    };
    QList<QStringList> cards = batch;
    ASSERT_TRUE(DBMaster::setUser2(&batch));
    ASSERT_TRUE(DBMaster::setCard2(&cards));
    ASSERT_TRUE(DBMaster::replaceMasterByTemp());
    ASSERT_EQ(rowsOf(QStringLiteral("../DB/master.db"),
                  QStringLiteral("SELECT name FROM master WHERE user_id = 1")),
        QList<QStringList>{{QStringLiteral("社員1")}});

    EXPECT_EQ(notOwnerOnly(root, databases(root)), QStringList());
    EXPECT_FALSE(journalMode(root, QStringLiteral("master.db")) & kAnyoneElse);
}
