/*
 * Converts many inputs, each in a forked child process, with at most `jobs` children running at
 * once; the parent reads each child's standard error through a pipe and prints it when the child
 * ends. TakeBatchOption fills BatchOptions from the command line, BatchOutputName maps an input to
 * its path in the output folder, and RunBatch first refuses outputs that would collide and then
 * runs the rest. Failure lines and the progress line share standard error: before a message is
 * printed, the progress line is erased with a carriage return and the clear-to-end-of-line escape,
 * and it is redrawn after each file finishes.
 */
#include "batch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace fs = std::filesystem;

// True means only that args[i] was one of these options, even when its argument is bad, so the
// caller must also check `why`.
bool TakeBatchOption(const std::vector<std::string>& args, size_t& i, BatchOptions& options, std::string& why) {
    const std::string& arg = args[i];
    if (arg == "--quiet") {
        options.quiet = true;
        return true;
    }
    if (arg != "-o" && arg != "-j") return false;
    // An empty next argument counts as missing, so "-o ''" is refused rather than giving an empty
    // folder; i is then not advanced.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        why = arg + ": missing argument";
        return true;
    }
    const std::string& value = args[++i];
    if (arg == "-o") {
        options.folder = value;
        return true;
    }
    // At most four digits keeps stoi inside 0..9999 and away from its out-of-range throw; "0",
    // "abc" and "12345" all become 0 and get the error below.
    const bool digits = value.size() <= 4 && value.find_first_not_of("0123456789") == std::string::npos;
    options.jobs = digits ? std::stoi(value) : 0;
    if (options.jobs < 1) why = "-j: expected a number of jobs from 1 to 9999";
    return true;
}

// Example: folder "out" and extension ".png" turn "pics/cat.bmp" into "out/cat.png". "a.gif" and
// "a.bmp" both map to "out/a.png", which RunBatch then refuses for the second of them.
std::string BatchOutputName(const BatchOptions& options, const std::string& input) {
    fs::path name = fs::path(input).filename();
    name.replace_extension(options.extension);
    return (fs::path(options.folder) / name).string();
}

namespace {

// A file's identity, when it exists.
bool sameFile(const std::string& a, const std::string& b) {
    // equivalent reports an error when either path does not exist, as an output usually doesn't
    // yet; passing the error code keeps that from throwing, and it counts as not the same file.
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// Rounds to whole seconds: 3725.4 gives "1h02m", 75 gives "1m15s", 9.6 gives "10s".
std::string timeLeft(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, s / 60 % 60);
    else if (s >= 60) std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
    else std::snprintf(text, sizeof text, "%lds", s);
    return text;
}

// A child still at work, kept under its pid in RunBatch until waitpid reaps it.
struct Running {
    int errors;  // the read end of the child's standard error
    std::string input;
    // Everything the child has written to standard error so far.
    std::string said;
};

}  // namespace

