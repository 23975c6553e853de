#pragma once

// Vellum's jobs: job 0 does nothing; job 1, requested at start-up, creates the
// request server on the first tick.

#include "sssys.h"

extern sssys_s ss_jobs;
extern const SSSysJob_s* const TBL_JOBS[];
extern const int TBL_JOBS_SIZE;

// Sets up ss_jobs with TBL_JOBS and requests job 1.
void init_jobs();
// One step of ss_jobs.
void jobs_main();
