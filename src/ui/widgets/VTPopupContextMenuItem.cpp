/*
 * Draws the rows of a pop-up context menu: an ordinary row, and a header row derived from it that
 * paints a tinted background. Painting runs background first and foreground second, and both steps
 * are virtual, so the header replaces the background and the line colour while sharing the
 * foreground. Measuring and painting take their insets from the same textMargins helper, which
 * keeps the width a row asks for in step with the text area it later uses. setUISizeFactor has to
 * run before a row is measured, because getIdealSize reads the sizes it scales.
 */
#include "ui/widgets/VTPopupContextMenuItem.h"

#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/tags/VTMediaFileContextMenuTagsItem.h"

namespace
{
// Looks the theme up at each call instead of keeping a reference, so a row painted after a theme
// change takes the new colours. The model and its theme must exist by then, since both pointers
// are dereferenced.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::Font textFont (float sizeFactor)
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f * sizeFactor);
}

/** The widths drawForeground keeps left of the text (the glyph's column, or a gap without a glyph) and right of it
    (the sub-menu arrow and its gap, or a margin), at the size factor. */
struct TextMargins
{
    int left, arrow, right;
};

// Each product is cut to whole pixels on its own. With a glyph and an arrow at factor 1.5, left is
// 70 (from 70.5), arrow is 30 and right is 36, the arrow plus a gap of 6; without an arrow, right
// is 22 (from 22.5).
TextMargins textMargins (bool hasIcon, bool subMenuArrow, float s)
{
    const auto arrow = subMenuArrow ? (int)(20.0f * s) : 0;
    return { (int)((hasIcon ? 47.0f : 15.0f) * s), arrow, subMenuArrow ? arrow + (int)(4.0f * s) : (int)(15.0f * s) };
}

bool isEnabledWithParents (const juce::Component& component)
{
    // Walks from the row up through its parents, so a row inside a disabled parent is drawn as
    // disabled too.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}
} // namespace

VTPopupContextMenuItem::VTPopupContextMenuItem (const juce::String& text, VTIcomoonIcons::ICON icon, VTPopupMenu* menu,
                                                bool subMenuArrow, bool isTriggeredAutomatically)
    : VTPopupMenu::CustomComponent (isTriggeredAutomatically)
    , m_subMenuArrow (subMenuArrow)
    , m_text (text)
    , m_icon (icon)
    , m_menu (menu)
{
}

VTPopupContextMenuItem::~VTPopupContextMenuItem() = default;

// Call this once per row: the minimum width and the height are multiplied in place, while the
// factor itself is replaced. At 1.5 the initial 200 by 35 becomes 300 by 52, as 52.5 is cut.
void VTPopupContextMenuItem::setUISizeFactor (float factor)
{
    m_sizeFactor = factor;
    m_minimumWidth = (int)((float)m_minimumWidth * factor);
    m_height = (int)((float)m_height * factor);
}

void VTPopupContextMenuItem::getIdealSize (int& width, int& height)
{
    const auto textWidth = (int)std::ceil (getTextFont().getStringWidthFloat (m_text));
    const auto margins = textMargins (m_icon != 0, m_subMenuArrow, m_sizeFactor);
    // At factor 1 with a glyph and no arrow, a text of 100 pixels needs 47 + 100 + 15 = 162 and
    // gets the minimum of 200, while a text of 150 pixels gets 212.
    width = juce::jmax (m_minimumWidth, margins.left + textWidth + margins.right);
    height = m_height;
}

juce::Font VTPopupContextMenuItem::getTextFont() const
{
    return textFont (m_sizeFactor);
}

juce::Rectangle<int> VTPopupContextMenuItem::getTextArea() const
{
    const int w = getWidth();
    const auto margins = textMargins (m_icon != 0, m_subMenuArrow, m_sizeFactor);
    const int column = juce::jmin (w, margins.left);
    const int remaining = w - column;
    // At width 200 with a glyph and an arrow, 153 pixels remain after the column, 24 go to the
    // arrow and its gap, and the text gets 129. At width 60 only 13 remain against 17 needed, and
    // the jmax below turns -4 into an empty area.
    const int right = m_subMenuArrow ? juce::jmin (remaining, margins.arrow) + (margins.right - margins.arrow) : margins.right;
    return { column, 0, juce::jmax (0, remaining - right), getHeight() };
}

void VTPopupContextMenuItem::paint (juce::Graphics& g)
{
    drawBackground (g);
    drawForeground (g);
}

void VTPopupContextMenuItem::drawBackground (juce::Graphics& g)
{
    if (isHighlighted)
        g.fillAll (theme().getPopupMenuItemHighlightedBackground());
    drawLineSeparator (g);
}

