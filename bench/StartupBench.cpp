// Start-up as a user meets it, measured inside the process: from the launch (the time the script passes in
// VT_BENCH_T0_NS, taken just before it starts the program) until the signed-in main window is shown, then
// until the process is idle with the library loaded; the resident memory then; and the longest wait of a
// message posted to the message thread (a probe thread posts one every 5 ms and measures how late it runs).
//
//   vt_startup_bench full    the application (automatic sign-in with the stored record), the media library
//                            manager made as the views make it on first use; with VT_BENCH_CYCLE=1 it then
//                            signs out, signs in again through the login window and measures once more
//
// Whenever the login window shows (no stored record yet, or after the sign-out), the bench types the account
// given in VT_BENCH_EMAIL and VT_BENCH_PASSWORD into it and presses its login button, as a user would; the
// application itself has no way to sign in other than its login window and the stored record.
//   vt_startup_bench bare    a JUCE application of the same build that opens one window: the floor
//   vt_startup_bench field   the same, its window of the main window's size and holding the framework's stock
//                            text field and tooltip window: the framework then polls the pointer from the X
//                            server (a round trip every 100 and every 123 ms), as it does in every window with
//                            a text field, and the server copies a first frame of the main window's size
//
// With VT_BENCH_STORED_TAGS=n (full mode), the user's stored tag list holds n tags (bench/run-startup writes it before
// the start); the line then gives when the main window's first frame painted after the media library manager was
// made, and when the tag list held the n tags.
//
// One line of JSON goes to standard output. bench/run-startup runs the three and compares them.
#include "PeerFrames.h"
#include "app/VantrelleClientApplication.h"
#include "library/MediaLibManager.h"
#include "ui/mainwindow/ShellViews.h"
#include "ui/mainwindow/VTLaunchWindow.h"
#include "ui/mainwindow/VTLoginWindow.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <malloc.h>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::system_clock::now().time_since_epoch()).count();
}

/** The monotonic clock (that of `perf record -k CLOCK_MONOTONIC`), for matching the stalls with a profile. */
double steadyMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

double launchMs = 0; // when the script started the program, or main's entry
int storedTags = 0; // the tags of the stored list the start reads (VT_BENCH_STORED_TAGS)
double firstPaintMs = -1; // the main window's first painted frame after the media library manager was made
double tagsListedMs = -1; // the tag list held the stored list's tags
double mainEntryMs = 0;
bool fullMode = true;
std::string modeName = "full";
bool cycle = false;

long readStatusKb (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::atol (line.c_str() + std::strlen (key));
    return -1;
}

/** The resident memory of the largest mappings, grouped by file ("[anonymous]" for the rest), as JSON. */
std::string largestMappings (int count)
{
    std::ifstream smaps ("/proc/self/smaps");
    std::map<std::string, long> byName;
    std::string line, name;
    while (std::getline (smaps, line))
    {
        if (line.empty())
            continue;
        if (std::isxdigit ((unsigned char)line[0]) && line.find ('-') < line.find (' '))
        {
            std::istringstream fields (line);
            std::string skip;
            fields >> skip >> skip >> skip >> skip >> skip;
            std::getline (fields, name);
            name.erase (0, name.find_first_not_of (' '));
            if (name.empty())
                name = "[anonymous]";
            name = name.substr (name.rfind ('/') == std::string::npos ? 0 : name.rfind ('/') + 1);
        }
        else if (line.rfind ("Rss:", 0) == 0)
        {
            byName[name] += std::atol (line.c_str() + 4);
        }
    }
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [n, kb] : byName)
        sorted.emplace_back (kb, n);
    std::sort (sorted.rbegin(), sorted.rend());
    std::string json = "{";
    for (int i = 0; i < count && i < (int)sorted.size(); ++i)
        json += (i > 0 ? ", \"" : "\"") + sorted[(size_t)i].second + "\": " + std::to_string (sorted[(size_t)i].first);
    return json + "}";
}

/** The bytes the allocator has handed out and not had back (what the program holds on its heaps), in KiB. */
long heapInUseKb()
{
    const auto info = ::mallinfo2();
    return (long)((info.uordblks + info.hblkhd) / 1024);
}

int threadCount()
{
    return (int)readStatusKb ("Threads:");
}

/** The heaps of the threads' arenas (anonymous mappings that start at a 64 MiB boundary), each with its mapped
    and resident KiB. */
