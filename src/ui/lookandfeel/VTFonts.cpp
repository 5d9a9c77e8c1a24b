#include "ui/lookandfeel/VTFonts.h"

#include <UIFonts.h>

JUCE_IMPLEMENT_SINGLETON (VTFonts)

VTFonts::VTFonts()
    : m_regular (juce::Typeface::createSystemTypefaceFor (UIFonts::DejaVuSans_ttf, UIFonts::DejaVuSans_ttfSize)),
      m_bold (juce::Typeface::createSystemTypefaceFor (UIFonts::DejaVuSansBold_ttf, UIFonts::DejaVuSansBold_ttfSize))
{
}

VTFonts::~VTFonts()
{
    clearSingletonInstance();
}

juce::Font VTFonts::getFont (Names name)
{
    auto* fonts = getInstance();

    switch (name)
    {
        case SFProTextRegular:
        case SofiaProRegular:
        case SofiaProMedium:
            return juce::Font (fonts->m_regular);
        case SFProTextBold:
            return juce::Font (fonts->m_bold);
        default:
            return juce::Font();
    }
}
