#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A vertical stack of panels, each a clickable header above its content. The active panel (or every
    panel, when all are expanded) shows its content; the others only their headers. The menu's height
    follows its panels. Message thread. */
class VTAccordionMenu : public juce::Component
{
public:
    /** A panel's header: draws its name; subclasses draw the active and reduced states. */
    class Header : public juce::Component
    {
    public:
        explicit Header (const juce::String& name) : juce::Component (name) { }
        virtual void setActive (bool active);
        virtual void setReduced (bool reduced);
        bool isActive() const { return m_active; }
        bool isReduced() const { return m_reduced; }
        void paint (juce::Graphics& g) override;

    private:
        bool m_active = false, m_reduced = false;
    };

    /** The height of one panel in a layout. */
    struct Height
    {
        int height = 0;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void activePanelChanged (int index) = 0;
    };

    explicit VTAccordionMenu (const juce::String& name);
    ~VTAccordionMenu() override;

    /** Adds a panel (the menu owns the header and the content) and lays out at once. */
    void addPanel (Header* header, juce::Component* content);

    void setPanelWidth (int width) { m_panelWidth = width; }
    void setAllExpanded (bool expanded) { m_allExpanded = expanded; }
    void addListener (Listener* listener) { m_listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { m_listeners.removeAllInstancesOf (listener); }

    juce::Array<Height> computeLayout() const;
    void applyLayout (const juce::Array<Height>& heights, bool animate);
    void setActivePanel (int index, juce::NotificationType notification, bool animate);

    int getActivePanel() const { return m_activeIndex; }
    int getNumPanels() const { return m_panels.size(); }
    juce::Component* getPanel (int index) const;
    Header* getHeader (int index) const;

    /** A new header named "Header <number of panels>", 30 high; the caller owns it. */
    virtual Header* createDefaultHeader();

private:
    class PanelHolder;

    int m_activeIndex = -1;
    int m_panelWidth = 0;
    bool m_allExpanded = false;
    juce::OwnedArray<PanelHolder> m_panels;
    juce::Array<Listener*> m_listeners;
    juce::ComponentAnimator m_animator;

    JUCE_DECLARE_NON_COPYABLE (VTAccordionMenu)
};
