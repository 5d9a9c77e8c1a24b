/*
 * Shows an item's tags as one text line inside a viewport, with an arrow at either side when text
 * is hidden there. The label is as wide as its text, and its negative x is the scroll position
 * that the layout and the drawing both read. A hovered arrow's timer calls scroll(), which moves
 * the view by that arrow's step and runs resized() again, because the arrows and the viewport
 * width depend on the position. The look-and-feel draws whole glyphs with ellipses at the cut
 * edges and takes its highlight flag from the row's mouse handlers.
 */
#include "ui/tags/VTMediaFileContextMenuTagsItem.h"

#include "core/VTIcomoonIcons.h"
#include "core/VTStringUtils.h"
#include "ui/lookandfeel/OneLineLabels.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
// Fetched anew on each call, so painting follows a change of theme; the reference is not meant to
// be kept.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// Rounds up, since a label even a fraction narrower than its text would not hold it: 83.2 gives
// 84.
int textWidth (const juce::Font& font, const juce::String& text)
{
    return (int)std::ceil (font.getStringWidthFloat (text));
}

// One disabled component anywhere up the chain is enough to dim the text.
bool enabledWithParents (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}
} // namespace

//==============================================================================
ScrollButton::ScrollButton (int glyph, int step, int justification, Listener* listener)
    : m_glyph (glyph), m_step (step), m_justification (justification), m_listener (listener)
{
}

ScrollButton::~ScrollButton()
{
    stopTimer();
}

// The first scroll step comes 100 ms after the pointer arrives, so merely crossing the arrow does
// not move the text.
void ScrollButton::mouseEnter (const juce::MouseEvent&)
{
    if (!isTimerRunning())
        startTimer (100);
    m_hovered = true;
    repaint();
}

void ScrollButton::mouseExit (const juce::MouseEvent&)
{
    if (isTimerRunning())
        stopTimer();
    m_hovered = false;
    repaint();
}

void ScrollButton::timerCallback()
{
    if (m_listener != nullptr)
        m_listener->scroll (this);
}

void ScrollButton::paint (juce::Graphics& g)
{
    g.setFont (VTIcomoonIcons::getFont().withHeight (10.0f));
    g.setColour (m_hovered ? theme().getPopupMenuItemFontColourOn() : theme().getPopupMenuItemFontColourOff());
    g.drawText (juce::String::charToString ((juce::juce_wchar)m_glyph), getLocalBounds(), juce::Justification (m_justification),
                false);
}

//==============================================================================
void TagsLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto text = (highlighted && label.isEnabled()) ? theme().getPopupMenuItemFontColourOn()
                                                         : label.findColour (juce::Label::textColourId);
    const auto alpha = enabledWithParents (label) ? 1.0f : 0.5f;

    // The line is wider than the row and scrolls in its viewport: cut at the viewport's edges it would show a
    // letter in part. Only whole glyphs show, and an ellipsis stands where the line goes on out of view.
    auto* viewport = label.findParentComponentOfClass<juce::Viewport>();
    // The cutting below treats the view area as label coordinates, which holds only when the label
    // itself is the viewport's content. A label elsewhere, or one being edited, is drawn whole.
    if (label.isBeingEdited() || viewport == nullptr || viewport->getViewedComponent() != &label)
    {
        OneLineLabels::drawLabel (*this, g, label, text, alpha);
        return;
    }
    const auto shown = viewport->getViewArea(); // in the label's coordinates
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // With a label 300 wide and a view from 20 to 182, both sides are cut: 20 > 0 and 182 < 300.
    const auto cutLeft = shown.getX() > area.getX(), cutRight = shown.getRight() < area.getRight();
    if (!cutLeft && !cutRight)
    {
        OneLineLabels::drawLabel (*this, g, label, text, alpha);
        return;
    }

    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto font = getLabelFont (label);
    juce::GlyphArrangement line;
    // One line at a minimum horizontal scale of 1, so glyphs are not squeezed. They are laid out
    // over the full label, which keeps each at the same place in the text whatever part is in
    // view.
    line.addFittedText (font, VTStringUtils::oneLine (label.getText()), (float)area.getX(), (float)area.getY(),
                        (float)area.getWidth(), (float)area.getHeight(), label.getJustificationType(), 1, 1.0f);
    // Glyph 0 is read below for the baseline, so an empty line has to leave here.
    if (line.getNumGlyphs() == 0)
        return;

    const juce::String dots ("...");
    const auto dotsWidth = font.getStringWidthFloat (dots);
    // Room for the dots is taken from a side only if it is cut. With dots 9 wide and a view from
    // 20 to 182, a glyph must lie between 29 and 173.
    const auto from = (float)shown.getX() + (cutLeft ? dotsWidth : 0.0f);
    const auto to = (float)shown.getRight() - (cutRight ? dotsWidth : 0.0f);
    const auto baseline = line.getGlyph (0).getBaselineY();

    // Nor does a separator stand next to an ellipsis.
    const auto separator
        = [&line] (int i) { return line.getGlyph (i).isWhitespace() || line.getGlyph (i).getCharacter() == ','; };
    // Narrows the range from both ends to glyphs that fit whole. Separators are dropped only at a
    // cut side. If nothing fits, first ends up greater than last, which the code below tests for.
    int first = 0, last = line.getNumGlyphs() - 1;
    while (first <= last && (line.getGlyph (first).getLeft() < from || (cutLeft && separator (first))))
        ++first;
    while (last >= first && (line.getGlyph (last).getRight() > to || (cutRight && separator (last))))
        --last;

    juce::GlyphArrangement visible;
    if (first <= last)
    {
        visible.addGlyphArrangement (line);
        // The tail goes first: removing the front would shift the glyphs and make last + 1 point
        // to the wrong one. A count of -1 means up to the end.
        visible.removeRangeOfGlyphs (last + 1, -1);
        visible.removeRangeOfGlyphs (0, first);
    }
    // The dots touch the first glyph shown rather than the view's edge. When no glyph fits, they
    // stand at the left edge, and the right-hand dots are left out so that the two do not overlap.
    if (cutLeft)
        visible.addLineOfText (font, dots, (first <= last ? line.getGlyph (first).getLeft() : from) - dotsWidth, baseline);
    if (cutRight && first <= last)
        visible.addLineOfText (font, dots, line.getGlyph (last).getRight(), baseline);

    g.setColour (text.withMultipliedAlpha (alpha));
    visible.draw (g);
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

