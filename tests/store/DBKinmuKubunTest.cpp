#include "DBKinmuKubun.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

namespace
{

const QString File = QStringLiteral("../DB/kinmukubun.db");

class KinkuTable : public ::testing::Test
{
protected:
    static QList<QStringList> all()
    {
        return rowsOf(File, "SELECT kinku_code, name, name_s, holiday FROM kinku ORDER BY rowid");
    }
    TestRoot root;
};

// The shift screen names its shifts from the old list or the new one, never
// from a half-written one.
TEST_F(KinkuTable, ReplacingIsAllOrNothing)
{
    ASSERT_TRUE(DBKinmuKubun::setKinku(1, "旧", "旧", 0));
    EXPECT_TRUE(DBKinmuKubun::replaceAllKinku({{1, "通常勤務", "通", 0}, {9, "公休", "休", 1}}));
    EXPECT_EQ(all(), (QList<QStringList>{{"1", "通常勤務", "通", "0"}, {"9", "公休", "休", "1"}}));

    runSql(File,
        "CREATE TRIGGER refuse BEFORE INSERT ON kinku WHEN NEW.kinku_code = 99 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(DBKinmuKubun::replaceAllKinku({{2, "早番", "早", 0}, {99, "x", "x", 0}}));
    EXPECT_EQ(all(), (QList<QStringList>{{"1", "通常勤務", "通", "0"}, {"9", "公休", "休", "1"}}));

    EXPECT_TRUE(DBKinmuKubun::replaceAllKinku({}));
    EXPECT_TRUE(all().isEmpty());
}

} // namespace
