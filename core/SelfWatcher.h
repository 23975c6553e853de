#pragma once

// The freeze watchdog thread body: every period it checks that selftick has
// moved unless selfcheckpass is set; on a stall it starts the power-off
// program and ends the process with exit code 1. Never returns.
void* self_watcher(void*);

// The check period, 15 s on the terminal; tests shorten it.
void setSelfWatcherPeriodMs(int ms);
int selfWatcherPeriodMs();
