#include "DBTransaction.h"

#include "DB.h"
#include "HxRoot.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

const QString File = QStringLiteral("../DB/setting.db");
const QString Attached = QStringLiteral("../DB/shift.db");
const QString Alias = QStringLiteral("other");

// A connection of another process to one file: it does not take the database
// mutex and does not wait for a lock, so a refused write shows at once.
class OtherProcess
{
public:
    explicit OtherProcess(const QString& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        db.setDatabaseName(hxPath(file));
        m_open = db.open();
    }
    ~OtherProcess()
    {
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    bool isOpen() const { return m_open; }

    // The driver's error text, empty when the statement ran.
    QString write(int n)
    {
        QSqlDatabase db = QSqlDatabase::database(Name, false);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO t (n) VALUES (?)"));
        q.addBindValue(n);
        return q.exec() ? QString() : q.lastError().text();
    }
    QStringList rows()
    {
        QSqlDatabase db = QSqlDatabase::database(Name, false);
        QSqlQuery q(db);
        QStringList out;
        if (!q.exec(QStringLiteral("SELECT n FROM t ORDER BY rowid")))
            return {q.lastError().text()};
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private:
    static constexpr const char* Name = "other_process";
    bool m_open = false;
};

class Transactions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString& f : {File, Attached}) {
            runSql(f, "CREATE TABLE t (n INTEGER)");
            runSql(f, "INSERT INTO t VALUES (1)");
        }
    }
    TestRoot root;
};

// The transaction begins with the write lock on its file and on every file
// attached to it, so another process can neither slip a row in before the
// first write nor change what the transaction read before writing it back.
// Readers still see the rows as they were until the commit.
TEST_F(Transactions, NoOtherProcessWritesBetweenTheStatementsOfATransaction)
{
    enum Point { AtTheStart, AfterARead, AfterAWrite };
    struct Case {
        const char* name;
        Point point;
        QString probed;
    } cases[] = {
        {"own file at the start", AtTheStart, File},
        {"own file after a read", AfterARead, File},
        {"own file after a write", AfterAWrite, File},
        {"attached file at the start", AtTheStart, Attached},
        {"attached file after a write to the own file", AfterAWrite, Attached},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(File, "DELETE FROM t WHERE n <> 1");
        runSql(Attached, "DELETE FROM t WHERE n <> 1");
        OtherProcess other(c.probed);
        ASSERT_TRUE(other.isOpen());
        {
            DBSession session(File);
            ASSERT_TRUE(session.isOpen());
            ASSERT_TRUE(DBTransaction::attach(session.db(), Attached, Alias));
            ASSERT_TRUE(DBTransaction::begin(session.db()));
            {
                QSqlQuery q(session.db());
                if (c.point != AtTheStart) {
                    ASSERT_TRUE(DBTransaction::exec(q, QStringLiteral("SELECT n FROM t")));
                    ASSERT_TRUE(q.next());
                    q.finish();
                }
                if (c.point == AfterAWrite)
                    ASSERT_TRUE(DBTransaction::exec(q, QStringLiteral("INSERT INTO t VALUES (2)")));
            }

            EXPECT_TRUE(other.write(9).contains(QLatin1String("locked")));
            EXPECT_EQ(other.rows(), QStringList{"1"});

            EXPECT_TRUE(DBTransaction::end(session.db(), true));
            EXPECT_TRUE(DBTransaction::detach(session.db(), Alias));
        }
        EXPECT_EQ(other.write(9), QString());
        const bool wroteHere = c.point == AfterAWrite && c.probed == File;
        EXPECT_EQ(other.rows(), wroteHere ? QStringList({"1", "2", "9"}) : QStringList({"1", "9"}));
    }
}

// File names reach SQLite as URIs: characters with a meaning there must not
// cut the path short or change it, whether the file is opened or attached.
TEST(StoreFileNames, FilesBelowARootWithUriCharactersOpenAndAttach)
{
    TestRoot root;
    const QString stamps = QStringLiteral("../DB/dakoku.db");
    const QString master = QStringLiteral("../DB/master.db");
    const QList<QStringList> installed = rowsOf(stamps, "SELECT user_id FROM dakoku");
    for (const char* dir : {"a b", "a?b", "a#b", "a%25b"}) {
        SCOPED_TRACE(dir);
        const QString odd = root.root() + QLatin1Char('/') + QString::fromUtf8(dir);
        ASSERT_TRUE(QDir().mkpath(odd + QStringLiteral("/HVX/app/App")));
        ASSERT_TRUE(QDir().mkpath(odd + QStringLiteral("/HVX/app/DB")));
        for (const QString& f : {stamps, master})
            ASSERT_TRUE(QFile::copy(root.path("/HVX/app/DB/") + f.mid(6),
                odd + QStringLiteral("/HVX/app/DB/") + f.mid(6)));

        HxRoot::setRoot(odd);
        QList<QVariant> unused;
        EXPECT_TRUE(DB::getInstance()->execQueryBase(
            stamps, QStringLiteral("INSERT INTO dakoku (user_id) VALUES (7)"), {}, &unused));
        for (DBTransaction::Access access : {DBTransaction::ReadWrite, DBTransaction::ReadOnly}) {
            DBSession session(stamps);
            ASSERT_TRUE(session.isOpen());
            EXPECT_TRUE(DBTransaction::attach(session.db(), master, Alias, access));
            QSqlQuery q(session.db());
            EXPECT_TRUE(
                DBTransaction::exec(q, QStringLiteral("SELECT count(*) FROM other.master")));
            q.finish();
            DBTransaction::detach(session.db(), Alias);
        }
        HxRoot::setRoot(root.root());

        // The row went into the copy below the odd root, nowhere else.
        EXPECT_EQ(rowsOf(stamps, "SELECT user_id FROM dakoku"), installed);
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        check.setDatabaseName(odd + QStringLiteral("/HVX/app/DB/dakoku.db"));
        ASSERT_TRUE(check.open());
        {
            QSqlQuery q(check);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT user_id FROM dakoku")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 7);
        }
        check.close();
        check = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
}

} // namespace
