#pragma once

// A small job sequencer: one job runs at a time; a job has a prolog (once when
// it starts), a main (every step while it runs) and an epilog (when the
// sequencer leaves it), each optional.

#include <cstdint>

struct sssys_s;

using SSSysOp = void (*)(sssys_s* sys, void* arg);

struct SSSysJob_s {
    SSSysOp prolog;
    SSSysOp main;
    SSSysOp epilog;
};

constexpr uint16_t kSsJobNone = 0xFFFF;
constexpr uint16_t kSsJobStarted = 0x8000; // set in `current` once the prolog has run
constexpr uint16_t kSsJobIndex = 0x7FFF;

struct sssys_s {
    uint16_t current; // index of the running job, kSsJobStarted once started
    uint16_t requested; // job to switch to, kSsJobNone when none
    uint16_t previous; // job that was left, kSsJobNone when none
    const SSSysJob_s* const* table; // entries may be empty
    int tableSize;
    void* work; // handed to the jobs
};

// Job 0 not started, nothing requested, no previous job.
void sssysInit(sssys_s* sys, const SSSysJob_s* const* table, int tableSize, void* work);
// Asks for a switch to job `index` at the next step.
void sssysRequest(sssys_s* sys, uint16_t index);
// One step.
void sssysMain(sssys_s* sys, void* arg);
