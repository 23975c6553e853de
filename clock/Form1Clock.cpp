#include "Form1Clock.h"

#include "MyDebug.h"
#include "MyTimer.h"
#include "XSystem.h"

Form1Clock::Form1Clock(QObject* parent)
    : QObject(parent)
{
    DBG_LOG << "ctor.";
    // The scheduler's 300 ms tick is also the heartbeat the freeze watchdog
    // reads: it starts with the controller.
    MyTimer::getInstance();
    if (XSystem::mode() == XSystem::Basic)
        XSystem::getInstance()->initTelephoneLine(true);
}
