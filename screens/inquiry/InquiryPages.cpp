#include "InquiryPages.h"

#include "PageRegistry.h"

void registerInquiryPages()
{
    // Each inquiry page adds its factory here as it is built; page 6 is one
    // of two screens by operating mode, pages 4 and 7 share one.
}