int RunBatch(const BatchOptions& options, const std::vector<std::string>& inputs, const char* tool,
             const std::function<int(const std::string&, const std::string&)>& convertOne) {
    // hardware_concurrency may return 0, so at least one job always runs.
    const int jobs = options.jobs > 0 ? options.jobs : std::max(1, int(std::thread::hardware_concurrency()));
    // The progress line is drawn only on a terminal, so redirected standard error gets no
    // carriage-return lines.
    const bool progress = !options.quiet && isatty(STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    const size_t total = inputs.size();
    size_t done = 0;
    int failed = 0;

    // The time left is the mean time per finished file times the files still to go: 3 of 10 done
    // after 30 s gives 10 s × 7, shown as "1m10s left". Before the first file and after the last,
    // only the count shows.
    auto showProgress = [&] {
        if (!progress) return;
        std::string text = std::to_string(done) + "/" + std::to_string(total) + " files";
        if (done > 0 && done < total) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            text += ", " + timeLeft(elapsed / double(done) * double(total - done)) + " left";
        }
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        std::fflush(stderr);
    };
    // Every failure ends with a newline, so a child's last line without one does not run into the
    // next progress line.
    auto fail = [&](const std::string& line) {
        if (progress) std::fprintf(stderr, "\r\033[K");
        std::fprintf(stderr, "%s", line.c_str());
        if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
        ++failed;
    };

    // Outputs that would replace an input or each other are refused before anything is written.
    std::vector<std::string> outputs(total);
    // Maps each normalised absolute output path to the index of the first input that claimed it.
    std::map<std::string, size_t> claimed;
    std::vector<bool> refused(total, false);
    for (size_t k = 0; k < total; ++k) {
        outputs[k] = BatchOutputName(options, inputs[k]);
        // The key is built lexically, so two spellings of one output that does not exist yet
        // ("out/a.png", "out/./a.png") still compare equal; sameFile covers links and other names
        // of files that exist.
        const std::string key = fs::absolute(outputs[k]).lexically_normal().string();
        for (const std::string& input : inputs)
            if (sameFile(input, outputs[k]) || fs::absolute(input).lexically_normal().string() == key) refused[k] = true;
        if (refused[k]) {
            fail(std::string(tool) + ": " + inputs[k] + ": " + outputs[k] + " would replace an input");
            // Refused files count as done, so the progress count still reaches the total.
            ++done;
        } else if (auto [at, fresh] = claimed.emplace(key, k); !fresh) {
            refused[k] = true;
            fail(std::string(tool) + ": " + inputs[k] + ": " + outputs[k] + " is already the output of " +
                 inputs[at->second]);
            ++done;
        }
    }

    std::map<pid_t, Running> running;
    size_t next = 0;
    showProgress();
    // The outer loop runs until every input has been started and every child has been reaped; the
    // inner loop tops the running set up to `jobs`.
    while (next < total || !running.empty()) {
        while (next < total && int(running.size()) < jobs) {
            const size_t k = next++;
            if (refused[k]) continue;
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0) {
                fail(std::string(tool) + ": " + inputs[k] + ": cannot start a process");
                ++done;
                continue;
            }
            // Flushing before fork keeps buffered output from being written twice, once by the
            // parent and once by the child.
            std::fflush(nullptr);
            const pid_t child = fork();
            // In the child, standard error becomes the pipe's write end, so what convertOne writes
            // there reaches the parent; _exit follows an explicit flush and skips the parent's
            // atexit handlers and static destructors.
            if (child == 0) {
                close(pipeEnds[0]);
                dup2(pipeEnds[1], STDERR_FILENO);
                close(pipeEnds[1]);
                const int status = convertOne(inputs[k], outputs[k]);
                std::fflush(nullptr);
                _exit(status);
            }
            // The parent closes its copy of the write end; otherwise the final blocking read below
            // would never see end of file.
            close(pipeEnds[1]);
            if (child < 0) {
                close(pipeEnds[0]);
                fail(std::string(tool) + ": " + inputs[k] + ": cannot start a process");
                ++done;
                continue;
            }
            running[child] = Running{pipeEnds[0], inputs[k], ""};
        }
        // Reached only when every remaining input was refused or could not be started.
        if (running.empty()) break;
        // Each child's messages are read to their end, which comes when it exits.
        for (auto& [pid, job] : running) {
            char buffer[512];
            ssize_t got;
            // Non-blocking reads take what each child has written so far without waiting, so a
            // child is not left blocked on a full pipe while the parent waits for another one.
            fcntl(job.errors, F_SETFL, O_NONBLOCK);
            while ((got = read(job.errors, buffer, sizeof buffer)) > 0) job.said.append(buffer, size_t(got));
        }
        int status = 0;
        // Blocks until any child ends; a pid that is not in the map is skipped.
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0) break;
        auto at = running.find(ended);
        if (at == running.end()) continue;
        Running job = std::move(at->second);
        running.erase(at);
        char buffer[512];
        ssize_t got;
        // Back to blocking, so this read goes on until end of file, which comes once the child's
        // copies of the write end are closed.
        fcntl(job.errors, F_SETFL, 0);
        while ((got = read(job.errors, buffer, sizeof buffer)) > 0) job.said.append(buffer, size_t(got));
        close(job.errors);
        ++done;
        // A child ended by a signal also counts as failed.
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok) {
            // A failing child's own messages stand as its failure line; only a silent failure gets
            // the generic "failed".
            fail(job.said.empty() ? std::string(tool) + ": " + job.input + ": failed" : job.said);
        } else if (!job.said.empty()) {
            // Notes of a file that converted go out as they came.
            if (progress) std::fprintf(stderr, "\r\033[K");
            std::fprintf(stderr, "%s", job.said.c_str());
        }
        showProgress();
    }
    if (progress) std::fprintf(stderr, "\r\033[K");
    // 1 when any file was refused, could not start or failed.
    return failed ? 1 : 0;
}