std::string arenaHeaps()
{
    std::ifstream smaps ("/proc/self/smaps");
    std::string line, text;
    unsigned long start = 0, end = 0;
    bool anonymous = false;
    while (std::getline (smaps, line))
    {
        if (!line.empty() && std::isxdigit ((unsigned char)line[0]) && line.find ('-') < line.find (' '))
        {
            std::sscanf (line.c_str(), "%lx-%lx", &start, &end);
            anonymous = line.find ('/') == std::string::npos && line.find ('[') == std::string::npos;
        }
        else if (line.rfind ("Rss:", 0) == 0 && anonymous && (start & ((64ul << 20) - 1)) == 0)
        {
            const long rss = std::atol (line.c_str() + 4);
            if (rss > 256)
                text += "  heap " + std::to_string ((end - start) >> 10) + " KiB mapped, " + std::to_string (rss)
                    + " KiB resident\n";
        }
    }
    return text;
}

/** The process's threads by name with how many of each ("name x2"), from /proc/self/task. */
std::string threadNames()
{
    std::map<std::string, int> byName;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ++byName[task.getChildFile ("comm").loadFileAsString().trim().toStdString()];
    std::string text;
    for (const auto& [name, count] : byName)
        text += (text.empty() ? "" : ", ") + name + (count > 1 ? " x" + std::to_string (count) : "");
    return text;
}

/** The allocator's statistics, the threads by name and the arenas' heaps, on stderr, headed by when they were read. */
void printAllocatorState (const char* when, long residentKb)
{
    std::fprintf (stderr, "allocator %s, resident %ld KiB:\n", when, residentKb);
    ::malloc_stats();
    std::fprintf (stderr, "threads %s: %s\n", when, threadNames().c_str());
    std::fprintf (stderr, "arena heaps %s:\n%s", when, arenaHeaps().c_str());
}

