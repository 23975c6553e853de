// What the inquiry folder adds to the page switchboard: exactly the pages it
// has built, under the screen names of the switchboard's table; the other
// codes stay "not built" (refused with 画面未実装).
#include "InquiryPages.h"
#include "PageRegistry.h"

#include <gtest/gtest.h>

TEST(InquiryPages, AddExactlyTheBuiltPages)
{
    for (int code : PageRegistry::tableCodes())
        PageRegistry::remove(code);
    registerInquiryPages();
    const QList<int> built = {1, 2, 3, 4, 6, 7, 9};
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
