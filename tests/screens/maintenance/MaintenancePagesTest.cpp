// What the maintenance folder adds to the page switchboard: exactly the pages
// it has built, under the screen names of the switchboard's table; the other
// codes stay "not built" (refused with 画面未実装).
#include "MaintenancePages.h"
#include "PageRegistry.h"

#include <gtest/gtest.h>

TEST(MaintenancePages, AddExactlyTheBuiltPages)
{
    for (int code : PageRegistry::tableCodes())
        PageRegistry::remove(code);
    registerMaintenancePages();
    const QList<int> built = {10, 11, 12, 13, 14, 15, 16, 52, 53, 57, 58, 59, 60, 61, 62, 63};
    QList<int> expected;
    for (int code : PageRegistry::tableCodes())
        if (!built.contains(code))
            expected << code;
    EXPECT_EQ(PageRegistry::notBuilt(), expected);
    for (int code : built) {
        SCOPED_TRACE(code);
        EXPECT_EQ(PageRegistry::screenName(code), PageRegistry::tableScreen(code));
    }
}
