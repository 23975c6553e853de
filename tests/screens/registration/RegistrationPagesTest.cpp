// What the registration folder adds to the page switchboard: exactly the
// pages it has built, under the screen names of the switchboard's table; the
// other codes stay "not built" (refused with 画面未実装).
#include "PageRegistry.h"
#include "RegistrationPages.h"

#include <gtest/gtest.h>

TEST(RegistrationPages, AddExactlyTheBuiltPages)
{
    for (int code : PageRegistry::tableCodes())
        PageRegistry::remove(code);
    registerRegistrationPages();
    const QList<int> built = {17, 18, 19, 20, 46, 47, 48, 49, 50, 51};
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
