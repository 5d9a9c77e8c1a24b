#pragma once

#include "app/VTUIModel.h"
#include "core/VTIcomoonIcons.h"
#include "core/VTMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VTLaunchWindowTabbedPanelItem;
class VTLaunchWindowTabContentComponent;
class VTLWTabButtonsBar;

/** The look of the "Create new" button under the side menu: a pill with its text and a plus glyph, or a circle
    with the glyph alone when reduced. */
class CreateButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    /** The narrow form (set by the main window's layout). */
    bool m_reduced = false;

    static constexpr juce::juce_wchar plusGlyph = 0xE9BF;
};

/** One tab's button in a side-menu entry: its name, and a red badge with the tab's pending events. Its name is
    the tab's identity. Files dragged onto it are taken (when it has a tab content) and dropped. */
class VTLaunchWindowTabBarButton : public juce::Button,
                                   public juce::FileDragAndDropTarget,
                                   public UIModel::VTUIModelDefaultListener
{
public:
    VTLaunchWindowTabBarButton (const juce::String& name, VTLaunchWindowTabContentComponent* content, VTLWTabButtonsBar* bar);
    ~VTLaunchWindowTabBarButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void appColourThemeChanged() override { repaint(); }

    VTLaunchWindowTabContentComponent* m_content;
    VTLWTabButtonsBar* m_tabButtonsBar;
    /** The count the badge shows (none when 0); the owner writes it and repaints. */
    int m_numEvents = 0;

    static constexpr juce::uint32 badgeColour = 0xFFD55974;
    static constexpr int badgeSize = 19;

    JUCE_DECLARE_NON_COPYABLE (VTLaunchWindowTabBarButton)
};

/** The bar of an item's tab buttons, shown under the item's entry in the side menu, one fixed-height button per
    tab in display order. The user may reorder them by dragging one over another; the listeners hear it when
    the drag has ended. The bar's component name is the entry's title and its glyph the entry's icon. */
class VTLWTabButtonsBar : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A drag has changed the order; read it from the buttons. */
        virtual void buttonsOrderChanged() = 0;
    };

    VTLWTabButtonsBar (const juce::String& name, VTIcomoonIcons::ICON icon, VTLaunchWindowTabbedPanelItem* panel);
    ~VTLWTabButtonsBar() override;

    /** Inserts a button before the one at index (any index outside the buttons appends) and grows the bar. */
    VTLaunchWindowTabBarButton* myInsertButton (const juce::String& name, VTLaunchWindowTabContentComponent* content, int index);
    /** Appends a tab button that turns itself on when clicked (one of the bar on at a time); the item listens. */
    juce::Button* addTabButton (const juce::String& name);

    /** Turns on drag reordering (again: no further effect). */
    void enableItemsDragging();
    void addListener (Listener* listener);
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    int getNumTabButtons() const { return m_buttons.size(); }
    VTLaunchWindowTabBarButton* getTabButton (int index) const { return m_buttons[index]; }
    VTLaunchWindowTabBarButton* getTabButton (const juce::String& name) const;
    int indexOf (const juce::Button* button) const;
    /** Turns the tab's button on (the others off) without notification. */
    void setActiveTabButton (int index);

    /** Narrow form: the names are not drawn. */
    void setReduced (bool reduced);
    bool isReduced() const { return m_reduced; }

    void resized() override;
    void sideBarColourThemeChanged() override { repaint(); }

    /** Exchanges two buttons in the order (both must be in the bar). */
    bool exchange (VTLaunchWindowTabBarButton* a, VTLaunchWindowTabBarButton* b);
    /** The first button other than skip whose top < y <= bottom. */
    VTLaunchWindowTabBarButton* findButtonAt (int y, const VTLaunchWindowTabBarButton* skip) const;
    void notifyOrderChanged() { m_listeners.call (&Listener::buttonsOrderChanged); }

    juce::OwnedArray<VTLaunchWindowTabBarButton> m_buttons;
    VTLaunchWindowTabBarButton* m_draggedButton = nullptr;
    int m_buttonHeight = 40;
    /** The entry's glyph. */
    VTIcomoonIcons::ICON m_icon;
    /** The title the main window hands over when the entry becomes active (kept as a string only). */
    juce::String m_title;

private:
    class ItemReorganizingListener;

    VTLaunchWindowTabbedPanelItem* m_panel;
    std::unique_ptr<ItemReorganizingListener> m_itemReorganizingListener;
    AsyncListenerList<Listener> m_listeners;
    bool m_reduced = false;

    JUCE_DECLARE_NON_COPYABLE (VTLWTabButtonsBar)
};
