// What the process's log lost: kept by the log's writer (foundation/logfile.cpp), read by a run that
// tells it at its end.
#pragma once

#include <string>

// The first log of the process that could not be opened or written (its name, "" when none) and why
// ("cannot be opened: ...", "cannot be written: ..."). Each log's loss is told on standard error when
// it happens, once.
struct LogLoss {
    std::string name;
    std::string why;
};
LogLoss log_loss();
