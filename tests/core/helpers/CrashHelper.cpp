// Starts error reporting, then crashes on purpose, for the reporter's tests:
//     vt_crash_helper <report folder> <segv | abort | thread> [<user id> <e-mail>]
// "thread" makes the bad memory access on a second thread.
#include "core/ErrorTrackingReporter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer takes fatal signals for itself: when the reporter hands the signal on to the default
// action, the sanitizer's own handler catches the fault coming back and ends the process with its exit code
// (66) instead of the signal. Left to the system, the helper dies of the signal as a release build does.
extern "C" const char* __tsan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}
#endif

namespace
{
struct User
{
    int id = 0;
    juce::String email;
};
} // namespace

// Kept out of line and exported, so that the report's stack names it.
__attribute__ ((noinline)) void crashOnPurpose (const char* mode)
{
    if (std::strcmp (mode, "abort") == 0)
        std::abort();

    // A write to an address that is never mapped.
    *reinterpret_cast<volatile int*> (static_cast<std::uintptr_t> (16)) = 1;
}

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    vtrl::helpers::ErrorTrackingReporter reporter (
        { "velkora-harbex@9.8.7-test", "https://0123@errors.velkora.example/1", juce::File (argv[1]) });

    if (!reporter.isActive())
        return 3;

    if (argc >= 5)
        reporter.setUser (std::make_shared<User> (User { std::atoi (argv[3]), juce::String::fromUTF8 (argv[4]) }));

    if (std::strcmp (argv[2], "thread") == 0)
    {
        std::thread worker ([] { crashOnPurpose ("segv"); });
        worker.join();
    }
    else
    {
        crashOnPurpose (argv[2]);
    }

    return 0;
}
