#include "Form1Clock.h"

#include "MyDebug.h"

Form1Clock::Form1Clock(QObject* parent) : QObject(parent)
{
    DBG_LOG << "ctor.";
}
