#include "core/ErrorTrackingReporter.h"

#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "core/VTLogger.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <iterator>
#include <sys/syscall.h>
#include <unistd.h>

namespace vtrl::helpers
{
const juce::String ErrorTrackingReporter::CRASH_REPORT_PREFIX { "crash-" };

namespace
{
//==============================================================================
// Everything the fatal-signal handler reads is prepared beforehand in fixed storage: the handler itself
// allocates nothing, takes no lock and calls only async-signal-safe functions (open, write, rename, close,
// clock_gettime, getpid, the thread id system call, sigaction, raise, pause), plus backtrace and
// backtrace_symbols_fd, which are made safe by a first call outside the handler that loads what they need.

constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS };
constexpr int maxFrames = 128;
constexpr size_t altStackSize = 64 * 1024;

struct UserSlot
{
    bool present = false;
    char id[16] {};
    char emailDigest[33] {};
};

struct CrashState
{
    char folder[4096] {};
    char release[512] {};

    // Written by setUser into the slot not in use, then published by switching activeUser.
    UserSlot users[2];
    std::atomic<int> activeUser { 0 };

    struct sigaction previous[std::size (fatalSignals)] {};
    stack_t previousAltStack {};
    void* altStack = nullptr;

    // The thread writing a report; 0 while none is.
    std::atomic<long> reportingThread { 0 };
};

CrashState crashState;
std::atomic<bool> reportingStarted { false };

const char* signalName (int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "signal";
    }
}

/** Text put together in a fixed buffer; what does not fit is cut off. */
template <size_t capacity> class FixedText
{
public:
    FixedText& text (const char* s)
    {
        while (*s != 0 && length < capacity - 2)
            buffer[length++] = *s++;
        return *this;
    }

    FixedText& number (long long value)
    {
        if (value < 0)
        {
            text ("-");
            return unsignedNumber (static_cast<unsigned long long> (-(value + 1)) + 1);
        }
        return unsignedNumber (static_cast<unsigned long long> (value));
    }

    FixedText& unsignedNumber (unsigned long long value)
    {
        char digits[24];
        int count = 0;

        do
        {
            digits[count++] = static_cast<char> ('0' + value % 10);
            value /= 10;
        } while (value != 0);

        while (count > 0 && length < capacity - 2)
            buffer[length++] = digits[--count];
        return *this;
    }

    FixedText& hex (unsigned long long value)
    {
        text ("0x");
        for (int shift = 60; shift >= 0; shift -= 4)
            if (length < capacity - 2)
                buffer[length++] = "0123456789abcdef"[(value >> shift) & 0xf];
        return *this;
    }

    /** The text, terminated. */
    const char* get()
    {
        buffer[length] = 0;
        return buffer;
    }

    /** Writes the text and a line break to the file, then starts again. */
    void writeLineTo (int fd)
    {
        buffer[length++] = '\n';
        size_t done = 0;

        while (done < length)
        {
            const auto written = ::write (fd, buffer + done, length - done);

            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            done += static_cast<size_t> (written);
        }

        length = 0;
    }

private:
    char buffer[capacity];
    size_t length = 0;
};

