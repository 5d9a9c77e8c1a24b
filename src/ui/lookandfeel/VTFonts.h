#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <unordered_map>

/** The table of the interface's text fonts: nineteen embedded typefaces, each made the first time its name
    is asked for (a typeface keeps a copy of its file, so faces never asked for cost nothing) and handed out
    as copies by name. Any thread. Which free font stands under each name is listed in the README ("Fonts"). */
class VTFonts : public juce::DeletedAtShutdown
{
public:
    enum Names : int
    {
        RobotoBold = 0,
        RobotoRegular = 1,
        RobotoMedium = 2,
        RobotoItalic = 3,
        RobotoBlack = 4,
        CenturyGothic = 5,
        SFProTextBold = 6,
        SFProTextHeavy = 7,
        SFProTextLight = 8,
        SFProTextLightItalic = 9,
        SFProTextMedium = 10,
        SFProTextMediumItalic = 11,
        SFProTextRegular = 12,
        SFProTextSemibold = 13,
        SofiaProRegularItalic = 14,
        SofiaProMedium = 15,
        SofiaProSemiBold = 16,
        AnitaSemiSquare = 17,
        EightOne = 18
    };

    static constexpr int numNames = 19;

    ~VTFonts() override;

    /** A copy of the font stored under the name, at the default height (14); the caller sets the height.
        A value outside the table gets the default sans-serif font, stored under that value from then on. */
    juce::Font getFont (Names name);

    /** The embedded Liberation Sans: what a few menus and the switches draw in where they name the "Arial"
        family (a family that this platform's exact font matching would not find), with the same metrics. */
    juce::Font getLiberationSans() const;

    /** Makes the font of an embedded font file, by its file name; a file that is missing or that the platform
        cannot read is logged with its name and gives the default font. */
    static juce::Font makeFont (const juce::String& fileName);

    /** The number of fonts made so far, unknown names included. */
    size_t size() const;

    JUCE_DECLARE_SINGLETON (VTFonts, false)

private:
    VTFonts();

    mutable juce::CriticalSection m_lock;
    std::unordered_map<Names, juce::Font> m_fonts;
    mutable std::optional<juce::Font> m_liberationSans;

    JUCE_DECLARE_NON_COPYABLE (VTFonts)
};