/** Processor time of the whole process so far, in milliseconds. */
double cpuMs()
{
    std::ifstream stat ("/proc/self/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind (')');
    std::istringstream fields (text.substr (close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::atol (field.c_str());
        if (i == 15)
            stime = std::atol (field.c_str());
    }
    return 1000.0 * (double)(utime + stime) / (double)::sysconf (_SC_CLK_TCK);
}

/** A measured start: when it began, when the window showed and the process went idle (times since the
    epoch), and what the process held then. */
struct Start
{
    double beganMs = -1, shownMs = -1, idleMs = -1;
    long shownRssKb = -1, rssKb = -1, heapKb = -1;
    std::string mappings;
    int threads = -1;
    double idleShare = 0; // of one core, in the idle spell
    bool idleBounded = false; // the spell is the quietest one within the bound, not one under 2 %
};

/** Posts a message every 5 ms and records how late each one runs; on the message thread it looks for the
    window, and on its own thread it decides when the process has gone idle. */
class Probe : private juce::Thread
{
public:
    Probe() : juce::Thread ("start-up probe") { startThread(); }
    ~Probe() override { stop(); }

    void stop() { stopThread (2000); }

    /** Called on the message thread by the probe's messages. */
    std::function<bool()> isShown;
    std::function<void()> onShown, onIdle;

    std::mutex lock;
    double firstMessageMs = -1; // the message thread's first answer: initialise has returned
    long firstMessageRssKb = -1;
    double maxLatencyBeforeShown = 0, maxLatencyAfterShown = 0;
    int phase = 0; // 0 waiting for the window, 1 waiting for idleness; the owner moves it on

    /** The longest wait for a quiet spell after the window showed. */
    static constexpr double idleBoundMs = 10000.0;
    double shownAtMs = -1, quietestShare = 1.0e9, quietestStartMs = -1;
    /** The idle spell found: its start, the share of a core used in it, and whether the bound ended the wait. */
    double idleStartMs = -1, idleShare = 0;
    bool idleBounded = false;

private:
    void run() override
    {
        std::deque<double> cpuSamples, sampleTimes;
        while (!threadShouldExit())
        {
            const double posted = nowMs();
            const double postedSteady = steadyMs();
            auto answered = std::make_shared<std::atomic<bool>> (false);
            juce::MessageManager::callAsync (
                [this, posted, postedSteady, answered]
                {
                    const double latency = nowMs() - posted;
                    bool shownNow = false;
                    {
                        std::lock_guard<std::mutex> guard (lock);
                        if (firstMessageMs < 0)
                        {
                            firstMessageMs = nowMs();
                            firstMessageRssKb = readStatusKb ("VmRSS:");
                        }
                        // Each long stall with its start on the monotonic clock, to be found in a profile.
                        if (latency > 50.0)
                            std::fprintf (stderr, "stall: %.1f ms from monotonic %.3f s (%s the window)\n", latency,
                                          postedSteady / 1000.0, phase == 0 ? "before" : "after");
                        auto& worst = phase == 0 ? maxLatencyBeforeShown : maxLatencyAfterShown;
                        worst = std::max (worst, latency);
                        shownNow = phase == 0 && isShown != nullptr && isShown();
                        if (shownNow)
                            phase = 1;
                    }
                    if (shownNow && onShown != nullptr)
                        onShown();
                    answered->store (true);
                });
            while (!answered->load() && !threadShouldExit())
                wait (1);
            wait (5);

            // Idle: the window is up and the whole process (this probe included) has used under 2 % of one
            // core for 400 ms. Bounded: when no such spell has come 10 s after the window showed, the process
            // counts as idle from the start of its quietest 400 ms since then, and the result says so.
            const double t = nowMs(), cpu = cpuMs();
            sampleTimes.push_back (t);
            cpuSamples.push_back (cpu);
            while (sampleTimes.size() > 1 && t - sampleTimes.front() > 400.0)
            {
                sampleTimes.pop_front();
                cpuSamples.pop_front();
            }
            bool idleNow = false;
            {
                std::lock_guard<std::mutex> guard (lock);
                const double span = t - sampleTimes.front();
                if (phase == 1 && shownAtMs < 0)
                {
                    shownAtMs = t;
                    quietestShare = 1.0e9;
                }
                if (phase == 1 && span >= 380.0)
                {
                    const double share = (cpu - cpuSamples.front()) / span;
                    if (share < quietestShare)
                    {
                        quietestShare = share;
                        quietestStartMs = sampleTimes.front();
                    }
                    if (share < 0.02)
                    {
                        idleNow = true;
                        idleStartMs = sampleTimes.front();
                        idleShare = share;
                        idleBounded = false;
                    }
                    else if (t - shownAtMs >= idleBoundMs)
                    {
                        idleNow = true;
                        idleStartMs = quietestStartMs;
                        idleShare = quietestShare;
                        idleBounded = true;
                    }
                }
                if (idleNow)
                {
                    phase = 2;
                    shownAtMs = -1;
                }
            }
            if (idleNow && onIdle != nullptr)
                juce::MessageManager::callAsync (onIdle);
        }
    }
};

std::unique_ptr<Probe> probe;

bool anyWindowShowing (bool mainWindowOnly)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
            if (!mainWindowOnly || dynamic_cast<VTLaunchWindow*> (c) != nullptr)
                return true;
    return false;
}

void printResult (const Start& first, const Start& second)
{
    std::lock_guard<std::mutex> guard (probe->lock);
    std::printf ("{\"mode\": \"%s\", \"main_ms\": %.1f, \"initialised_ms\": %.1f, \"shown_ms\": %.1f, \"idle_ms\": %.1f, "
                 "\"initialised_rss_kb\": %ld, \"shown_rss_kb\": %ld, \"rss_kb\": %ld, \"threads\": %d, "
                 "\"max_stall_before_shown_ms\": %.1f, \"max_stall_after_shown_ms\": %.1f",
                 modeName.c_str(), mainEntryMs - first.beganMs, probe->firstMessageMs - first.beganMs,
                 first.shownMs - first.beganMs, first.idleMs - first.beganMs, probe->firstMessageRssKb, first.shownRssKb,
                 first.rssKb, first.threads, probe->maxLatencyBeforeShown, probe->maxLatencyAfterShown);
    std::printf (", \"idle_share\": %.4f, \"idle_bounded\": %d", first.idleShare, first.idleBounded ? 1 : 0);
    std::printf (", \"heap_in_use_kb\": %ld", first.heapKb);
    if (storedTags > 0)
    {
        auto* manager = MediaLibManager::getInstanceWithoutCreating();
        std::printf (", \"stored_tags\": %d, \"first_paint_ms\": %.1f, \"tags_listed_ms\": %.1f, \"tags_at_idle\": %d",
                     storedTags, firstPaintMs - first.beganMs, tagsListedMs < 0 ? -1.0 : tagsListedMs - first.beganMs,
                     manager != nullptr ? manager->m_tagsModel->size() : -1);
    }
    std::printf (", \"largest_mappings_kb\": %s", first.mappings.c_str());
    if (second.idleMs > 0)
        std::printf (", \"again_shown_ms\": %.1f, \"again_idle_ms\": %.1f, \"again_rss_kb\": %ld, \"again_threads\": %d, "
                     "\"again_heap_in_use_kb\": %ld, \"again_largest_mappings_kb\": %s",
                     second.shownMs - second.beganMs, second.idleMs - second.beganMs, second.rssKb, second.threads,
                     second.heapKb, second.mappings.c_str());
    std::printf ("}\n");
    std::fflush (stdout);
}

/** Arms the probe for one start that began at `began`; `then` runs on the message thread once the process is
    idle. */
void measureStart (Start& start, bool mainWindowOnly, double began, std::function<void()> whenShown, std::function<void()> then)
{
    start.beganMs = began;
    {
        std::lock_guard<std::mutex> guard (probe->lock);
        probe->phase = 0;
    }
    probe->isShown = [mainWindowOnly] { return anyWindowShowing (mainWindowOnly); };
    probe->onShown = [&start, whenShown]
    {
        start.shownMs = nowMs();
        start.shownRssKb = readStatusKb ("VmRSS:");
        std::fprintf (stderr, "window shown at monotonic %.3f s\n", steadyMs() / 1000.0);
        if (whenShown != nullptr)
            whenShown();
    };
    probe->onIdle = [&start, then]
    {
        {
            std::lock_guard<std::mutex> guard (probe->lock);
            start.idleMs = std::max (start.shownMs, probe->idleStartMs);
            start.idleShare = probe->idleShare;
            start.idleBounded = probe->idleBounded;
        }
        start.rssKb = readStatusKb ("VmRSS:");
        start.heapKb = heapInUseKb();
        start.threads = threadCount();
        start.mappings = largestMappings (8);
        // With VT_BENCH_MALLOC_STATS=1, the allocator's figures of each arena go to the error output.
        if (std::getenv ("VT_BENCH_MALLOC_STATS") != nullptr)
            printAllocatorState ("at idle", start.rssKb);
        then();
    };
}

/** Signs in through the login window whenever it shows: types the account in and presses login, once per
    window. */
class LoginTypist : private juce::Timer
{
public:
    LoginTypist (juce::String emailText, juce::String passwordText) : email (std::move (emailText)), password (std::move (passwordText))
    {
        if (email.isNotEmpty())
            startTimer (20);
    }

private:
    void timerCallback() override
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = dynamic_cast<VTLoginWindow*> (desktop.getComponent (i));
            if (window == nullptr || !window->isShowing() || window->isLoggingIn() || typedInto == window)
                continue;
            typedInto = window;
            window->getEmailEditor().setText (email);
            window->getPasswordEditor().setText (password);
            window->getLoginButton().triggerClick();
        }
    }

    const juce::String email, password;
    juce::Component::SafePointer<VTLoginWindow> typedInto;
};