void writeCrashReport (int signal, const siginfo_t* info)
{
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    const auto pid = ::getpid();
    const auto seconds = static_cast<long long> (now.tv_sec);

    // Written under a hidden temporary name and renamed when complete, so that no half-written report is
    // ever taken for a finished one.
    FixedText<4608> finalPath, temporaryPath;
    finalPath.text (crashState.folder).text ("/crash-").number (seconds).text ("-").number (pid).text (".txt");
    temporaryPath.text (crashState.folder).text ("/.crash-").number (seconds).text ("-").number (pid).text (".tmp");

    const int fd = ::open (temporaryPath.get(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    if (fd < 0)
        return;

    FixedText<1024> line;
    line.text ("Velkora Harbex crash report").writeLineTo (fd);
    line.text ("release: ").text (crashState.release).writeLineTo (fd);

    const auto& user = crashState.users[crashState.activeUser.load() & 1];

    if (user.present)
    {
        line.text ("user.id: ").text (user.id).writeLineTo (fd);
        line.text ("user.email: ").text (user.emailDigest).writeLineTo (fd);
    }

    line.text ("signal: ").number (signal).text (" ").text (signalName (signal)).writeLineTo (fd);

    if (info != nullptr)
    {
        line.text ("code: ").number (info->si_code).writeLineTo (fd);
        line.text ("address: ").hex (reinterpret_cast<unsigned long long> (info->si_addr)).writeLineTo (fd);
    }

    line.text ("process: ").number (pid).writeLineTo (fd);
    line.text ("thread: ").number (::syscall (SYS_gettid)).writeLineTo (fd);
    line.text ("time: ").number (seconds).writeLineTo (fd);
    line.text ("stack:").writeLineTo (fd);

    void* frames[maxFrames];
    const int count = ::backtrace (frames, maxFrames);
    ::backtrace_symbols_fd (frames, count, fd);

    line.text ("end of report").writeLineTo (fd);
    ::fsync (fd);
    ::close (fd);
    ::rename (temporaryPath.get(), finalPath.get());
}

size_t indexOfSignal (int signal)
{
    for (size_t i = 0; i < std::size (fatalSignals); ++i)
        if (fatalSignals[i] == signal)
            return i;

    return 0;
}

void onFatalSignal (int signal, siginfo_t* info, void*)
{
    const long self = ::syscall (SYS_gettid);
    long expected = 0;

    if (!crashState.reportingThread.compare_exchange_strong (expected, self))
    {
        if (expected == self)
        {
            // The report itself failed: end at once with the signal's default action.
            struct sigaction fallback
            {
            };
            fallback.sa_handler = SIG_DFL;
            ::sigaction (signal, &fallback, nullptr);
            ::raise (signal);
            return;
        }

        // Another thread is writing its report and will end the process.
        for (;;)
            ::pause();
    }

    writeCrashReport (signal, info);

    // Hand the signal on to what was there before (by default: end the process, with a core dump where
    // the system keeps one). The raised signal waits until this handler returns; a fault would come back
    // anyway when its instruction runs again.
    ::sigaction (signal, &crashState.previous[indexOfSignal (signal)], nullptr);
    ::raise (signal);
}

bool copyInto (char* target, size_t size, const juce::String& text)
{
    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes >= size)
        return false;

    std::memcpy (target, text.toRawUTF8(), bytes);
    target[bytes] = 0;
    return true;
}

bool installHandlers (const juce::File& folder, const juce::String& release)
{
    if (!copyInto (crashState.folder, sizeof (crashState.folder), folder.getFullPathName())
        || !copyInto (crashState.release, sizeof (crashState.release), release))
        return false;

    // Loads the unwinder now, so that the handler's first call needs no allocation.
    void* warmUp[4];
    ::backtrace (warmUp, 4);

    // An alternate stack lets the handler run even when the failing thread has run out of stack. It
    // serves the thread that starts reporting (the message thread).
    crashState.altStack = std::malloc (altStackSize);

    if (crashState.altStack != nullptr)
    {
        stack_t stack {};
        stack.ss_sp = crashState.altStack;
        stack.ss_size = altStackSize;
        stack.ss_flags = 0;

        if (::sigaltstack (&stack, &crashState.previousAltStack) != 0)
        {
            std::free (crashState.altStack);
            crashState.altStack = nullptr;
        }
    }

    struct sigaction action
    {
    };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    for (size_t i = 0; i < std::size (fatalSignals); ++i)
        ::sigaction (fatalSignals[i], &action, &crashState.previous[i]);

    return true;
}

void removeHandlers()
{
    for (size_t i = 0; i < std::size (fatalSignals); ++i)
        ::sigaction (fatalSignals[i], &crashState.previous[i], nullptr);

    if (crashState.altStack != nullptr)
    {
        ::sigaltstack (&crashState.previousAltStack, nullptr);
        std::free (crashState.altStack);
        crashState.altStack = nullptr;
    }

    crashState.users[0].present = crashState.users[1].present = false;
}
} // namespace

//==============================================================================
ErrorTrackingReporter::ErrorTrackingReporter (const juce::String& version)
    : ErrorTrackingReporter (
        Options { releaseFor (version), UserSettings::readValue (UserSettings::ERROR_REPORTING_DSN), getReportsFolder() })
{
}

ErrorTrackingReporter::ErrorTrackingReporter (const Options& options) : m_options (options)
{
    if (reportingStarted.exchange (true))
        return;

    if (!m_options.reportsFolder.createDirectory() || !installHandlers (m_options.reportsFolder, m_options.release))
    {
        VTLogger::writeToLog ("Error reporting could not start: no report folder at " + m_options.reportsFolder.getFullPathName(),
                              LogLevel::Error);
        reportingStarted = false;
        return;
    }

    m_active = true;
}

ErrorTrackingReporter::~ErrorTrackingReporter()
{
    if (!m_active)
        return;

    removeHandlers();
    reportingStarted = false;
}

juce::String ErrorTrackingReporter::releaseFor (const juce::String& version)
{
    return "velkora-harbex@" + version;
}

juce::File ErrorTrackingReporter::getReportsFolder()
{
    return FoldersManager::getPropertiesFolder().getChildFile ("ErrorReports");
}

void ErrorTrackingReporter::setUserIdentity (int id, const juce::String& email)
{
    const auto digest = juce::MD5 (email.toUTF8()).toHexString();
    const juce::ScopedLock sl (m_userLock);

    auto* user = new juce::DynamicObject();
    user->setProperty ("id", juce::String (id));
    user->setProperty ("email", digest);
    m_user = juce::var (user);

    if (!m_active)
        return;

    const int next = 1 - crashState.activeUser.load();
    auto& slot = crashState.users[next];
    copyInto (slot.id, sizeof (slot.id), juce::String (id));
    copyInto (slot.emailDigest, sizeof (slot.emailDigest), digest);
    slot.present = true;
    crashState.activeUser = next;
}

void ErrorTrackingReporter::removeUser()
{
    const juce::ScopedLock sl (m_userLock);
    m_user = juce::var();

    if (!m_active)
        return;

    const int next = 1 - crashState.activeUser.load();
    crashState.users[next].present = false;
    crashState.activeUser = next;
}

juce::var ErrorTrackingReporter::getUser() const
{
    const juce::ScopedLock sl (m_userLock);
    return m_user;
}
} // namespace vtrl::helpers
