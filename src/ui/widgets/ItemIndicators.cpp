/*
 * Draws three small indicators: a status badge, a pie for the local share of an item's components
 * with its tooltip bubble, and a popularity bar glyph. The badge and the popularity glyph keep
 * their text layout between paints, with a key of what the layout depends on, and lay out again
 * only when that key changes; colours are chosen at draw time and stay out of the keys. The
 * setters of the pie and the popularity glyph only store values, so a change shows at the next
 * repaint, whereas setItemStatus resizes and repaints the badge itself.
 */
#include "ui/widgets/ItemIndicators.h"

#include "core/VTIcomoonIcons.h"
#include "ui/lookandfeel/VTFonts.h"

#include <cmath>

// Has external linkage, although const, because the header declares it extern first.
const int popularityIcons[11] = { 0, 0xE912, 0xE913, 0xE914, 0xE915, 0xE916, 0xE917, 0xE918, 0xE919, 0xE91A, 0xE91B };

//==============================================================================
ItemStatusLabel::ItemStatusLabel()
{
    // The starting text is measured too, so a badge that never gets a status still holds it whole.
    m_baseWidth = juce::jmax (m_baseWidth, widthFor (m_text, m_fontHeight));
    resizeToBase();
}

void ItemStatusLabel::resizeToBase()
{
    // The casts cut fractions off: 37 x 19 at a combined scale of 1.5 becomes 55 x 28. The scales
    // are plain fields, so a changed scale reaches the size only at the next call.
    setSize ((int) ((float) m_baseWidth * m_scale * m_secondScale), (int) ((float) m_baseHeight * m_scale * m_secondScale));
}

void ItemStatusLabel::setItemStatus (ItemStatus status)
{
    static const struct
    {
        const char* text;
        int width;
        juce::uint32 colour;
    } looks[] = { { "NEW", 37, BG_COLOUR_NEW }, { "UPDATED", 64, BG_COLOUR_UPDATED }, { "DRAFT", 46, BG_COLOUR_DRAFT } };

    // Also guards the table index below. A hidden badge keeps its last text, width and colour.
    if (status < 1 || status > 3)
    {
        setVisible (false);
        repaint();
        return;
    }

    const auto& look = looks[status - 1];
    m_text = look.text;
    // A text wider than the badge's nominal width widens the badge, which keeps it whole and clear of its rounded
    // ends.
    m_baseWidth = juce::jmax (look.width, widthFor (m_text, m_fontHeight));
    m_backgroundColour = juce::Colour (look.colour);
    setVisible (true);
    resizeToBase();
    repaint();
}

int ItemStatusLabel::widthFor (const juce::String& text, float fontHeight)
{
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (fontHeight);
    // Rounded up so that a fraction of a pixel can't cut the text: 32.4 wide plus two margins of 3
    // gives 39.
    return (int)std::ceil (font.getStringWidthFloat (text) + 2.0f * endMargin);
}

void ItemStatusLabel::setText (const juce::String& text)
{
    m_text = text;
    repaint();
}

void ItemStatusLabel::paint (juce::Graphics& g)
{
    g.setColour (m_backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f * m_scale);
    const auto height = m_fontHeight * m_scale * m_secondScale;
    // Both scales enter the key through the height, so changing either lays the text out again.
    if (auto key = std::make_tuple (m_text, height, getLocalBounds()); key != m_laidOut)
    {
        m_laidOut = std::move (key);
        m_glyphs.clear();
        if (m_text.isNotEmpty() && !getLocalBounds().isEmpty())
            m_glyphs.addFittedText (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (height), m_text, 0.0f,
                                    0.0f, (float)getWidth(), (float)getHeight(), juce::Justification::centred, 1, 1.0f);
    }
    g.setColour (juce::Colours::white);
    m_glyphs.draw (g);
}

//==============================================================================
VTSizeIndicator::VTSizeIndicator() : m_tooltip (std::make_unique<Tooltip>())
{
    // The tooltip's window is made when it is first shown (one window per visible tooltip, not per row).
    m_tooltip->setAlwaysOnTop (true);
    m_tooltip->setVisible (false);
}

VTSizeIndicator::~VTSizeIndicator() = default;

