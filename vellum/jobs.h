#pragma once

// Vellum's jobs: job 0 does nothing; job 1, requested at start-up, creates the
// request server on the first tick.

#include "sssys.h"

extern const SSSysJob_s* const TBL_JOBS[];
extern const int TBL_JOBS_SIZE;

// Sets up the sequencer (VellumState::ss_jobs) with TBL_JOBS and its work
// area, and requests job 1.
void init_jobs();
// One step of the sequencer.
void jobs_main();
