// The framework's list of the system's fonts, made once on a thread of its own, and the typefaces made after it.
#include "core/SystemFontList.h"
#include "core/VTIcomoonIcons.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

TEST (SystemFontList, MadeOnceOnAThreadOfItsOwnBeforeAnyTypeface)
{
    // Nothing started: waiting returns at once.
    SystemFontList::waitUntilMade();
    EXPECT_EQ (SystemFontList::madeOn(), std::thread::id());

    SystemFontList::makeInBackground();
    const auto maker = SystemFontList::madeOn();
    EXPECT_NE (maker, std::thread::id());
    EXPECT_NE (maker, std::this_thread::get_id());

    // An embedded typeface is made after the list, and draws.
    const auto icons = VTIcomoonIcons::getFont().withHeight (20.0f);
    EXPECT_GT (icons.getStringWidthFloat (juce::String::charToString (0xE91B)), 0.0f);

    // Started again, it is not made again; waiting after it is made returns at once.
    SystemFontList::makeInBackground();
    SystemFontList::waitUntilMade();
    SystemFontList::waitUntilMade();
    EXPECT_EQ (SystemFontList::madeOn(), maker);
    EXPECT_FALSE (juce::Font::findAllTypefaceNames().isEmpty());
}
