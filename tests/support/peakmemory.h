#pragma once

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// This process's memory as Linux tells it in /proc/self/status.
namespace PeakMemory {

// A field ("VmRSS", "VmHWM") in bytes; -1 where there is none.
inline qint64 StatusBytes(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    const size_t length = std::strlen(name);
    char line[256];
    qint64 kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            kb = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return kb < 0 ? -1 : kb * 1024;
}

// Starts the high-water mark (VmHWM) again from the memory in use now;
// false where the system does not let it.
inline bool ResetHighWaterMark()
{
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

} // namespace PeakMemory
