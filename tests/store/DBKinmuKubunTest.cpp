/*
 * Checks that replacing the kinku table is all or nothing: the new list takes the place of the old
 * rows, or a failure leaves them as they were.
 */
#include "DBKinmuKubun.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

namespace
{

const QString File = QStringLiteral("../DB/kinmukubun.db");

QList<QStringList> kinkus()
{
    return rowsOf(File, "SELECT kinku_code, name, name_s, holiday FROM kinku ORDER BY rowid");
}

class KinkuTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runSql(File, "DELETE FROM kinku");
        runSql(File, "INSERT INTO kinku (kinku_code, name, name_s, holiday) VALUES "
                     "(1, '旧勤務', '旧', 0)");
    }
    TestRoot root;
};

TEST_F(KinkuTable, AReplacementHoldsExactlyTheDownloadedCategories)
{
    EXPECT_TRUE(DBKinmuKubun::replaceAllKinku(
        {{1, "通常勤務", "通", 0}, {9, "公休", "休", 1}}));
    EXPECT_EQ(kinkus(), (QList<QStringList>{{"1", "通常勤務", "通", "0"}, {"9", "公休", "休", "1"}}));
}

TEST_F(KinkuTable, AReplacementThatFailsHalfWayKeepsTheOldCategories)
{
    // The trigger refuses only code 9. The old row can therefore be left alone in the table only
    // if everything done before the abort, including any insert of code 1, is undone.
    runSql(File, "CREATE TRIGGER f BEFORE INSERT ON kinku WHEN NEW.kinku_code = 9 "
                 "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    EXPECT_FALSE(DBKinmuKubun::replaceAllKinku({{1, "通常勤務", "通", 0}, {9, "公休", "休", 1}}));
    EXPECT_EQ(kinkus(), (QList<QStringList>{{"1", "旧勤務", "旧", "0"}}));
}

} // namespace
