/*
 * Draws and orders the tab buttons of a side-menu entry, and draws the create button's look. The
 * bar owns its buttons in m_buttons, whose order is the display order; resized stacks them from
 * it, so a reorder is an exchange followed by a layout. During a drag a mouse listener moves the
 * pressed button itself, and m_draggedButton tells resized to leave that one alone. Listeners hear
 * of a new order once, on release.
 */
#include "ui/mainwindow/VTLWTabButtonsBar.h"

#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"

#include <cmath>

//==============================================================================
void CreateButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool,
                                                    bool)
{
    const auto area = button.getLocalBounds().toFloat();
    g.setColour (background);
    // The ellipse fills the whole bounds, so it is a circle only while the button is square.
    if (m_reduced)
        g.fillEllipse (area);
    else
        g.fillRoundedRectangle (area, area.getHeight() / 2.0f);
}

void CreateButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    g.setColour (highlighted ? theme->getSideMenuIconAndFontColourOn() : theme->getSideMenuIconAndFontColourOff());
    const int w = button.getWidth(), h = button.getHeight();
    const auto glyph = juce::String::charToString (plusGlyph);

    if (m_reduced)
    {
        g.setFont (VTIcomoonIcons::getFont().withHeight (26.0f));
        g.drawText (glyph, button.getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f);
    // Rounded up so that a fraction of a pixel does not cut the last letter.
    const int tw = (int)std::ceil (font.getStringWidthFloat (button.getButtonText()));
    g.setFont (font);
    g.drawText (button.getButtonText(), juce::Rectangle<int> (20, 0, tw, h), juce::Justification::centredLeft, false);

    // The 46 is the text's left inset of 20 plus the glyph's 26. Half of the spare width, at most
    // 8, stays free on the right: w = 200 and tw = 80 give x = 166, while w = 130 leaves 4 spare,
    // so x = 102, just past the text's end at 100.
    const int x = w - 26 - juce::jmin (8, (w - tw - 46) / 2);
    const int y = (int)((float)(h - 26) * 0.5f + 0.5f);
    g.setFont (VTIcomoonIcons::getFont().withHeight (26.0f));
    g.drawText (glyph, juce::Rectangle<int> (x, y, 26, 26), juce::Justification::horizontallyJustified, true);
}

//==============================================================================
VTLaunchWindowTabBarButton::VTLaunchWindowTabBarButton (const juce::String& name, VTLaunchWindowTabContentComponent* content,
                                                        VTLWTabButtonsBar* bar)
    : juce::Button (name), m_content (content), m_tabButtonsBar (bar)
{
    setButtonText (name);
    UIModel::VTUIModel::getInstance()->addListener (this);
}

VTLaunchWindowTabBarButton::~VTLaunchWindowTabBarButton()
{
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTLaunchWindowTabBarButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const int w = getWidth(), h = getHeight();
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f);
    g.setFont (font);

    // The narrow side menu shows only the entries' glyphs: no names.
    if (m_tabButtonsBar == nullptr || !m_tabButtonsBar->isReduced())
    {
        g.setColour (getToggleState() || highlighted ? theme->getSideMenuActiveTabColour()
                                                     : theme->getSideMenuIconAndFontColourOff());
        // Text starts at 52 and stops 8 short of the right edge, or 31 short with a badge. For w =
        // 200 it ends at 169 and the badge starts at 173. The lower bound of 0 covers a bar
        // narrower than these insets.
        const int textWidth = juce::jmax (0, m_numEvents > 0 ? w - 83 : w - 60);
        g.drawFittedText (getName(), juce::Rectangle<int> (52, 0, textWidth, h), juce::Justification::centredLeft, 1);
    }

    if (m_numEvents > 0)
    {
        const int top = (h - badgeSize) / 2;
        g.setColour (juce::Colour (badgeColour));
        g.fillEllipse (juce::Rectangle<int> (w - 27, top, badgeSize, badgeSize).toFloat());
        g.setColour (juce::Colours::white);
        g.drawText (juce::String (m_numEvents), juce::Rectangle<int> (w - 26, top + 1, 17, 17), juce::Justification::centred,
                    true);
    }
}

bool VTLaunchWindowTabBarButton::isInterestedInFileDrag (const juce::StringArray&)
{
    // Buttons made by addTabButton have no content and so refuse the drag, which leaves it to a
    // parent that wants it.
    return m_content != nullptr;
}

