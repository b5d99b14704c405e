#pragma once
// The two ends of a served line in stagectl: `serve`, which opens the port
// and serves it, and the attaching of any other command to a panel (the
// window or a serve) that holds its port.
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "serving/commands.h"

namespace kvt::cli {

// Opens the port and serves it until `end` is called (SIGTERM, Ctrl-C; set
// while serving): what runs stops after the move on the line, what waits is
// answered "error: server stopping", every answer is written, then each
// connection closes. The exit status.
int serveLine(Commands& commands, Frontend& front, const Options& o, std::function<void(const std::string&)>& end);

// When a panel serves o.port, carries the command (or the session) out
// through it and gives the exit status; nothing when none serves it.
// `interrupts` counts Ctrl-C, which also makes `wakeFd` readable.
std::optional<int> attachIfServed(const Options& o, const std::vector<std::string>& args, int wakeFd,
                                  const volatile std::sig_atomic_t& interrupts);

}  // namespace kvt::cli
