#pragma once

// The freeze watchdog thread body: every period it checks that selftick has
// moved unless a heartbeat hold exists; on a stall it starts the power-off
// program and ends the process with exit code 1. Never returns.
void* self_watcher(void*);

// The check period, 15 s on the terminal; tests shorten it.
void setSelfWatcherPeriodMs(int ms);
int selfWatcherPeriodMs();

// What one check of the watchdog found.
enum class SelfWatchVerdict {
    Alive, // the heartbeat moved since the previous check
    Suspended, // a hold existed: never a stall
    Stalled, // the heartbeat stood still with the flag clear
};

struct SelfWatchStep {
    SelfWatchVerdict verdict;
    int remembered; // the heartbeat to compare the next check against
};

// The decision of one check, apart from the sleeping and the shared globals so
// it can be tried case by case. `remembered` is the heartbeat kept from the
// previous check, `current` the value of selftick now and `suspended`
// whether a hold exists. While suspended the watchdog beats the heartbeat itself
// before it decides, so `current` then already holds that beat: the first check
// after the suspension needs a beat of the application's own.
SelfWatchStep selfWatchStep(int remembered, int current, bool suspended);
