/*
 * Runs the bulletin store through its static calls and reads the results back the same way, going
 * to the database file directly only to install a trigger or to remove it. GoogleTest builds a new
 * fixture for each test, so each has its own TestRoot, and the expected counts rely on starting
 * with an empty table.
 */
#include "DBBulletin.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

const QString File = QStringLiteral("../DB/bulletin.db");

class BulletinTable : public ::testing::Test
{
protected:
    // Returns the shown title and texts, or an empty list when the read fails, so comparing with
    // four strings also proves that the read succeeded.
    static QStringList current()
    {
        QString t = "t", a = "a", b = "b", c = "c";
        if (!DBBulletin::getBulletin(&t, &a, &b, &c))
            return {};
        return {t, a, b, c};
    }
    TestRoot root;
};

TEST_F(BulletinTable, AnEmptyTableLeavesTheOutputs)
{
    QString t = "t", a = "a", b = "b", c = "c";
    EXPECT_FALSE(DBBulletin::getBulletin(&t, &a, &b, &c));
    EXPECT_EQ((QStringList{t, a, b, c}), (QStringList{"t", "a", "b", "c"}));
    EXPECT_EQ(DBBulletin::getBulletinCount(), 0);
}

TEST_F(BulletinTable, TheRowInsertedLastIsShown)
{
    EXPECT_TRUE(DBBulletin::setBulletin("一", "1", "2", "3"));
    EXPECT_TRUE(DBBulletin::setBulletin("二", "4", "5", "6"));
    EXPECT_EQ(current(), (QStringList{"二", "4", "5", "6"}));
    EXPECT_EQ(DBBulletin::getBulletinCount(), 2);
    EXPECT_TRUE(DBBulletin::deleteBulletin());
    EXPECT_EQ(DBBulletin::getBulletinCount(), 0);
}

TEST_F(BulletinTable, TextsAreStoredUnchanged)
{
    const QStringList texts{"It's", "\"quoted\"", "back\\slash", "'); DELETE FROM bulletin; --"};
    EXPECT_TRUE(DBBulletin::setBulletin(texts[0], texts[1], texts[2], texts[3]));
    EXPECT_EQ(current(), texts);
    // QString compares null and empty as equal, so this shows empty text without telling the two
    // apart.
    EXPECT_TRUE(DBBulletin::setBulletin("空行", QString(), "", QString()));
    EXPECT_EQ(current(), (QStringList{"空行", "", "", ""}));
}

TEST_F(BulletinTable, ReplacingIsAllOrNothing)
{
    ASSERT_TRUE(DBBulletin::setBulletin("旧", "a", "b", "c"));
    EXPECT_TRUE(DBBulletin::replaceBulletin({{"新", "1", "2", "3"}}));
    EXPECT_EQ(current(), (QStringList{"新", "1", "2", "3"}));
    EXPECT_EQ(DBBulletin::getBulletinCount(), 1);

    runSql(File,
        "CREATE TRIGGER refuse BEFORE INSERT ON bulletin WHEN NEW.title = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The first row is acceptable and only the second trips the trigger, so the old row and a
    // count of 1 show that the delete and the first insert were both undone.
    EXPECT_FALSE(DBBulletin::replaceBulletin({{"次", "", "", ""}, {"refused", "", "", ""}}));
    EXPECT_EQ(current(), (QStringList{"新", "1", "2", "3"}));
    EXPECT_EQ(DBBulletin::getBulletinCount(), 1);

    EXPECT_TRUE(DBBulletin::replaceBulletin({}));
    EXPECT_EQ(DBBulletin::getBulletinCount(), 0);
}

TEST_F(BulletinTable, AMissingFileCountsZero)
{
    ASSERT_TRUE(QFile::remove(root.path("/HVX/app/DB/bulletin.db")));
    EXPECT_EQ(DBBulletin::getBulletinCount(), 0);
    // SQLite creates a missing file on open by default; the last check shows that no write did so.
    EXPECT_FALSE(DBBulletin::setBulletin("t", "1", "2", "3"));
    EXPECT_FALSE(DBBulletin::replaceBulletin({{"t", "1", "2", "3"}}));
    EXPECT_FALSE(QFile::exists(root.path("/HVX/app/DB/bulletin.db")));
}

} // namespace
