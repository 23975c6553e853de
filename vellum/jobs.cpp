/*
 * Defines the job table and drives the sequencer over it, with the state and work area held in
 * VellumState. init_jobs must come before the first jobs_main.
 */
#include "jobs.h"

#include "GuiModule.h"
#include "VellumState.h"
#include "gui_event.h"

#include <cstdio>

namespace
{

void jobs_noop_prolog(sssys_s*, void*)
{
    std::printf("%s()\n", "jobs_noop_prolog");
}

void aa_test_prolog(sssys_s*, void*)
{
    // No touch area is installed while the request server is being created.
    guiSetProps(nullptr, 0);
    GuiModule::getInstance(QStringLiteral("/tmp/vellum.uds"));
}

void aa_test_epilog(sssys_s*, void*)
{
    guiSetProps(nullptr, 0);
}

const SSSysJob_s sj_jobs_noop = {jobs_noop_prolog, nullptr, nullptr};
const SSSysJob_s sj_aa_test = {aa_test_prolog, nullptr, aa_test_epilog};

} // namespace

// A job's number is its index here, so reordering changes what init_jobs requests.
const SSSysJob_s* const TBL_JOBS[] = {&sj_jobs_noop, &sj_aa_test};
const int TBL_JOBS_SIZE = int(sizeof TBL_JOBS / sizeof TBL_JOBS[0]);

void init_jobs()
{
    VellumState& s = vellumState();
    sssysInit(&s.ss_jobs, TBL_JOBS, TBL_JOBS_SIZE, s.jobsWork);
    sssysRequest(&s.ss_jobs, 1);
}

void jobs_main()
{
    sssysMain(&vellumState().ss_jobs, nullptr);
}