//==============================================================================
VTMediaFileContextMenuTagsItem::VTMediaFileContextMenuTagsItem (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags,
                                                                VTPopupMenu* menu)
    : VTPopupMenu::CustomComponent (false), m_menu (menu), m_lookAndFeel (std::make_unique<TagsLabelLookAndFeel>())
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    setRepaintsOnMouseActivity (true);

    juce::StringArray names;
    for (const auto& tag : tags)
        if (tag != nullptr)
            names.add (tag->value);

    m_label = std::make_unique<juce::Label> ("tagsLabel", names.joinIntoString (", "));
    m_label->setLookAndFeel (m_lookAndFeel.get());
    m_label->setJustificationType (juce::Justification (33));
    m_label->setBorderSize ({});
    m_label->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.0f));
    m_label->setColour (juce::Label::textColourId, theme().getPopupMenuItemFontColourOff());
    // The nominal size at scale 1; setUISizeFactor() replaces it through fitLabelToText().
    m_label->setBounds (0, 0, textWidth (m_label->getFont(), m_label->getText()), 35);

    m_viewport = std::make_unique<juce::Viewport> ("viewport");
    m_viewport->setScrollBarsShown (false, false);
    // False leaves ownership of the label with m_label; the viewport must not delete it.
    m_viewport->setViewedComponent (m_label.get(), false);
    addAndMakeVisible (*m_viewport);

    // A negative step moves the view towards the start of the text. In JUCE's flags 34 is centred
    // right and 33 centred left, so each arrow glyph sits on the side next to the text.
    m_leftButton = std::make_unique<ScrollButton> (0xE98C, -10, 34, this);
    m_rightButton = std::make_unique<ScrollButton> (0xE98B, 10, 33, this);
    addChildComponent (*m_leftButton);
    addChildComponent (*m_rightButton);

    // A first state only: the viewport has no width yet, so any text makes the right arrow visible
    // until resized() decides again.
    m_leftButton->setVisible (m_label->getX() < 0);
    m_rightButton->setVisible (m_label->getRight() > m_viewport->getWidth());

    // True includes nested children, so that entering or leaving the label or an arrow also
    // reaches the row's handlers.
    addMouseListener (this, true);
}

VTMediaFileContextMenuTagsItem::~VTMediaFileContextMenuTagsItem()
{
    removeMouseListener (this);
    // Does not create the model anew if it is already gone at shutdown.
    if (auto* model = UIModel::VTUIModel::getInstanceWithoutCreating())
        model->removeListener (this);

    // The viewport lets go of the label before either is destroyed, and the label lets go of the
    // look-and-feel before it is deleted, so no dangling pointer is left between them.
    m_viewport->setViewedComponent (nullptr, false);
    m_viewport.reset();
    m_leftButton.reset();
    m_rightButton.reset();
    m_label->setLookAndFeel (nullptr);
    m_label.reset();
}