void VTSizeIndicator::paint (juce::Graphics& g)
{
    auto* file = m_file.get();
    // The weak reference gives null once the file is deleted. States 0 and 3 draw nothing.
    if (file == nullptr || (m_localState != 1 && m_localState != 2))
        return;

    const auto bounds = getLocalBounds().toFloat();
    juce::Path disc;
    disc.addPieSegment (bounds, 0.0f, juce::MathConstants<float>::twoPi, 0.0f);
    g.setColour (juce::Colour (0xFF939393));
    g.fillPath (disc);

    const auto components = file->m_components.size();
    // With 3 of 12 components local the share is 0.25, a quarter turn clockwise from the top. An
    // item without components gets 0 rather than a division by zero.
    const auto share = components > 0 ? (float) file->sizeAndNumOfLocalComponents (false).second / (float) components : 0.0f;
    juce::Path part;
    part.addPieSegment (bounds, 0.0f, share * juce::MathConstants<float>::twoPi, 0.0f);
    g.setColour (juce::Colour (m_localState == 1 ? 0xFFC9C9C9 : 0xFF29D385));
    g.fillPath (part);
}

void VTSizeIndicator::Tooltip::setVisible (bool shouldBeVisible)
{
    // The window must exist before the base class shows the component. Hiding never creates one,
    // so the constructor's call stays cheap.
    if (shouldBeVisible && ! isOnDesktop() && getParentComponent() == nullptr)
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
    juce::Component::setVisible (shouldBeVisible);
}

void VTSizeIndicator::Tooltip::paint (juce::Graphics& g)
{
    const auto s = scale;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto m = juce::jmin (h, s);

    juce::Path bubble;
    // Leaves room for the arrow below and the shadow at the right; the jmin calls keep the sizes
    // from going negative. At scale 1, a 100 x 40 tooltip has a 98 x 29 body starting at y 1, with
    // the arrow's tip at (50, 38).
    const juce::Rectangle<float> body (0.0f, m, w - juce::jmin (w, 2.0f * s), (h - m) - juce::jmin (h - m, 10.0f * s));
    bubble.addBubble (body, getLocalBounds().toFloat(), { w / 2.0f, h - 2.0f * s }, 10.0f * s, 4.0f * s);

    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x66), (int) (2.0f * s), { 1, 1 }).drawForPath (g, bubble);
    g.setColour (juce::Colour (0xFF353638));
    g.fillPath (bubble);

    g.setColour (juce::Colours::white);
    g.setFont (VTFonts::getInstance()->getFont (VTFonts::SFProTextMedium).withHeight (16.0f * s));
    // Leaves out the arrow's strip at the bottom, so the text is centred on the body.
    g.drawFittedText (text, 0, 0, getWidth(), juce::jmax (0, getHeight() - (int) (10.0f * s)), juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
VTPopularityComponent::VTPopularityComponent()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
}

VTPopularityComponent::~VTPopularityComponent() = default;

void VTPopularityComponent::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    // The stored level starts at -1, which setLevel's clamping never yields, so the first paint
    // always lays out.
    if (auto key = std::make_pair (m_level, getLocalBounds()); key != m_laidOut)
    {
        m_laidOut = key;
        ++m_layouts;
        const auto font = VTIcomoonIcons::getFont().withHeight (34.0f);
        const auto layOut = [&] (juce::GlyphArrangement& glyphs, int codePoint)
        {
            glyphs.clear();
            if (codePoint != 0 && !getLocalBounds().isEmpty())
                glyphs.addFittedText (font, juce::String::charToString ((juce::juce_wchar)codePoint), 0.0f, 0.0f,
                                      (float)getWidth(), (float)getHeight(), juce::Justification::centredLeft, 1, 1.0f);
        };
        // The level 10 glyph serves as the backdrop, and the current level's glyph is drawn over
        // it at the same position.
        layOut (m_background, popularityIcons[10]);
        layOut (m_bars, m_level > 0 ? popularityIcons[m_level] : 0);
    }

    g.setColour (theme->getPopularityIconBackgroundColour());
    m_background.draw (g);
    if (m_level > 0)
    {
        g.setColour (m_active ? theme->getPopularityIconActiveColour() : theme->getPopularityIconColour());
        m_bars.draw (g);
    }
}
