#pragma once

#include <juce_core/juce_core.h>

/** The media type (MIME type) of a file named by its extension, as sent with an upload: in the file's
    description and as the Content-Type of the transfer. The extension may carry its leading dot and be in
    any case; every dot is dropped before the look-up (".m3u.8" is found under "m3u8"). Unknown or empty
    extensions give "application/octet-stream"; the result is never empty. Safe from any thread. */
juce::String contentTypeForExtension (const juce::String& extension);

