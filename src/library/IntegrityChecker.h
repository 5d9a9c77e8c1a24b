#pragma once

#include "server/VTServerTask.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Checks the factory instrument presets and sound sources that the service lists for the user against the
    local factory folders, reports one kind of problem per item (in a dialog and in the log) and repairs it
    when the user agrees: delete the item on the service, link it to the right components, download or upload
    it again.

    The dialogs go through BlockingAlerts: the check runs on the task queue's thread and waits there for each
    answer. */
class IntegrityChecker
{
public:
    IntegrityChecker() = delete;

    /** Hands the check of the whole factory content to the task queue; returns at once. */
    static void fixSoundsIntegrityAsync();

    /** The task of a whole check: the presets, then (unless their listing failed) the sound sources. */
    static std::shared_ptr<VTServerTask> makeTask();

    /** One pass over the factory items of the file types, page by page; true when it ran to its end or was
        stopped, false when a request failed. */
    static bool fixSoundsIntegrity (VTServerTask& task, const juce::StringArray& fileTypes);

    /** Checks one listed sound source. Throws VTHttp::HttpException when a look-up by name fails. */
    static void checkSoundSourceIntegrity (juce::var& item);

    /** Checks one listed instrument preset. Throws VTHttp::HttpException when a look-up by name fails. */
    static void checkPresetIntegrity (juce::var& item);

    /** The factory sound source or component of exactly that file name, or void. Throws on a failed request. */
    static juce::var getComponentByName (const juce::String& name);
};