void VTLaunchWindowTabBarButton::filesDropped (const juce::StringArray&, int, int)
{
    // Taken so that the drop does not fall through to the window; tabs do not import anything.
}

//==============================================================================
/** Reorders the bar's buttons while one is dragged over the others. */
class VTLWTabButtonsBar::ItemReorganizingListener : public juce::MouseListener
{
public:
    explicit ItemReorganizingListener (VTLWTabButtonsBar& bar) : m_bar (bar) { }

    // The listener is registered for the bar's children too, so eventComponent may be the bar or
    // something else inside it; only a button of this bar starts a drag.
    void mouseDown (const juce::MouseEvent& e) override
    {
        auto* button = dynamic_cast<VTLaunchWindowTabBarButton*> (e.eventComponent);
        if (button == nullptr || m_bar.indexOf (button) < 0)
            return;
        m_pressed = button;
        // Records where the button was grabbed; dragComponent relies on this offset to keep it
        // under the cursor.
        m_dragger.startDraggingComponent (button, e.getEventRelativeTo (button));
        m_bar.m_draggedButton = button;
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (!e.mouseWasDraggedSinceMouseDown() || m_pressed == nullptr
            || dynamic_cast<VTLaunchWindowTabBarButton*> (e.eventComponent) == nullptr)
            return;

        // Measured in the bar, because the button's own coordinates move along with the drag.
        const int y = juce::roundToInt (e.getEventRelativeTo (&m_bar).position.y);
        // With 40-high buttons A, B and C, dragging A to y = 45 hits B and gives B, A, C. The
        // layout then moves B up to 0, so y = 50 falls in A's own empty slot and nothing swaps
        // back until the cursor reaches another button.
        if (auto* other = m_bar.findButtonAt (y, m_pressed); other != nullptr && m_bar.exchange (m_pressed, other))
        {
            m_bar.repaint();
            // Moves the displaced button into its new slot; the dragged one is skipped through
            // m_draggedButton.
            m_bar.resized();
            m_bar.repaint();
            m_orderChanged = true;
        }

        m_dragger.dragComponent (m_pressed, e.getEventRelativeTo (m_pressed), nullptr);
        m_bar.m_draggedButton = m_pressed;
        m_pressed->toFront (true);
        // The pressed button still receives the rest of this drag. mouseUp has to turn clicks on
        // again, or the button would stay deaf to them.
        m_pressed->setInterceptsMouseClicks (false, false);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (m_pressed == nullptr || dynamic_cast<VTLaunchWindowTabBarButton*> (e.eventComponent) == nullptr)
            return;

        // The release may lie further on than the last drag event, so the position is checked once
        // more.
        if (e.mouseWasDraggedSinceMouseDown())
        {
            const int y = juce::roundToInt (e.getEventRelativeTo (&m_bar).position.y);
            if (auto* other = m_bar.findButtonAt (y, m_pressed); other != nullptr && m_bar.exchange (m_pressed, other))
            {
                m_bar.repaint();
                m_bar.resized();
                m_orderChanged = true;
            }
        }

        // Cleared before the layout below, which can then snap the released button into its slot.
        m_bar.m_draggedButton = nullptr;
        m_pressed->setInterceptsMouseClicks (true, true);
        m_pressed = nullptr;
        m_bar.resized();
        m_bar.repaint();

        // Told last, when order and layout are settled. Each exchange counts, even if a later one
        // brought the old order back.
        if (m_orderChanged)
        {
            m_orderChanged = false;
            m_bar.notifyOrderChanged();
        }
    }

private:
    VTLWTabButtonsBar& m_bar;
    juce::ComponentDragger m_dragger;
    // Set only between press and release; not owned.
    VTLaunchWindowTabBarButton* m_pressed = nullptr;
    bool m_orderChanged = false;
};

//==============================================================================
VTLWTabButtonsBar::VTLWTabButtonsBar (const juce::String& name, VTIcomoonIcons::ICON icon, VTLaunchWindowTabbedPanelItem* panel)
    : juce::Component (name), m_icon (icon), m_panel (panel)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
}

