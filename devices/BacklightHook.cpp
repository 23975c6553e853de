/*
 * One static pointer holds the hook; a later install replaces it.
 */
#include "BacklightHook.h"

BacklightHook::Waker BacklightHook::s_waker = nullptr;

void BacklightHook::install(Waker waker)
{
    s_waker = waker;
}

bool BacklightHook::wake()
{
    return s_waker ? s_waker() : false;
}
