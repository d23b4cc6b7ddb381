// Work done in a process of its own that ends without a word, as a killed program does: what it
// left on disk is what the next start finds.
#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// Runs work in a forked child, which ends with work's answer (or sooner, by _exit from within).
// Answers the child's exit status; -1 when it could not run or did not exit.
inline int ExitOfChild(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
