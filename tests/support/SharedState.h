#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vt::test
{
/** A piece of process-wide state (a setting, a handler, a singleton) that every test must leave as it found
    it: the tests of a suite share one process, and what one leaves changed would reach the next. */
struct SharedState
{
    /** How the state is named in a failure. */
    juce::String name;
    /** The state now, as a text that changes whenever the state does. */
    std::function<juce::String()> describe;
    /** Puts the process's default back (sets the value, deletes the singleton), so that the leak stops with
        the test that made it; may be empty where nothing can be put back. */
    std::function<void()> reset;
};

/** Adds a piece of state to the check; returns true, for registration from a static initialiser. Each
    layer's pieces are registered in tests/support/state/<layer>.cpp, which every test program of that
    layer and the layers above it contains. */
bool registerSharedState (SharedState state);

/** Every piece registered so far. */
const std::vector<SharedState>& getSharedStates();

/** "alive" or "none": how a singleton's state is described. */
inline juce::String describeInstance (const void* instance)
{
    return instance != nullptr ? "alive" : "none";
}
} // namespace vt::test