/** Notes the main window's first painted frame after it is put on the window, and when the tag list holds the stored
    list's tags. */
class StoredTagsWatch : private juce::Timer
{
public:
    StoredTagsWatch()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<VTLaunchWindow*> (desktop.getComponent (i)); window != nullptr && window->isShowing())
                m_window = window;

        if (m_window != nullptr)
            m_content = m_window->getContentComponent();

        if (m_content != nullptr)
        {
            m_probe.setBounds (m_content->getLocalBounds());
            m_probe.setAlwaysOnTop (true);
            m_content->addAndMakeVisible (m_probe);
            m_probe.repaint();
        }
        startTimer (2);
    }

    ~StoredTagsWatch() override
    {
        if (m_content != nullptr)
            m_content->removeChildComponent (&m_probe);
    }

private:
    void timerCallback() override
    {
        if (firstPaintMs < 0 && m_probe.paints > 0)
            firstPaintMs = nowMs();

        if (tagsListedMs < 0)
            if (auto* manager = MediaLibManager::getInstanceWithoutCreating();
                manager != nullptr && manager->m_tagsModel->size() >= storedTags)
                tagsListedMs = nowMs();

        if (firstPaintMs >= 0 && tagsListedMs >= 0)
            stopTimer();
    }

    juce::Component::SafePointer<VTLaunchWindow> m_window;
    juce::Component::SafePointer<juce::Component> m_content;
    bench::PaintProbe m_probe;
};

class BenchApplication : public VantrelleClientApplication
{
public:
    BenchApplication() : VantrelleClientApplication (std::make_unique<ShellViews>()) { }

