// Test entry point: every test process gets its own temporary HOME and XDG folders, and runs JUCE's
// message manager on the main thread, so that tests can pump the message loop with deadlines.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
juce::File testHome;

void setUpTestHome()
{
    testHome = juce::File::createTempFile ("vt-test-home");
    testHome.createDirectory();

    const auto set = [] (const char* name, const juce::File& folder)
    {
        folder.createDirectory();
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    };

    set ("HOME", testHome);
    set ("XDG_CONFIG_HOME", testHome.getChildFile (".config"));
    set ("XDG_DATA_HOME", testHome.getChildFile (".local/share"));
    set ("XDG_CACHE_HOME", testHome.getChildFile (".cache"));
    set ("XDG_STATE_HOME", testHome.getChildFile (".local/state"));
}
} // namespace

namespace vt::test
{
juce::File getTestHome()
{
    return testHome;
}

juce::File makeTempFolder (const juce::String& prefix)
{
    auto folder = testHome.getChildFile ("tmp").getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

juce::File getSourceRoot()
{
    return juce::File (VT_SOURCE_DIR);
}
} // namespace vt::test

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    setUpTestHome();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }

    testHome.deleteRecursively();
    return result;
}
