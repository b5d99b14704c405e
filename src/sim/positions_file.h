#pragma once
// Where the simulated controllers stand, for a program watching from
// outside: one line per controller, "ADDR COUNTS moving|idle", in a file
// replaced whole so that a reader never sees half of it.
#include <optional>
#include <string>

#include "sim/bus.h"

namespace kvt::sim {

// The lines for every controller of the bus, in the bus's order.
std::string positionsText(const Bus& bus);

// Writes the lines to `path` + ".tmp" and renames that over `path`. Not
// synced: a reader on this machine needs the file whole, not durable, and
// the line must not wait for the disk. Nothing on success, otherwise the
// system's reason.
std::optional<std::string> writePositionsFile(const std::string& path, const Bus& bus);

}  // namespace kvt::sim
