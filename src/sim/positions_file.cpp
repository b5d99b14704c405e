/*
 * Formats the state of the bus's controllers and swaps it in for the previous file. The text is
 * complete before any file is opened, and a failure on the way leaves the old file in place.
 */
#include "sim/positions_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kvt::sim {

std::string positionsText(const Bus& bus)
{
    std::string out;
    for (const Controller* c : bus.controllers()) {
        char line[64];
        std::snprintf(line, sizeof line, "%d %lld %s\n", c->address(),
                      static_cast<long long>(c->position()), c->moving() ? "moving" : "idle");
        out += line;
    }
    return out;
}

std::optional<std::string> writePositionsFile(const std::string& path, const Bus& bus)
{
    const std::string temp = path + ".tmp";
    const std::string text = positionsText(bus);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return std::string(std::strerror(errno));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so a full disk shows in the check below, before the rename.
        out.close();
        if (!out) return std::string(std::strerror(errno));
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (!ec) return std::nullopt;
    // Taken before the clean-up, which overwrites ec.
    const std::string why = ec.message();
    std::filesystem::remove(temp, ec);
    return why;
}

}  // namespace kvt::sim
