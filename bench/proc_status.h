#pragma once
// A figure of this process from /proc/self/status ("VmRSS:", "VmHWM:"), in kB;
// -1 where the system has no such file.
#include <fstream>
#include <string>

inline long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = key;
    while (std::getline(in, line))
        if (line.compare(0, k.size(), k) == 0) return std::stol(line.substr(k.size() + 1));
    return -1;
}
