#pragma once

// What the benchmarks that time tag loads share: the library's tag list as the service answers it, with a share of
// its tags renamed or given other aliases, and the media library manager's own tag load run on it. The service is
// out of reach in these programs, so a load reads the tag file the last answer was stored in (the file written
// here), handled as an answer of the service is.
#include "BenchFigures.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace bench
{
/** How a tag load's answer differs from the library's list: which tags change and how. */
struct TagLoadCase
{
    const char* name;
    enum class Change
    {
        none,
        renamed,
        otherAliases
    } change;
    /** The rows that change: every `every`-th row, or only the second and the last but one when 0. */
    int every;
};

/** The cases of the benchmarks: nothing changed, two tags far apart, 1 %, 10 % and every tag renamed, and 10 % and
    every tag given other aliases (every field a tag carries but its value makes it a new object in the same way). */
inline const std::vector<TagLoadCase>& tagLoadCases()
{
    using Change = TagLoadCase::Change;
    static const std::vector<TagLoadCase> cases {
        { "nothing changed", Change::none, 1 },
        { "two tags far apart renamed", Change::renamed, 0 },
        { "1 % renamed", Change::renamed, 100 },
        { "10 % renamed", Change::renamed, 10 },
        { "every tag renamed", Change::renamed, 1 },
        { "10 % other aliases", Change::otherAliases, 10 },
        { "every tag other aliases", Change::otherAliases, 1 },
    };
    return cases;
}

/** The answer's text: `count` tags in no order, with mixed case and some values twice, as the service's tags come;
    the case's rows changed, their new texts carrying `generation` so that each load changes them again. */
inline juce::String tagListAnswer (int count, const TagLoadCase& loadCase, int generation)
{
    juce::Random random (7);
    juce::MemoryOutputStream out ((size_t)count * 128);
    out << "{\"results\": [";
    for (int i = 0; i < count; ++i)
    {
        const auto n = random.nextInt (count - count / 10);
        const bool changed = loadCase.change != TagLoadCase::Change::none
            && (loadCase.every > 0 ? i % loadCase.every == 0 : (i == 1 || i == count - 2));
        out << (i > 0 ? ", " : "") << "{\"id\": " << (i + 1) << ", \"type\": 1, \"value\": \"";
        if (changed && loadCase.change == TagLoadCase::Change::renamed)
            out << "renamed " << generation << " " << n;
        else
            out << (n % 3 == 0 ? "Tag " : "tag ") << n;
        out << "\", \"user_id\": 0, \"parent_tag_id\": 0, \"aliases\": \"";
        if (changed && loadCase.change == TagLoadCase::Change::otherAliases)
            out << "alias" << generation << "x" << n;
        out << "\", \"image\": \"\"}";
    }
    out << "]}";
    return out.toString();
}

/** Makes the user's folders under `root` with the answer in the tag file, then the manager, which reads the file and
    starts its first tag load; waits for that load. Null when it does not end within a minute. */
inline MediaLibManager* makeManagerWithTags (const juce::File& root, const juce::String& answer)
{
    FoldersManager::getInstance()->setUserFolders ("bench@velkora.example", "DefaultEnvironment", root.getFullPathName());
    FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags").replaceWithText (answer);
    auto* manager = MediaLibManager::getInstance();
    const auto deadline = nowMs() + 60000;
    while (manager->m_loadTagsTask->isThreadRunning() || !manager->m_loadTagsTask->m_ended)
    {
        if (nowMs() > deadline)
            return nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return manager;
}

/** Stores the answer in the tag file and runs the manager's tag load, as the application starts it at every sign-in
    and return online; `eachTurn` runs on the message thread once a turn of its loop until the load's thread has
    ended. The load's time from its start to the end of its thread, or a negative time when it took over a minute. */
inline double runTagLoad (MediaLibManager& manager, const juce::String& answer, const std::function<void()>& eachTurn = {})
{
    FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags").replaceWithText (answer);
    const auto start = nowMs();
    manager.m_loadTagsTask->start();
    while (manager.m_loadTagsTask->isThreadRunning() || !manager.m_loadTagsTask->m_ended)
    {
        if (nowMs() > start + 60000)
            return -1;
        if (eachTurn)
            eachTurn();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return nowMs() - start;
}
} // namespace bench
