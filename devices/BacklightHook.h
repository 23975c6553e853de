#pragma once

// A card read switches the display's backlight on and re-arms its switch-off
// deadline. The scheduler that owns the backlight sits above the device
// modules, so it reaches them through this hook: the application's start-up
// installs a function that calls the scheduler (and answers whether the
// backlight was off); tests install their own. With no hook installed a card
// read wakes nothing.
class BacklightHook
{
public:
    using Waker = bool (*)();

    static void install(Waker waker);
    // Calls the installed function; false when there is none.
    static bool wake();

private:
    static Waker s_waker;
};
