#include "core/VTIcomoonIcons.h"
#include "core/SystemFontList.h"

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
/** Any typeface, an embedded one too, is made through the framework's list of the system's fonts. */
const void* afterSystemFontList (const void* data)
{
    SystemFontList::waitUntilMade();
    return data;
}

/** Holds the icon typeface until JUCE shuts down, so that its glyphs go before JUCE's leak checks run. */
class IconTypefaceHolder : private juce::DeletedAtShutdown
{
public:
    IconTypefaceHolder()
        : m_font (juce::Typeface::createSystemTypefaceFor (afterSystemFontList (BinaryData::HarbexIcons_ttf),
                                                           (size_t) BinaryData::HarbexIcons_ttfSize))
    {
    }

    ~IconTypefaceHolder() override { clearSingletonInstance(); }

    juce::Font m_font;

    JUCE_DECLARE_SINGLETON (IconTypefaceHolder, false)
};

JUCE_IMPLEMENT_SINGLETON (IconTypefaceHolder)
} // namespace

juce::Font VTIcomoonIcons::getFont()
{
    return IconTypefaceHolder::getInstance()->m_font;
}
