/*
 * Gives tests bounded waits and the measures of progress those waits can watch. One kind of wait
 * pumps the JUCE message loop between looks at the condition, the other sleeps, for conditions
 * that other threads or processes fulfil. The progress measures read processor times from /proc,
 * and workOf() joins them into a text that changes while work goes on. The waits look at their
 * condition once more before giving up, so a result that arrives during the last pause still
 * counts.
 */
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace vt::test
{
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return condition();

        // Short slices of 5 ms let the condition be looked at between messages. The loop has to be
        // run on the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool deliverPostedMessages (int timeoutMs)
{
    // Shared with the posted lambda, which may still run after this function has timed out and
    // returned.
    auto delivered = std::make_shared<std::atomic<bool>> (false);

    if (!juce::MessageManager::callAsync ([delivered] { *delivered = true; }))
        return false;

    return runMessageLoopUntil ([delivered] { return delivered->load(); }, timeoutMs);
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return condition();

        // Nothing is dispatched here: on the message thread, a condition that needs a posted
        // message would not come true.
        juce::Thread::sleep (1);
    }

    return true;
}

namespace
{
// The loop behind both waits on progress, which differ only in their pause. Any change of the mark
// restarts the stall time: with stallMs 10000, a mark that last moved 9 s after the start lets the
// wait go on until about 19 s.
bool waitOnProgress (const std::function<bool()>& condition, const ProgressMark& progress, int stallMs, int maxMs,
                     const std::function<void()>& pause)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto lastMove = start;
    auto mark = progress();

    while (!condition())
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (auto newMark = progress(); newMark != mark)
        {
            mark = std::move (newMark);
            lastMove = now;
        }
        else if (now - lastMove >= stallMs || now - start >= maxMs)
        {
            return condition();
        }

        pause();
    }

    return true;
}
} // namespace

bool runMessageLoopWhileProgressing (const std::function<bool()>& condition, const ProgressMark& progress, int stallMs,
                                     int maxMs)
{
    return waitOnProgress (condition, progress, stallMs, maxMs,
                           [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); });
}

bool waitWhileProgressing (const std::function<bool()>& condition, const ProgressMark& progress, int stallMs, int maxMs)
{
    return waitOnProgress (condition, progress, stallMs, maxMs, [] { juce::Thread::sleep (1); });
}

juce::int64 processorTicksOf (int pid)
{
    // /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold spaces and brackets, so the fields are
    // counted from the last closing bracket: utime and stime are the 14th and 15th fields.
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto nameEnd = stat.lastIndexOfChar (')');

    if (pid <= 0 || nameEnd < 0)
        return -1;

    auto fields = juce::StringArray::fromTokens (stat.substring (nameEnd + 1), " ", {});
    // The text after the bracket starts with a space, which gives an empty first token; left in,
    // it would shift every index by one.
    fields.removeEmptyStrings();

    if (fields.size() < 13)
        return -1;

    // The pid and the name are cut off, so the state, field 3, has index 0, and fields 14 and 15
    // have indexes 11 and 12.
    return fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
}

juce::int64 processorTicksOfOtherThreads()
{
    // The kernel's thread id, which is what the folders in /proc/self/task are named by. The
    // caller is left out because its own polling would look like progress.
    const auto self = (int)::syscall (SYS_gettid);
    juce::int64 ticks = 0;

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto thread = entry.getFile().getFileName().getIntValue();

        if (thread == self)
            continue;

        // As processorTicksOf: utime and stime, counted from the last closing bracket.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto nameEnd = stat.lastIndexOfChar (')');
        auto fields = juce::StringArray::fromTokens (stat.substring (nameEnd + 1), " ", {});
        fields.removeEmptyStrings();

        // A thread that ended after the folder was listed has no stat left to read and adds
        // nothing.
        if (nameEnd >= 0 && fields.size() >= 13)
            ticks += fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
    }

    return ticks;
}

juce::int64 processorTicksOfDescendants()
{
    // Collected in full first, since a process can be listed before its parent.
    std::map<int, std::pair<int, juce::int64>> processes; // id: parent, ticks

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // Names that are not numbers, such as "meminfo", give 0 and are passed over.
        const auto pid = entry.getFile().getFileName().getIntValue();
        const auto stat = pid > 0 ? entry.getFile().getChildFile ("stat").loadFileAsString() : juce::String();
        const auto nameEnd = stat.lastIndexOfChar (')');
        auto fields = juce::StringArray::fromTokens (stat.substring (nameEnd + 1), " ", {});
        fields.removeEmptyStrings();

        if (nameEnd >= 0 && fields.size() >= 13)
            processes[pid] = { fields[1].getIntValue(), fields[11].getLargeIntValue() + fields[12].getLargeIntValue() };
    }

    const auto self = (int)::getpid();
    juce::int64 ticks = 0;

    for (const auto& [pid, process] : processes)
    {
        // Climbs from parent to parent until it meets this process. If this is 100, 200 its child
        // and 300 the child of 200, then 300 climbs to 200 and on to 100, and its ticks count. The
        // climb starts at the parent, so this process's own ticks stay out; it ends without a
        // match at process 1 or at a parent not in the table.
        for (auto parent = process.first; parent > 1;)
        {
            if (parent == self)
            {
                ticks += process.second;
                break;
            }

            const auto above = processes.find (parent);
            parent = above != processes.end() ? above->second.first : 0;
        }
    }

    return ticks;
}

ProgressMark workOf (std::initializer_list<int> pids)
{
    // The ids are copied into a vector, as the list's own storage does not outlast the call. The
    // mark reads like "120 35 -1": the other threads' ticks, then each process's, with -1 for one
    // that is gone. The thread that asks for the mark is the one left out.
    return [others = std::vector<int> (pids)]
    {
        auto mark = juce::String (processorTicksOfOtherThreads());

        for (const auto pid : others)
            mark << " " << processorTicksOf (pid);

        return mark;
    };
}

bool makeFileNamedByBytes (const juce::File& folder, const char* name)
{
    // Joined as plain bytes, because a juce::String holds Unicode text and could not carry a name
    // that is not UTF-8.
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    // Without O_EXCL or O_TRUNC, a file that already exists is opened with its contents kept, and
    // the result is still true.
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT, 0644);

    if (fd < 0)
        return false;

    ::close (fd);
    return true;
}
} // namespace vt::test
