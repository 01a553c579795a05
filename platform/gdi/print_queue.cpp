// Handing a finished document to a print queue of the host's printing system through its "lp" command.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_core.h"

namespace gdi {

namespace {

constexpr size_t kMostMessage = 400;

// The last line lp wrote, which holds its reason when it fails.
std::string lastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    size_t cut = text.find_last_of('\n');
    if (cut != std::string::npos) text.erase(0, cut + 1);
    if (text.size() > kMostMessage) text.resize(kMostMessage);
    return text;
}

}  // namespace

bool SendToPrintQueue(const PrintQueueJob& job, std::string& why) {
    // The arguments go to lp as they are, never through a shell: the queue and title come from outside.
    std::vector<std::string> words = {"lp"};
    if (!job.queue.empty()) words.insert(words.end(), {"-d", job.queue});
    words.insert(words.end(), {"-n", std::to_string(job.copies), "-t", job.title, job.file});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int failure[2], output[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        why = std::string("\"lp\" could not be started: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        why = std::string("\"lp\" could not be started: ") + std::strerror(errno);
        ::close(failure[0]);
        ::close(failure[1]);
        return false;
    }
    pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec; a failed exec sends its errno back.
        int none = ::open("/dev/null", O_RDONLY);
        if (none >= 0) ::dup2(none, 0);
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        ::execvp("lp", argv.data());
        int error = errno;
        ssize_t written = ::write(failure[1], &error, sizeof error);
        (void)written;
        ::_exit(127);
    }
    const int forkError = errno;
    ::close(failure[1]);
    ::close(output[1]);
    if (child < 0) {
        ::close(failure[0]);
        ::close(output[0]);
        why = std::string("\"lp\" could not be started: ") + std::strerror(forkError);
        return false;
    }
    std::string said;
    char buffer[512];
    for (;;) {
        ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (said.size() < 64 * 1024) said.append(buffer, size_t(n));
    }
    ::close(output[0]);
    int execError = 0;
    ssize_t got;
    do got = ::read(failure[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    ::close(failure[0]);
    int status = 0;
    pid_t waited;
    do waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        why = std::string("the end of \"lp\" cannot be known: ") + std::strerror(errno);
        return false;
    }
    if (got == ssize_t(sizeof execError)) {
        why = execError == ENOENT ? "the command \"lp\" was not found (the CUPS client programs are not installed)"
                                  : std::string("\"lp\" could not be started: ") + std::strerror(execError);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::string reason = lastLine(said);
    if (!reason.empty()) why = reason;
    else if (WIFSIGNALED(status)) why = "\"lp\" was ended by signal " + std::to_string(WTERMSIG(status));
    else why = "\"lp\" ended with status " + std::to_string(WEXITSTATUS(status));
    return false;
}

}  // namespace gdi
