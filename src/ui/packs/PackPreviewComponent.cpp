/*
 * Draws the preview pill and turns clicks into play or pause. The pack's playerState is the single
 * source for the glyph and for what a click does; nothing is cached here. A click only asks the
 * player manager, and the new look follows when the pack, listened to since setSoundPack(),
 * reports its change through updatePlayerState().
 */
#include "ui/packs/PackPreviewComponent.h"

#include "app/MediaLibHelper.h"
#include "app/VTAppColours.h"
#include "audio/AudioPlayManager.h"
#include "audio/PlayerManagerHolder.h"
#include "core/VTIcomoonIcons.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
constexpr auto playGlyph = (VTIcomoonIcons::ICON)0xE90E;
constexpr auto pauseGlyph = (VTIcomoonIcons::ICON)0xE90D;
/** The least room between the glyph's ink and the word. */
constexpr float glyphGap = 6.0f;

// Any state other than these two counts as active: it gets the pause glyph, and a click then
// pauses.
bool isResting (SoundsPlayerState state)
{
    return state == SoundsPlayerState::Paused || state == SoundsPlayerState::Stopped;
}
} // namespace

PackPreviewComponent::PackPreviewComponent (const juce::String& componentName) : juce::Component (componentName)
{
}

PackPreviewComponent::~PackPreviewComponent()
{
    // The pack is shared and may live on after the button, so the listener has to go.
    if (m_pack != nullptr)
        m_pack->removeListener (this);
}

void PackPreviewComponent::setSoundPack (const std::shared_ptr<VTSoundPack>& pack)
{
    // Leaving the old pack first also keeps the button registered just once when the same pack is
    // set again. A null pack is allowed and looks stopped.
    if (m_pack != nullptr)
        m_pack->removeListener (this);

    m_pack = pack;

    if (m_pack != nullptr)
        m_pack->addListener (this);
    repaint();
}

bool PackPreviewComponent::isIdle() const
{
    const auto state = m_pack != nullptr ? m_pack->playerState.load() : SoundsPlayerState::Stopped;
    return isResting (state) && !isMouseOver (true);
}

void PackPreviewComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto state = m_pack != nullptr ? m_pack->playerState.load() : SoundsPlayerState::Stopped;
    // Colours and glyph are chosen apart: a stopped pack under the pointer shows the play glyph,
    // but in white on the highlight colour.
    const bool idle = isIdle();

    g.setColour (idle ? juce::Colours::white : juce::Colour (VTAppColours::DefaultHighlightColour));
    g.fillRoundedRectangle (0.0f, 0.0f, (float)w, (float)h, 16.0f);

    g.setColour (idle ? juce::Colour (0xFF171717) : juce::Colours::white);

    const auto iconFont = VTIcomoonIcons::getFont().withHeight (14.0f);
    const auto textFont
        = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f).withStyle (juce::Font::plain);
    const juce::String text ("Preview");
    const auto glyph = juce::String::charToString ((juce::juce_wchar) (isResting (state) ? playGlyph : pauseGlyph));

    // The glyph keeps its place left of the centred word unless the word is wide enough to come closer to it than
    // a small gap: then the glyph moves left by the difference.
    auto glyphX = juce::roundToInt ((w - 20) / 2.0 - 16.0) - 10;
    {
        juce::GlyphArrangement laidOut;
        // Same font, box and justification as the drawing below, so the ink measured is the ink
        // that will be drawn.
        laidOut.addFittedText (iconFont, glyph, (float)glyphX, 1.0f, 20.0f, (float)h, juce::Justification::centred, 1, 1.0f);
        // Follows the word's rectangle below, which is shifted by 10: at a width of 120, a word 60
        // wide starts at 40.
        const auto textLeft = 10.0f + ((float)w - textFont.getStringWidthFloat (text)) / 2.0f;
        juce::Path ink;
        laidOut.createPath (ink);
        const auto overlap = ink.getBounds().getRight() + glyphGap - textLeft;
        // Ink ending at 38.5 before a word starting at 40 overlaps by 38.5 + 6 - 40 = 4.5.
        // Rounding up moves the glyph by 5, so the gap never falls below glyphGap.
        if (overlap > 0.0f)
            glyphX -= (int)std::ceil (overlap);
    }
    g.setFont (iconFont);
    g.drawFittedText (glyph, glyphX, 1, 20, h, juce::Justification::centred, 1, 1.0f);

    g.setFont (textFont);
    g.drawText (text, juce::Rectangle<int> (10, 0, w, h), juce::Justification::centred, true);
}

void PackPreviewComponent::mouseUp (const juce::MouseEvent&)
{
    if (m_pack == nullptr)
        return;

    // Looked up at each click, as the manager belongs to whichever parent holds the button;
    // without one the click does nothing.
    auto* holder = findParentComponentOfClass<PlayerManagerHolder>();
    auto* manager = holder != nullptr ? holder->getManager() : nullptr;
    if (manager == nullptr)
        return;

    if (isResting (m_pack->playerState.load()))
        MediaLibHelper::prelisten (m_pack, {}, nullptr, manager);
    else
        manager->pause();
}
