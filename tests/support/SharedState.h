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

/** The application's layers, each built on those before it. */
enum class Layer
{
    core,
    server,
    model,
    database,
    library,
    audio,
    ipc,
    app,
    ui
};

/** Adds a piece of the layer's state to the check; returns true, for registration from a static initialiser.
    Each layer's pieces are registered in tests/support/state/<layer>.cpp, which every test program of that
    layer and the layers above it contains. */
bool registerSharedState (Layer layer, SharedState state);

/** Every piece registered so far, the lowest layer's first (in the order of registration within a layer),
    whatever the order in which the programs' static initialisers ran. */
const std::vector<SharedState>& getSharedStates();

/** Runs the reset of each piece for which `changed` holds, the highest layer's first: a manager goes, waiting
    for its work, before the request layer or the database it uses, as the application ends them, so that no work
    of a manager still running makes again what was put back beneath it. */
void resetSharedStates (const std::function<bool (size_t index)>& changed);

/** "alive" or "none": how a singleton's state is described. */
inline juce::String describeInstance (const void* instance)
{
    return instance != nullptr ? "alive" : "none";
}
} // namespace vt::test

namespace vt::test
{
/** Remembers the shared state when made; restore() puts back each piece that has changed since, with that
    piece's own reset. For fixtures whose subject makes singletons (a manager that opens the database, asks for
    the connectivity checker, makes requests) and so cannot name each one it touched. */
class SharedStateSnapshot
{
public:
    SharedStateSnapshot()
    {
        for (const auto& state : getSharedStates())
            before.add (state.describe());
    }

    void restore() const
    {
        const auto& states = getSharedStates();
        resetSharedStates ([&] (size_t i) { return (int)i < before.size() && states[i].describe() != before[(int)i]; });
    }

private:
    juce::StringArray before;
};
} // namespace vt::test
