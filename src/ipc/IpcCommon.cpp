/*
 * Decides which address the plugin server listens on, accepting loopback addresses only and
 * falling back to the default for anything else.
 */
#include "ipc/IpcCommon.h"

#include "core/VTLogger.h"

const juce::String IpcCommon::HOST_NAME = "127.0.0.1";

bool IpcCommon::isLoopbackHost (const juce::String& host)
{
    if (host == "localhost")
        return true;

    const auto parts = juce::StringArray::fromTokens (host, ".", {});

    if (parts.size() != 4)
        return false;

    // The length is checked before the value, so the number is at most 999 and cannot overflow.
    // Empty parts, as in "127..0.1", are refused.
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || !part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;

    return parts[0].getIntValue() == 127;
}

juce::String IpcCommon::chooseListenHost (const juce::String& setting)
{
    if (isLoopbackHost (setting))
    {
        // The name has no numeric parts and would come out of the conversion below as "0", so it
        // is handled first.
        if (setting == "localhost")
            return HOST_NAME;

        // Leading zeros are read as octal by some address parsers and refused by others: the plain form only.
        juce::StringArray parts;

        for (const auto& part : juce::StringArray::fromTokens (setting, ".", {}))
            parts.add (juce::String (part.getIntValue()));

        return parts.joinIntoString (".");
    }

    VTLogger::writeToLog ("Plugin server: the listen address \"" + setting
                              + "\" is not a loopback address; listening on " + HOST_NAME + " instead",
                          Error);
    return HOST_NAME;
}
