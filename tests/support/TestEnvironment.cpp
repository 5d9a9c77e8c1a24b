#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace vt::test
{
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return condition();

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

        juce::Thread::sleep (1);
    }

    return true;
}

bool makeFileNamedByBytes (const juce::File& folder, const char* name)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT, 0644);

    if (fd < 0)
        return false;

    ::close (fd);
    return true;
}
} // namespace vt::test
