// Test entry point: every test process gets its own temporary HOME and XDG folders, and runs JUCE's
// message manager on the main thread, so that tests can pump the message loop with deadlines. The tests of
// a suite share the process: a listener fails the test that leaves shared process state changed.
#include "support/SharedState.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

namespace
{
juce::File testHome;

/** Compares every registered piece of shared state after each test (and each suite, for what a suite's
    own set-up and tear-down do) with what it was before; a difference fails the test, or the suite, that
    made it, and the default is put back so that the leak does not reach the next one. */
class SharedStateListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestSuiteStart (const ::testing::TestSuite&) override { suiteBefore = snapshot(); }
    void OnTestSuiteEnd (const ::testing::TestSuite& suite) override { check (suiteBefore, suite.name()); }
    void OnTestStart (const ::testing::TestInfo&) override { testBefore = snapshot(); }
    void OnTestEnd (const ::testing::TestInfo&) override { check (testBefore, nullptr); }

private:
    // Plain vectors: the listener outlives JUCE's leak detectors, which would count a StringArray as leaked.
    using Snapshot = std::vector<juce::String>;

    static Snapshot snapshot()
    {
        Snapshot texts;
        for (const auto& state : vt::test::getSharedStates())
            texts.push_back (state.describe());
        return texts;
    }

    static void check (const Snapshot& before, const char* suite)
    {
        const auto& states = vt::test::getSharedStates();
        std::vector<bool> changed (states.size(), false);

        for (size_t i = 0; i < states.size(); ++i)
        {
            const auto now = states[i].describe();
            if (now == before[i])
                continue;

            changed[i] = true;
            // Listeners for the end of a test run before gtest's printer, so the failure lands on the test.
            ADD_FAILURE() << (suite != nullptr ? "The set-up or tear-down of suite " + std::string (suite)
                                               : std::string ("This test"))
                          << " left " << states[i].name << " changed: it was \"" << before[i] << "\", now \"" << now
                          << "\". Put it back before the test ends.";
        }

        vt::test::resetSharedStates ([&] (size_t i) { return changed[i]; });
    }

    Snapshot suiteBefore, testBefore;
};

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
    // JUCE keeps X errors from ending a program only when it runs as an application; a test program is not one,
    // and Xlib's default handler would end it at the first harmless error (a window property asked for on a
    // display without a window manager). Errors stay quiet here as they do in the application.
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });
    ::testing::UnitTest::GetInstance()->listeners().Append (new SharedStateListener());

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
