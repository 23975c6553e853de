#pragma once

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

// Runs `call` and tells whether it left a program running in the background.
//
// For the length of the call this process adopts what its children leave
// behind (a child subreaper), and the command runner waits for the child that
// starts a detached program: such a program is this process's child by the
// time the call returns, whether it has recorded itself yet or not. So a check
// that nothing was started in the background needs no waiting, and a slow
// machine cannot make it pass.
namespace background_programs_detail
{
inline bool hasChildren()
{
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}
// Programs adopted by an earlier call end on their own; those that have
// ended are collected here.
inline bool noChildLeft()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) { }
    return !hasChildren();
}
} // namespace background_programs_detail

inline bool startsABackgroundProgram(const std::function<void()>& call)
{
    using namespace background_programs_detail;
    EXPECT_TRUE(QTest::qWaitFor(noChildLeft, 30000))
        << "a child process from before the call is still running";
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    call();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    return hasChildren();
}
