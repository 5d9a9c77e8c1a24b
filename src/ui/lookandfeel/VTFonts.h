#pragma once

#include <juce_graphics/juce_graphics.h>

/** The embedded text fonts, by the roles the views name them with. */
class VTFonts : public juce::DeletedAtShutdown
{
public:
    enum Names
    {
        SFProTextRegular = 0,
        SFProTextBold = 1,
        SofiaProRegular = 14,
        SofiaProMedium = 15
    };

    ~VTFonts() override;

    /** A copy of the font of that role (the default sans-serif font for an unknown name); the caller
        sets the height. */
    static juce::Font getFont (Names name);

    JUCE_DECLARE_SINGLETON (VTFonts, false)

private:
    VTFonts();

    juce::Typeface::Ptr m_regular, m_bold;

    JUCE_DECLARE_NON_COPYABLE (VTFonts)
};
