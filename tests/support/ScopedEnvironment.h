#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace vt::test
{
/** Sets and unsets environment variables for the scope and restores their earlier values at its end.
    Changes the environment of the whole process: only for tests that start no threads that read it
    meanwhile, other than the ones they wait for. */
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved)
            if (value.has_value())
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
    }

    /** Sets the variable (an empty optional unsets it). */
    void set (const std::string& name, const std::optional<std::string>& value)
    {
        if (saved.find (name) == saved.end())
        {
            const auto* old = std::getenv (name.c_str());
            saved[name] = old != nullptr ? std::optional<std::string> (old) : std::nullopt;
        }

        if (value.has_value())
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};
} // namespace vt::test
