// Many inputs converted into one folder: each file in a process of its own, several at once, a progress
// line on a terminal, one line for each file that fails.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct BatchOptions {
    std::string folder;     // -o DIR: the outputs go here; empty: one input, one output
    std::string extension;  // the output's, from --format: ".gif", ".png", ...
    int jobs = 0;           // -j N; 0: the number of cores
    bool quiet = false;     // --quiet: no progress line
};

// Takes -o DIR, -j N and --quiet at args[i], moving i past their argument. Returns false when args[i] is none
// of them; sets `why` when it is one but its argument is missing or wrong.
bool TakeBatchOption(const std::vector<std::string>& args, size_t& i, BatchOptions& options, std::string& why);

// The output file for `input` in the folder: its name with the extension in place of its own.
std::string BatchOutputName(const BatchOptions& options, const std::string& input);

// Converts every input with `convertOne(input, output)` (0 done, else failed; what it writes to standard error
// is its failure line), in child processes, options.jobs at a time. An input whose output would replace an
// input, or another input's output, fails without being converted. Returns 0 when every file was converted,
// else 1.
int RunBatch(const BatchOptions& options, const std::vector<std::string>& inputs, const char* tool,
             const std::function<int(const std::string& input, const std::string& output)>& convertOne);