VTLWTabButtonsBar::~VTLWTabButtonsBar()
{
    // The bar must drop its pointer to the listener before the listener is destroyed below.
    if (m_itemReorganizingListener != nullptr)
        removeMouseListener (m_itemReorganizingListener.get());
    for (auto* button : m_buttons)
        if (m_panel != nullptr)
            button->removeListener (m_panel);
    m_draggedButton = nullptr;
    // Last first, as the buttons were stacked.
    for (int i = m_buttons.size(); --i >= 0;)
        m_buttons.remove (i);
    m_itemReorganizingListener.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

VTLaunchWindowTabBarButton* VTLWTabButtonsBar::myInsertButton (const juce::String& name,
                                                               VTLaunchWindowTabContentComponent* content, int index)
{
    auto* button = new VTLaunchWindowTabBarButton (name, content, this);
    button->setBounds (0, 0, getWidth(), m_buttonHeight);
    // With three buttons, 0 to 2 insert before that button; 3 or -1 becomes -1, which appends.
    m_buttons.insert (juce::isPositiveAndBelow (index, m_buttons.size()) ? index : -1, button);
    addAndMakeVisible (button);
    setSize (getWidth(), m_buttonHeight * m_buttons.size());
    // setSize lays out only when the size really changes, so a bar that already has this height
    // needs the explicit call.
    resized();
    return button;
}

juce::Button* VTLWTabButtonsBar::addTabButton (const juce::String& name)
{
    auto* button = myInsertButton (name, nullptr, -1);
    button->setClickingTogglesState (true);
    // A radio group acts among the children of one parent, so bars sharing this id do not switch
    // each other's buttons off.
    button->setRadioGroupId (0x7ab);
    if (m_panel != nullptr)
        button->addListener (m_panel);
    return button;
}

void VTLWTabButtonsBar::enableItemsDragging()
{
    if (m_itemReorganizingListener == nullptr)
        m_itemReorganizingListener = std::make_unique<ItemReorganizingListener> (*this);
    // A second registration of the same listener changes nothing.
    addMouseListener (m_itemReorganizingListener.get(), true);
}

void VTLWTabButtonsBar::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

VTLaunchWindowTabBarButton* VTLWTabButtonsBar::getTabButton (const juce::String& name) const
{
    // With duplicate names the first in display order wins.
    for (auto* button : m_buttons)
        if (button->getName() == name)
            return button;
    return nullptr;
}

int VTLWTabButtonsBar::indexOf (const juce::Button* button) const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] == button)
            return i;
    return -1;
}

void VTLWTabButtonsBar::setActiveTabButton (int index)
{
    // An index outside the bar, such as -1, turns them all off.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setToggleState (i == index, juce::dontSendNotification);
}

void VTLWTabButtonsBar::setReduced (bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    // Each button asks isReduced while painting, so a repaint is enough and no layout is needed.
    for (auto* button : m_buttons)
        button->repaint();
}

// Changes only the order; the caller has to call resized to make it visible. False means that
// nothing changed, also when both are the same button.
bool VTLWTabButtonsBar::exchange (VTLaunchWindowTabBarButton* a, VTLaunchWindowTabBarButton* b)
{
    const int i = m_buttons.indexOf (a), j = m_buttons.indexOf (b);
    if (i < 0 || j < 0 || i == j)
        return false;
    m_buttons.swap (i, j);
    return true;
}

VTLaunchWindowTabBarButton* VTLWTabButtonsBar::findButtonAt (int y, const VTLaunchWindowTabBarButton* skip) const
{
    // The limits give a shared edge to one button only: with 40-high buttons y = 40 belongs to the
    // first, y = 41 to the second, and y = 0 to none. The caller skips the dragged button because
    // it lies under the cursor itself.
    for (auto* button : m_buttons)
        if (button != skip && button->getY() < y && y <= button->getBottom())
            return button;
    return nullptr;
}

void VTLWTabButtonsBar::resized()
{
    int y = 0, remaining = getHeight();
    for (auto* button : m_buttons)
    {
        // A bar that is too short cuts the last buttons: 100 pixels for three 40-high buttons give
        // 40, 40 and 20.
        const int h = juce::jmin (m_buttonHeight, remaining);
        if (button != m_draggedButton)
            button->setBounds (0, y, getWidth(), h);
        // The dragged button's slot is counted too, which keeps a gap open where it will land.
        y += h;
        remaining -= h;
    }
}
