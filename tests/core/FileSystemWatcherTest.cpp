#include "core/FileSystemWatcher.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
bool anyMouseButtonDown()
{
    for (const auto& mouse : juce::Desktop::getInstance().getMouseSources())
        if (mouse.isDragging())
            return true;

    return false;
}
} // namespace

TEST (FileSystemWatcher, DragOutWithNothingToDragOrNoButtonDownDoesNothing)
{
    const auto folder = vt::test::makeTempFolder ("drag");
    const auto file = folder.getChildFile ("Kick.wav");
    ASSERT_TRUE (file.replaceWithText ("RIFF"));

    ASSERT_FALSE (anyMouseButtonDown());

    FileSystemWatcher::performExternalDragDropOfFiles ({}, true);
    FileSystemWatcher::performExternalDragDropOfFiles (juce::StringArray (file.getFullPathName()), false);
    vt::test::runMessageLoopFor (50);

    // Neither call starts a drag; the file stays where it is.
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.loadFileAsString(), "RIFF");
    EXPECT_FALSE (anyMouseButtonDown());
}
