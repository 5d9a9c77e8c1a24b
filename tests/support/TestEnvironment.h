#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vt::test
{
/** The factor by which a test stretches the bound of a wait on heavy work (never a check) in a ThreadSanitizer
    build: every memory access is checked there and nothing is inlined, so work made of many small calls runs
    ten to thirty times slower than in a plain Debug build. */
#if defined(__SANITIZE_THREAD__)
inline constexpr int sanitizerSlowdown = 4;
#else
inline constexpr int sanitizerSlowdown = 1;
#endif

/** Runs the message loop until the condition holds or the deadline passes; true when it held. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Runs the message loop for a while, delivering whatever has been posted (to show that nothing more arrives). */
void runMessageLoopFor (int milliseconds);

/** Runs the message loop until every message posted before the call has been delivered (a marker posted now
    arrives after them); false if that took longer than the bound. */
bool deliverPostedMessages (int timeoutMs = 5000);

/** Waits off the message loop (for conditions set by other threads) until true or the deadline passes. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** How far some work has come, in any form: a wait on progress sees the work advance while this changes. */
using ProgressMark = std::function<juce::String()>;

/** Runs the message loop until the condition holds while the work keeps moving: gives up once the progress mark
    has stood still for stallMs, or after maxMs in all. For work whose length depends on the machine's load
    (a loaded machine slows the work down without stopping it); true when the condition held. */
bool runMessageLoopWhileProgressing (const std::function<bool()>& condition, const ProgressMark& progress,
                                     int stallMs = 10000, int maxMs = 600000);

/** The same off the message loop (for conditions set by other threads or processes). */
bool waitWhileProgressing (const std::function<bool()>& condition, const ProgressMark& progress, int stallMs = 10000,
                           int maxMs = 600000);

/** The processor time a process of this machine has used so far, in clock ticks (its own threads, not its
    children); -1 when there is no such process. A process that is working moves it on, however loaded the
    machine is; one that waits leaves it. */
juce::int64 processorTicksOf (int pid);

/** The processor time the threads of this process other than the calling one have used so far, in clock ticks:
    the work of its tasks, which a wait on the calling thread (a message loop that looks now and then) leaves as it
    is. */
juce::int64 processorTicksOfOtherThreads();

/** The processor time the processes this one started, and theirs, have used so far, in clock ticks (a helper
    program, a display of its own): those that work move it on, those that wait leave it. */
juce::int64 processorTicksOfDescendants();

/** How far the work of this process's other threads and of the given processes (the service emulator) has come:
    a wait on it lasts while any of them works. */
ProgressMark workOf (std::initializer_list<int> pids = {});

/** The temporary home folder of this test process (HOME and the XDG folders lie inside it). */
juce::File getTestHome();

/** A fresh, empty temporary folder inside the test home, deleted with the process's home. */
juce::File makeTempFolder (const juce::String& prefix = "tmp");

/** Makes an empty file in the folder whose name is the bytes as they stand (which need not be UTF-8, as a file
    system allows); true when it was made. */
bool makeFileNamedByBytes (const juce::File& folder, const char* name);

/** The source tree's root. */
juce::File getSourceRoot();
} // namespace vt::test
