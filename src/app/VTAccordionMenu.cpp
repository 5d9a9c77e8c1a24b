/*
 * Stacks collapsible panels and resizes itself to their total height. A header click goes from its
 * PanelHolder to setActivePanel, which marks the headers, computes a height per panel, places the
 * panels and then tells the listeners. The heights are read from the headers and contents
 * themselves, so these need their sizes before a layout is made.
 */
#include "app/VTAccordionMenu.h"

class VTAccordionMenu::PanelHolder : public juce::Component
{
public:
    // Takes over both pointers: the unique_ptr deletes the header, and the viewport deletes the
    // content because of the true passed with it.
    PanelHolder (VTAccordionMenu& owner, Header* panelHeader, juce::Component* panelContent)
        : menu (owner), header (panelHeader), content (panelContent)
    {
        addAndMakeVisible (header.get());
        header->addMouseListener (this, true);
        viewport.setScrollBarsShown (true, false, false, false);
        viewport.setViewedComponent (content, true);
        addAndMakeVisible (viewport);
    }

    ~PanelHolder() override { header->removeMouseListener (this); }

    void mouseUp (const juce::MouseEvent& event) override
    {
        // The listener also hears the header's nested children, and the holder gets its own clicks
        // here; only a click on the header itself counts.
        if (event.eventComponent != header.get())
            return;

        menu.setActivePanel (menu.m_panels.indexOf (this), juce::sendNotification, true);
    }

    void resized() override
    {
        header->setBounds (header->getX(), header->getY(), getWidth(), header->getHeight());
        content->setBounds (content->getX(), content->getY(), getWidth(), content->getHeight());
        // Keeps the viewport's height from going negative: a holder 20 high with a header of 30
        // gives k = 20 and a viewport of height 0.
        const int k = juce::jmin (getHeight(), header->getHeight());
        viewport.setBounds (0, k, getWidth(), getHeight() - k);
    }

    VTAccordionMenu& menu;
    juce::Viewport viewport;
    std::unique_ptr<Header> header;
    juce::Component* content;
};

void VTAccordionMenu::Header::setActive (bool active)
{
    if (active != m_active)
    {
        m_active = active;
        repaint();
    }
}

void VTAccordionMenu::Header::setReduced (bool reduced)
{
    if (reduced != m_reduced)
    {
        m_reduced = reduced;
        repaint();
    }
}

void VTAccordionMenu::Header::paint (juce::Graphics& g)
{
    g.drawFittedText (getName(), getLocalBounds(), juce::Justification::centred, 1);
}

VTAccordionMenu::VTAccordionMenu (const juce::String& name) : juce::Component (name)
{
}

VTAccordionMenu::~VTAccordionMenu()
{
    // Animations end before the panels they move are deleted.
    m_animator.cancelAllAnimations (false);
    m_panels.clear();
}

void VTAccordionMenu::addPanel (Header* header, juce::Component* content)
{
    auto* holder = new PanelHolder (*this, header, content);
    holder->setVisible (true);
    addAndMakeVisible (holder);
    m_panels.add (holder);
    applyLayout (computeLayout(), false);
}

juce::Array<VTAccordionMenu::Height> VTAccordionMenu::computeLayout() const
{
    juce::Array<Height> heights;
    for (int i = 0; i < m_panels.size(); ++i)
    {
        const auto* panel = m_panels[i];
        int height = panel->header->getHeight();
        if (i == m_activeIndex || m_allExpanded)
            height += panel->content->getHeight();
        heights.add ({ height });
    }
    return heights;
}

void VTAccordionMenu::applyLayout (const juce::Array<Height>& heights, bool animate)
{
    // A running animation would otherwise go on moving the components after their bounds are set
    // here.
    if (!animate)
        m_animator.cancelAllAnimations (false);

    int total = 0;
    for (const auto& entry : heights)
        total += entry.height;

    const auto place = [this, animate] (juce::Component& component, juce::Rectangle<int> bounds)
    {
        if (animate)
            m_animator.animateComponent (&component, bounds, 1.0f, 200, false, 1.0, 1.0);
        else
            component.setBounds (bounds);
    };

    place (*this, getBounds().withHeight (juce::jmax (0, total)));

    // With heights 30, 230 and 30 the panels start at 0, 30 and 260, and the menu is 290 high.
    int y = 0;
    for (int i = 0; i < m_panels.size() && i < heights.size(); ++i)
    {
        place (*m_panels[i], { 0, y, m_panelWidth, heights[i].height });
        y += heights[i].height;
    }
}

void VTAccordionMenu::setActivePanel (int index, juce::NotificationType notification, bool animate)
{
    // A click on the panel that is already open ends here, so it neither closes the panel nor
    // notifies.
    if (index == m_activeIndex)
        return;

    m_activeIndex = index;
    for (int i = 0; i < m_panels.size(); ++i)
        m_panels[i]->header->setActive (i == index);

    applyLayout (computeLayout(), animate);

    if (notification == juce::dontSendNotification)
        return;

    for (int i = m_listeners.size(); --i >= 0;)
    {
        // A listener may remove itself or others during the callback; clamping the index keeps it
        // inside the shortened array, and an empty array ends the loop.
        i = juce::jmin (i, m_listeners.size() - 1);
        if (i < 0)
            break;
        m_listeners.getUnchecked (i)->activePanelChanged (m_activeIndex);
    }
}

juce::Component* VTAccordionMenu::getPanel (int index) const
{
    return m_panels[index];
}

VTAccordionMenu::Header* VTAccordionMenu::getHeader (int index) const
{
    // OwnedArray gives nullptr for an index out of range, hence the check.
    auto* panel = m_panels[index];
    return panel != nullptr ? panel->header.get() : nullptr;
}

VTAccordionMenu::Header* VTAccordionMenu::createDefaultHeader()
{
    auto* header = new Header ("Header " + juce::String (m_panels.size()));
    // The height counts in computeLayout; the width of 0 is replaced when the holder is resized.
    header->setSize (0, 30);
    return header;
}
