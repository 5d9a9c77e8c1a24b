// The test main's check of shared process state: a test that leaves such state changed fails, and the
// state is put back before the next test, the highest layer's first. The leaking tests are disabled; this
// suite runs them in a child process of the same test program.
#include "core/FoldersManager.h"
#include "core/VTLogger.h"
#include "support/SharedState.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <iostream>
#include <string>
#include <vector>

namespace
{
/** A piece of state of this suite's own, standing for one of a layer above the core. */
struct Piece
{
    const char* name;
    bool changed;
};

Piece manager { "manager", false }, requestLayer { "request layer", false }, window { "window", false };
std::vector<std::string> putBack;

bool registerPiece (vt::test::Layer layer, Piece& piece)
{
    return vt::test::registerSharedState (layer,
                                          { juce::String ("the suite's ") + piece.name,
                                            [&piece] { return juce::String (piece.changed ? "changed" : "as it was"); },
                                            [&piece]
                                            {
                                                putBack.push_back (piece.name);
                                                std::cout << "put back: " << piece.name << std::endl;
                                                piece.changed = false;
                                            } });
}

// A manager, the request layer it uses and a window above it, registered neither in the layers' order nor in its
// reverse, as the linker may place the layers' files.
const bool piecesRegistered = registerPiece (vt::test::Layer::library, manager)
    && registerPiece (vt::test::Layer::server, requestLayer) && registerPiece (vt::test::Layer::app, window);

void changeEveryPiece()
{
    manager.changed = requestLayer.changed = window.changed = true;
}
} // namespace

TEST (SharedStateCheck, DISABLED_LeavesTheLogLevelChanged)
{
    VTLogger::currentLogLevel = LogLevel::Error;
}

TEST (SharedStateCheck, DISABLED_LeavesASingletonAlive)
{
    FoldersManager::getInstance();
}

TEST (SharedStateCheck, DISABLED_LeavesThreeLayersChanged)
{
    changeEveryPiece();
}

TEST (SharedStateCheck, DISABLED_FindsEverythingAsItWas)
{
    EXPECT_FALSE (manager.changed || requestLayer.changed || window.changed);
    EXPECT_EQ (VTLogger::currentLogLevel.load(), LogLevel::Debug);
    EXPECT_EQ (FoldersManager::getInstanceWithoutCreating(), nullptr);
}

TEST (SharedStateCheck, FailsTheTestThatLeavesStateChangedAndPutsItBack)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (
        juce::StringArray { program, "--gtest_also_run_disabled_tests", "--gtest_filter=SharedStateCheck.DISABLED_*" }));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));

    EXPECT_NE (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  FAILED  ] SharedStateCheck.DISABLED_LeavesTheLogLevelChanged")) << output;
    EXPECT_TRUE (output.contains ("left the log level (VTLogger::currentLogLevel) changed: it was \"Debug\", now \"Error\""))
        << output;
    EXPECT_TRUE (output.contains ("[  FAILED  ] SharedStateCheck.DISABLED_LeavesASingletonAlive")) << output;
    EXPECT_TRUE (output.contains ("left the FoldersManager singleton changed: it was \"none\", now \"alive\"")) << output;
    EXPECT_TRUE (output.contains ("[       OK ] SharedStateCheck.DISABLED_FindsEverythingAsItWas")) << output;

    // A manager is put back (waiting for its work) before the request layer it uses, and after the window above it.
    EXPECT_TRUE (output.contains ("[  FAILED  ] SharedStateCheck.DISABLED_LeavesThreeLayersChanged")) << output;
    EXPECT_TRUE (output.contains ("put back: window\nput back: manager\nput back: request layer\n")) << output;
}

TEST (SharedStateCheck, ASnapshotPutsBackTheHighestLayersStateFirst)
{
    ASSERT_TRUE (piecesRegistered);
    const vt::test::SharedStateSnapshot before;
    changeEveryPiece();
    putBack.clear();

    before.restore();

    EXPECT_EQ (putBack, (std::vector<std::string> { "window", "manager", "request layer" }));
    EXPECT_FALSE (manager.changed || requestLayer.changed || window.changed);
}
