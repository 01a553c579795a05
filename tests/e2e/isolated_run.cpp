/*
 * Runs a script in a forked child and reports how that child ended. The child arms an optional
 * alarm, runs the script, and writes a one-character verdict, the transcript and the `afterwards`
 * text down a pipe. It may then run the leak checker and exits with a status that the parent
 * decodes into a `RunEnd`. The parent reads the pipe to its end before waiting, so a transcript
 * larger than the pipe's buffer cannot stall the child. The second overload keeps only runs that
 * finished.
 */
#include "isolated_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through `__has_feature` and GCC through `__SANITIZE_ADDRESS__`,
// so both checks are needed.
#define LUMORA_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_LEAK_CHECKER 1
#endif
#ifdef LUMORA_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The child's exit status when the leak checker reported; the report itself goes to standard error.
constexpr int kLeakStatus = 23;

}  // namespace

IsolatedRun RunIsolated(const std::string& script, const ScriptOptions& options, unsigned seconds, bool checkLeaks,
                        const std::function<std::string()>& afterwards) {
    // `end` starts as `kCrashed`, so a failed pipe or fork returns a crashed run.
    IsolatedRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return run;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        // The alarm's default action ends the child, which the parent tells from a crash by the signal.
        ::signal(SIGALRM, SIG_DFL);
        if (seconds) ::alarm(seconds);
        ScriptResult r = RunScript(script, options);
        // The leading "1" or "0" carries `r.ok`; the parent strips it off again.
        std::string text = (r.ok ? "1" : "0") + r.transcript + (afterwards ? afterwards() : "");
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(pipeFds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::close(pipeFds[1]);
        int status = 0;
#ifdef LUMORA_LEAK_CHECKER
        // The leak check runs after the pipe is closed, so the parent already has the transcript
        // when status 23 marks a leak.
        if (checkLeaks && __lsan_do_recoverable_leak_check() != 0) status = kLeakStatus;
#else
        (void)checkLeaks;
#endif
        ::_exit(status);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!text.empty()) {
        run.ok = text[0] == '1';
        run.transcript = text.substr(1);
    }
    run.status = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                     : "exit " + std::to_string(WEXITSTATUS(status));
    // Only SIGALRM counts as a hang. Any other signal, such as 6 (status "signal 6"), and any exit
    // status other than 0 or 23 leave `end` at `kCrashed`.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) run.end = RunEnd::kHung;
    else if (WIFEXITED(status) && WEXITSTATUS(status) == kLeakStatus) run.end = RunEnd::kLeaked;
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty()) run.end = RunEnd::kFinished;
    return run;
}

bool RunIsolated(const std::string& script, const ScriptOptions& options, std::string& transcript, bool& ok) {
    // No time bound and no leak check are used here.
    IsolatedRun run = RunIsolated(script, options, 0, false);
    if (run.end != RunEnd::kFinished) return false;
    ok = run.ok;
    transcript = run.transcript;
    return true;
}
