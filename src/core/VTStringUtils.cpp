#include "core/VTStringUtils.h"

#include <cctype>

juce::String VTStringUtils::capitalizeWords (const juce::String& text)
{
    juce::StringArray words;
    words.addTokens (text, " \n\r\t", {});
    words.removeEmptyStrings();

    for (auto& word : words)
    {
        auto first = word[0];

        // toupper is only defined for single bytes; other letters are left as they are.
        if (first < 0x80)
            first = (juce::juce_wchar)std::toupper ((int)first);

        word = juce::String::charToString (first) + word.substring (1);
    }

    return words.joinIntoString (" ");
}
