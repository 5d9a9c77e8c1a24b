/*
 * Keeps the list of pages and the list of exit cleanups, and lays out and paints the sheets the
 * pages are built on. Cells fill a row from left to right at a cursor that heading and place move
 * on, and the sheet's height grows with its last row. Captions are only recorded during layout;
 * paint draws them later in the theme current at that moment.
 */
#include "GalleryPages.h"

#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"

namespace gallery
{
std::vector<Page>& pages()
{
    // Made at the first call, so registrations that run during static initialisation of other
    // files find the list built, whatever the link order.
    static std::vector<Page> all;
    return all;
}

namespace
{
std::vector<std::function<void()>>& cleanups()
{
    static std::vector<std::function<void()>> all;
    return all;
}
} // namespace

void atExit (std::function<void()> cleanup)
{
    cleanups().push_back (std::move (cleanup));
}

void runExitCleanups()
{
    for (auto& cleanup : cleanups())
        cleanup();
    cleanups().clear();
}

Sheet::Sheet (int width)
{
    setSize (width, 100);
}

void Sheet::heading (const juce::String& text)
{
    if (m_rowHeight > 0 || m_x > 16)
    {
        m_y += m_rowHeight + 16;
        m_x = 16;
        m_rowHeight = 0;
    }
    m_captions.push_back ({ text, { 16, m_y, getWidth() - 32, 22 }, true });
    m_y += 30;
    setSize (getWidth(), m_y + 16);
}

void Sheet::place (std::unique_ptr<juce::Component> component, const juce::String& caption, int width, int height)
{
    // On a sheet 600 wide, cells of 160 start at 16, 192 and 368; a fourth at 544 would end at
    // 704, past 584, and wraps. The second test keeps a cell wider than the sheet from leaving an
    // empty row above it.
    if (m_x + width > getWidth() - 16 && m_x > 16)
    {
        m_y += m_rowHeight + 16;
        m_x = 16;
        m_rowHeight = 0;
    }
    m_captions.push_back ({ caption, { m_x, m_y, juce::jmax (width, 60), 16 }, false });
    component->setBounds (m_x, m_y + 18, width, height);
    addAndMakeVisible (*component);
    m_children.push_back (std::move (component));
    // Advances by the caption's width if that is larger: a 16 px cell takes 76, so its caption
    // stays clear of the next one.
    m_x += juce::jmax (width, 60) + 16;
    m_rowHeight = juce::jmax (m_rowHeight, height + 18);
    setSize (getWidth(), m_y + m_rowHeight + 16);
}

void Sheet::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    g.fillAll (theme->getDefaultGridViewBackgroundColour());
    for (const auto& caption : m_captions)
    {
        g.setColour (caption.isHeading ? theme->getMainTitleFontColour() : theme->getDefaultFontIconColourOff());
        g.setFont (VTFonts::getInstance()->getFont (caption.isHeading ? VTFonts::SofiaProSemiBold : VTFonts::SFProTextRegular)
                       .withHeight (caption.isHeading ? 17.0f : 12.0f));
        g.drawText (caption.text, caption.area, juce::Justification::centredLeft, true);
    }
}
} // namespace gallery