// Has to follow a change of font, as the width is measured with the current one. The label's
// position, and with it the scroll offset, is not touched.
void VTMediaFileContextMenuTagsItem::fitLabelToText()
{
    m_label->setSize (textWidth (m_label->getFont(), m_label->getText()), (int)(35.0f * m_scale));
}

void VTMediaFileContextMenuTagsItem::setUISizeFactor (float scale)
{
    m_scale = scale;
    m_label->setFont (m_label->getFont().withHeight (15.0f * scale));
    fitLabelToText();
}

// Fractions are cut off: a scale of 1.5 gives 300 by 52.
void VTMediaFileContextMenuTagsItem::getIdealSize (int& width, int& height)
{
    width = (int)(200.0f * m_scale);
    height = (int)(35.0f * m_scale);
}

// Each pass picks the arrows from the current label position and viewport width, then sets the
// viewport, which can change that choice; hence up to three passes, ending early once the bounds
// repeat. For a row 200 wide at scale 1 with text 100 wide, the first pass sees a viewport of
// width 0, shows the right arrow and sets 161. The second finds that the text fits, hides the
// arrow and sets 170. The third changes nothing.
void VTMediaFileContextMenuTagsItem::resized()
{
    for (int pass = 0; pass < 3; ++pass)
    {
        const auto before = m_viewport->getBounds();
        auto w = getWidth();
        const auto h = getHeight();
        const auto x = m_label->getX();
        const auto lw = m_label->getWidth();
        const auto vw = m_viewport->getWidth();

        m_leftButton->setVisible (x < 0);
        const bool right = vw < x + lw;
        m_rightButton->setVisible (right);

        int start = 0;
        if (x < 0)
        {
            // Each jmin keeps the arrow and gap within what is left of a very narrow row. At scale
            // 1 they take 20 + 4, so the text starts at 24 instead of at the 15 used without an
            // arrow.
            const auto b = juce::jmin (w, (int)(20.0f * m_scale));
            m_leftButton->setBounds (0, 0, b, h);
            const auto g = juce::jmin (w - b, (int)(4.0f * m_scale));
            start = b + g;
            w -= b + g;
        }
        else
        {
            start = juce::jmin (w, (int)(15.0f * m_scale));
            w -= start;
        }

        int width = 0;
        if (right)
        {
            const auto c = juce::jmin (w, (int)(20.0f * m_scale));
            m_rightButton->setBounds (start + w - c, 0, c, h);
            width = juce::jmax (0, w - c - (int)(4.0f * m_scale));
        }
        else
        {
            width = juce::jmax (0, w - (int)(15.0f * m_scale));
        }

        m_viewport->setBounds (start, 0, width, h);
        if (m_viewport->getBounds() == before)
            break;
    }
}

// The viewport limits the position to its content, so ticks at either end do no harm. The new
// layout is needed because leaving or reaching an end shows or hides an arrow: one step right from
// 0 puts the label at -10 and brings up the left one.
void VTMediaFileContextMenuTagsItem::scroll (ScrollButton* button)
{
    if (button == nullptr || m_viewport->getViewedComponent() != m_label.get())
        return;

    const auto position = m_viewport->getViewPosition();
    m_viewport->setViewPosition (position.x + button->getStep(), position.y);
    resized();
}

void VTMediaFileContextMenuTagsItem::mouseEnter (const juce::MouseEvent&)
{
    m_lookAndFeel->highlighted = true;
    m_label->repaint();
    repaint();
}

void VTMediaFileContextMenuTagsItem::mouseExit (const juce::MouseEvent& e)
{
    // Moving onto a child of the row is still over the row.
    m_lookAndFeel->highlighted = getLocalBounds().contains (e.getEventRelativeTo (this).getPosition());
    m_label->repaint();
    repaint();
}

void VTMediaFileContextMenuTagsItem::paint (juce::Graphics& g)
{
    auto background = theme().getPopupMenuItemHeaderColour();
    // A fully transparent highlight colour means the theme has none, and the header colour stays.
    // This highlight is the menu's own flag, separate from the one that colours the text.
    const auto highlight = theme().getPopupMenuItemHighlightedBackground();
    if (isHighlighted && !highlight.isTransparent())
        background = highlight;
    g.fillAll (background);

    if (!isLastItem())
    {
        g.setColour (theme().getPopupMenuHeaderLineSeparatorColour());
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
    }
}

// The label stores its colour, so it must be given the new one; the other theme colours are read
// while painting.
void VTMediaFileContextMenuTagsItem::appColourThemeChanged()
{
    m_label->setColour (juce::Label::textColourId, theme().getPopupMenuItemFontColourOff());
    repaint();
}