    void initialise (const juce::String& commandLine) override
    {
        // The views make the media library manager on their first use; the shell's window does not, so it
        // is made here once the window shows, as the library views will.
        measureStart (
            m_first, true, launchMs,
            [this]
            {
                MediaLibManager::getInstance();
                if (storedTags > 0 && m_tagsWatch == nullptr)
                    m_tagsWatch = std::make_unique<StoredTagsWatch>();
            },
            [this]
            {
                if (!cycle)
                    return finish();
                measureStart (
                    m_second, true, nowMs(), [] { MediaLibManager::getInstance(); }, [this] { finish(); });
                logOut();
                if (std::getenv ("VT_BENCH_MALLOC_STATS") != nullptr)
                    printAllocatorState ("after the sign-out", readStatusKb ("VmRSS:"));
            });
        const auto* email = std::getenv ("VT_BENCH_EMAIL");
        const auto* password = std::getenv ("VT_BENCH_PASSWORD");
        m_typist = std::make_unique<LoginTypist> (email != nullptr ? email : "", password != nullptr ? password : "");
        VantrelleClientApplication::initialise (commandLine);
    }

    void shutdown() override
    {
        probe->stop();
        m_typist = nullptr;
        m_tagsWatch = nullptr;
        VantrelleClientApplication::shutdown();
    }

protected:
    /** Nobody is there to close a warning: it goes to the error output instead of a modal alert. After the one
        that the plugin port cannot be bound the application quits, and the program ends with status 3. */
    void showWarning (const juce::String& title, const juce::String& message) override
    {
        std::fprintf (stderr, "warning: %s: %s\n", title.toRawUTF8(), message.replace ("\n", " ").toRawUTF8());
        if (title == startupFailedTitle)
            setApplicationReturnValue (3);
    }

private:
    void finish()
    {
        // With a stored tag list, the program waits (up to 180 s) for the list to hold its tags, to say when it did.
        if (storedTags > 0 && tagsListedMs < 0 && nowMs() - m_first.beganMs < 180000.0)
        {
            juce::Timer::callAfterDelay (20, [this] { finish(); });
            return;
        }

        printResult (m_first, m_second);
        quit();
    }

    Start m_first, m_second;
    std::unique_ptr<LoginTypist> m_typist;
    std::unique_ptr<StoredTagsWatch> m_tagsWatch;
};

class BareApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Bare window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        measureStart (m_start, false, launchMs, nullptr,
                      [this]
                      {
                          printResult (m_start, {});
                          quit();
                      });
        m_window
            = std::make_unique<juce::DocumentWindow> ("Bare window", juce::Colours::darkgrey, juce::DocumentWindow::allButtons);
        m_window->setUsingNativeTitleBar (true);
        if (withField)
        {
            // The system's font list is read before the window, as the application reads it on a thread of its
            // own from its start, so that the field's first text does not read it on the message thread.
            juce::Font::findAllTypefaceNames();
            m_field.setBounds (20, 20, 300, 28);
            m_field.setTextToShowWhenEmpty ("Search", juce::Colours::grey);
            m_content.addAndMakeVisible (m_field);
            m_window->setContentNonOwned (&m_content, false);
            m_tooltips = std::make_unique<juce::TooltipWindow> (nullptr, 700);
            m_window->centreWithSize (VTLaunchWindow::defaultWidth, VTLaunchWindow::defaultHeight);
        }
        else
        {
            m_window->centreWithSize (800, 600);
        }
        m_window->setVisible (true);
    }

    void shutdown() override
    {
        probe->stop();
        m_tooltips = nullptr;
        m_window = nullptr;
    }

    /** The window is of the main window's size and holds a text field and a tooltip window. */
    bool withField = false;

private:
    juce::Component m_content;
    juce::TextEditor m_field;
    std::unique_ptr<juce::TooltipWindow> m_tooltips;
    std::unique_ptr<juce::DocumentWindow> m_window;
    Start m_start;
};

juce::JUCEApplicationBase* createBenchApplication()
{
    // JUCE's message manager exists from here on: the probe may post to it.
    probe = std::make_unique<Probe>();
    if (fullMode)
        return new BenchApplication();
    auto* bare = new BareApplication();
    bare->withField = modeName == "field";
    return bare;
}
} // namespace

int main (int argc, char* argv[])
{
    mainEntryMs = nowMs();
    const char* launched = std::getenv ("VT_BENCH_T0_NS");
    launchMs = launched != nullptr ? (double)std::atoll (launched) / 1.0e6 : mainEntryMs;
    modeName = argc > 1 ? argv[1] : "full";
    fullMode = modeName != "bare" && modeName != "field";
    storedTags = std::getenv ("VT_BENCH_STORED_TAGS") != nullptr ? std::atoi (std::getenv ("VT_BENCH_STORED_TAGS")) : 0;
    cycle = std::getenv ("VT_BENCH_CYCLE") != nullptr && std::string (std::getenv ("VT_BENCH_CYCLE")) == "1";

    juce::JUCEApplicationBase::createInstance = &createBenchApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**)argv);
    probe = nullptr;
    return result;
}
