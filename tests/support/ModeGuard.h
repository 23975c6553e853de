#pragma once

#include "XSystem.h"

// Sets the operating mode for a test and puts the previous one back when the
// test ends.
class ModeGuard
{
public:
    explicit ModeGuard(XSystem::_xmode mode)
        : m_old(XSystem::mode())
    {
        XSystem::setMode(mode);
    }
    ~ModeGuard() { XSystem::setMode(XSystem::_xmode(m_old)); }
    ModeGuard(const ModeGuard&) = delete;
    ModeGuard& operator=(const ModeGuard&) = delete;

private:
    int m_old;
};