void VTPopupContextMenuItem::drawForeground (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float s = m_sizeFactor;

    juce::Colour colour;
    // Being disabled wins over being highlighted, so a greyed row keeps its half-transparent
    // colour under the pointer.
    if (!isEnabledWithParents (*this))
        colour = theme().getPopupMenuItemFontColourOff().withAlpha ((juce::uint8)0x80);
    else
        colour = isHighlighted ? theme().getPopupMenuItemFontColourOn() : theme().getPopupMenuItemFontColourOff();

    const auto text = getTextArea();
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setColour (colour);
        g.setFont (VTIcomoonIcons::getFont().withHeight (20.0f * s));

        // The glyph is centred in whatever lies left of the text, so its column and the start of
        // the text cannot drift apart. An icon value of 0 means no glyph.
        if (m_icon != 0)
            g.drawText (juce::String::charToString ((juce::juce_wchar)m_icon), 0, 0, text.getX(), h, juce::Justification::centred,
                        true);

        if (m_subMenuArrow)
        {
            g.setFont (VTIcomoonIcons::getFont().withHeight (16.0f * s));
            // This is the same arrow width that getTextArea subtracts, so the text ends one gap
            // before the arrow. The jmin keeps the arrow out of the glyph's column in a narrow
            // row.
            const int arrow = juce::jmin (w - text.getX(), textMargins (m_icon != 0, true, s).arrow);
            g.drawText (juce::String::charToString ((juce::juce_wchar)0xE98B), w - arrow, 0, arrow, h,
                        juce::Justification::centredLeft, false);
        }
    }

    juce::Graphics::ScopedSaveState state (g);
    g.setColour (colour);
    g.setFont (getTextFont());
    g.drawText (m_text, text, juce::Justification::centredLeft, true);
}

void VTPopupContextMenuItem::drawLineSeparator (juce::Graphics& g)
{
    if (hasMenu() && isLastItem())
        return;
    g.setColour (getLineSeparatorColour());
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

juce::Colour VTPopupContextMenuItem::getLineSeparatorColour()
{
    return theme().getPopupMenuLineSeparatorColour();
}

const VTPopupMenu::Item* VTPopupContextMenuItem::findNextItem() const
{
    const auto* menu = getMenu();
    if (menu == nullptr)
        return nullptr;
    const auto& items = menu->getItems();
    // The row is recognised by its component pointer. The loop stops one short of the end because
    // the last item has no successor; with an empty list size() - 1 is -1 and the body does not
    // run.
    for (int i = 0; i < items.size() - 1; ++i)
        if (items.getUnchecked (i)->customComponent.get() == this)
            return items.getUnchecked (i + 1);
    return nullptr;
}

//==============================================================================
VTPopupContextMenuHeader::VTPopupContextMenuHeader (const juce::String& text, VTIcomoonIcons::ICON icon, VTPopupMenu* menu,
                                                    bool triggers)
    : VTPopupContextMenuItem (text, icon, menu, false, triggers)
{
}

void VTPopupContextMenuHeader::drawBackground (juce::Graphics& g)
{
    // Returning here skips the separator line as well as the background.
    if (!hasMenu())
        return;

    const bool first = isFirstItem();
    const bool last = isLastItem();
    auto colour = theme().getPopupMenuItemHeaderColour();
    // A fully transparent highlight colour counts as no highlight; using it would make the
    // header's tint vanish under the pointer.
    if (isHighlighted && theme().getPopupMenuItemHighlightedBackground().getAlpha() != 0)
        colour = theme().getPopupMenuItemHighlightedBackground();
    g.setColour (colour);

    const float w = (float)getWidth();
    const float h = (float)getHeight();
    constexpr float r = 5.0f;
    const auto halfPi = juce::MathConstants<float>::halfPi;

    if (first && last)
    {
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, r);
    }
    else if (first)
    {
        juce::Path path;
        path.startNewSubPath (r, 0.0f);
        path.lineTo (w - r, 0.0f);
        // JUCE measures arc angles clockwise from 12 o'clock, so 0 to a quarter turn leads from
        // the top edge to the right edge. The arc continues the outline already begun.
        path.addCentredArc (w - r, r, r, r, 0.0f, 0.0f, halfPi);
        path.lineTo (w, h);
        path.lineTo (0.0f, h);
        path.lineTo (0.0f, r);
        path.addCentredArc (r, r, r, r, 0.0f, -halfPi, 0.0f);
        path.closeSubPath();
        g.fillPath (path);
    }
    else if (last)
    {
        juce::Path path;
        path.startNewSubPath (0.0f, 0.0f);
        path.lineTo (w, 0.0f);
        path.lineTo (w, h - r);
        path.addCentredArc (w - r, h - r, r, r, 0.0f, halfPi, juce::MathConstants<float>::pi);
        path.lineTo (r, h);
        // Half a turn to three quarters leads from the bottom edge to the left edge; closing the
        // path then adds the straight left side.
        path.addCentredArc (r, h - r, r, r, 0.0f, juce::MathConstants<float>::pi, 3.0f * halfPi);
        path.closeSubPath();
        g.fillPath (path);
    }
    else
    {
        g.fillAll();
    }

    const auto* next = findNextItem();
    // An item without a custom component gives a null pointer, which dynamic_cast passes on as
    // null, so it does not count as a tags row.
    const bool tagsRowFollows
        = next != nullptr && dynamic_cast<VTMediaFileContextMenuTagsItem*> (next->customComponent.get()) != nullptr;
    if (!(theme().getKind() == UIModel::VTAppColourTheme::Night && tagsRowFollows))
        drawLineSeparator (g);
}

juce::Colour VTPopupContextMenuHeader::getLineSeparatorColour()
{
    return theme().getPopupMenuHeaderLineSeparatorColour();
}
