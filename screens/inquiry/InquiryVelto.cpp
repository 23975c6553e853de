/*
 * Hands out the installed proxy, or the process-wide one while none is installed.
 */
#include "InquiryVelto.h"

#include "VeltoWarker.h"

namespace
{

VeltoWarker* g_proxy = nullptr;

} // namespace

VeltoWarker* InquiryVelto::proxy()
{
    return g_proxy ? g_proxy : VeltoWarker::getInstance();
}

void InquiryVelto::setProxy(VeltoWarker* proxy)
{
    g_proxy = proxy;
}
