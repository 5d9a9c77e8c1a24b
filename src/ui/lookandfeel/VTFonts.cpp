/*
 * Turns font files embedded in the program into typefaces and keeps the resulting fonts for reuse.
 * getFont looks the name up in its map and, on a miss, has makeFont search the embedded resources
 * for the matching file; getLiberationSans does the same for one font held apart from the map.
 * m_lock guards both stores and stays held while a font is made, so two threads asking at once do
 * not make it twice.
 */
#include "ui/lookandfeel/VTFonts.h"

#include "core/SystemFontList.h"
#include "core/VTLogger.h"

#include <UIFonts.h>

JUCE_IMPLEMENT_SINGLETON (VTFonts)

namespace
{
/** The embedded file of each name, by its original file name. */
const char* const fontFiles[VTFonts::numNames] = {
    "Roboto-Bold.ttf", // RobotoBold
    "Roboto-Regular.ttf", // RobotoRegular
    "Roboto-Medium.ttf", // RobotoMedium
    "Roboto-Italic.ttf", // RobotoItalic
    "Roboto-Black.ttf", // RobotoBlack
    "texgyreadventor-regular.otf", // CenturyGothic
    "Inter-Bold.otf", // SFProTextBold
    "Inter-ExtraBold.otf", // SFProTextHeavy
    "Inter-Light.otf", // SFProTextLight
    "Inter-LightItalic.otf", // SFProTextLightItalic
    "Inter-Medium.otf", // SFProTextMedium
    "Inter-MediumItalic.otf", // SFProTextMediumItalic
    "Inter-Regular.otf", // SFProTextRegular
    "Inter-SemiBold.otf", // SFProTextSemibold
    "Inter-Italic.otf", // SofiaProRegularItalic
    "LeagueSpartan-Medium.otf", // SofiaProMedium
    "LeagueSpartan-SemiBold.otf", // SofiaProSemiBold
    "Jura-Regular.otf", // AnitaSemiSquare
    "Comfortaa-Regular.ttf", // EightOne
};
} // namespace

juce::Font VTFonts::makeFont (const juce::String& fileName)
{
    for (int i = 0; i < UIFonts::namedResourceListSize; ++i)
    {
        if (fileName != UIFonts::getNamedResourceOriginalFilename (UIFonts::namedResourceList[i]))
            continue;

        int size = 0;
        const auto* data = UIFonts::getNamedResource (UIFonts::namedResourceList[i], size);
        // Any typeface, an embedded one too, is made through the framework's list of the system's fonts.
        SystemFontList::waitUntilMade();
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t)size);
        // A typeface without a name is treated like a null one: the break leads to the log line
        // and the default font.
        if (typeface == nullptr || typeface->getName().isEmpty())
            break;

        return juce::Font (typeface);
    }

    VTLogger::writeToLog ({ "The font ", fileName, " could not be made; text in it is drawn in the default font" },
                          LogLevel::Error);
    return {};
}

VTFonts::VTFonts() = default;

VTFonts::~VTFonts()
{
    // Clears the singleton pointer, which would otherwise still refer to the destroyed object.
    clearSingletonInstance();
}

juce::Font VTFonts::getFont (Names name)
{
    const juce::ScopedLock sl (m_lock);
    if (const auto found = m_fonts.find (name); found != m_fonts.end())
        return found->second;

    // The name is an index into fontFiles, so the order there must follow the enum; the range test
    // keeps other values from reading outside the array.
    const auto font = name >= 0 && name < numNames ? makeFont (fontFiles[name]) : juce::Font();
    // The default font from a failed load is stored too, so a failure is logged once per name
    // here, not at each request.
    m_fonts[name] = font;
    return font;
}

juce::Font VTFonts::getLiberationSans() const
{
    const juce::ScopedLock sl (m_lock);
    if (!m_liberationSans.has_value())
        m_liberationSans = makeFont ("LiberationSans-Regular.ttf");
    return *m_liberationSans;
}

size_t VTFonts::size() const
{
    const juce::ScopedLock sl (m_lock);
    return m_fonts.size();
}
