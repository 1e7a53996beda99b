#pragma once

#include "support/peakmemory.h"

#include <QtGlobal>

#include <optional>
#include <type_traits>

#ifdef Q_OS_LINUX
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#endif

// Runs work in a forked child, whose memory this process's allocations do
// not blur, and returns the report it makes (a plain struct) with the
// child's high-water mark over what it started with. Linux only: elsewhere,
// and when the child reports nothing, empty.
namespace ChildMeasure {

template <class Report> struct Measured {
    Report report {};
    qint64 peakBytes = -1; // the child's VmHWM over its VmRSS at the start
};

template <class Report, class Work> std::optional<Measured<Report>> run(Work work)
{
    static_assert(std::is_trivially_copyable_v<Report>, "the report crosses a pipe as bytes");
#ifdef Q_OS_LINUX
#if defined(__GLIBC__)
    // What this process freed goes back to the system: the child cannot
    // reuse it unseen.
    malloc_trim(0);
#endif
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Measured<Report> measured;
        const qint64 start = PeakMemory::StatusBytes("VmRSS");
        // Else the mark starts at what the child shares: about start.
        PeakMemory::ResetHighWaterMark();
        measured.report = work([start] { return PeakMemory::StatusBytes("VmHWM") - start; });
        measured.peakBytes = PeakMemory::StatusBytes("VmHWM") - start;
        const bool written = ::write(channel[1], &measured, sizeof measured) == ssize_t(sizeof measured);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    Measured<Report> measured;
    const bool read = child > 0 && ::read(channel[0], &measured, sizeof measured) == ssize_t(sizeof measured);
    ::close(channel[0]);
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    if (!read)
        return std::nullopt;
    return measured;
#else
    (void)work;
    return std::nullopt;
#endif
}

} // namespace ChildMeasure
