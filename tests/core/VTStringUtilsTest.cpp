#include "core/VTStringUtils.h"

#include <gtest/gtest.h>

TEST (VTStringUtils, CapitalizeWords)
{
    const std::pair<const char*, const char*> cases[] = {
        { "deep  house\tbass", "Deep House Bass" },
        { " techno", "Techno" },
        { "hip-hop", "Hip-hop" },
        { "dnb McQUEEN", "Dnb McQUEEN" },
        { "", "" },
        { "\r\n lo-fi\n\nchill \t", "Lo-fi Chill" },
        { "808 kick", "808 Kick" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (VTStringUtils::capitalizeWords (text), juce::String (expected)) << text;
}

TEST (VTStringUtils, CapitalizeWordsKeepsOtherLettersIntact)
{
    const auto text = juce::String::fromUTF8 (u8"\u00e9t\u00e9 \u00fcber");
    EXPECT_EQ (VTStringUtils::capitalizeWords (text), text);
}
