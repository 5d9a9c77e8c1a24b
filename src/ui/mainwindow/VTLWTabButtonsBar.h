#pragma once

#include "app/VTUIModel.h"
#include "core/VTIcomoonIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VTLaunchWindowTabbedPanelItem;

/** The look of the "Create new" button under the side menu: a pill, or a circle with a plus when reduced. */
class CreateButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    bool m_reduced = false;
};

/** The bar of an item's tab buttons, shown under the item's entry in the side menu: one button per tab, one of
    them on. The bar's component name is the entry's title and its glyph the entry's icon. */
class VTLWTabButtonsBar : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    VTLWTabButtonsBar (const juce::String& name, VTIcomoonIcons::ICON icon, VTLaunchWindowTabbedPanelItem* panel);
    ~VTLWTabButtonsBar() override;

    /** Adds a tab button named and labelled with the text; the item listens to it. */
    juce::Button* addTabButton (const juce::String& name);
    int getNumTabButtons() const { return m_buttons.size(); }
    juce::Button* getTabButton (int index) const { return m_buttons[index]; }
    juce::Button* getTabButton (const juce::String& name) const;
    int indexOf (const juce::Button* button) const;
    /** Turns the tab's button on (the others off) without notification. */
    void setActiveTabButton (int index);

    /** Narrow form: only the first letters show. */
    void setReduced (bool reduced);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sideBarColourThemeChanged() override;

    /** The entry's glyph. */
    VTIcomoonIcons::ICON m_icon;
    /** The title the main window hands over when the entry becomes active (kept as a string only). */
    juce::String m_title;

    static constexpr int buttonHeight = 30;

private:
    VTLaunchWindowTabbedPanelItem* m_panel;
    juce::OwnedArray<juce::TextButton> m_buttons;
    bool m_reduced = false;

    JUCE_DECLARE_NON_COPYABLE (VTLWTabButtonsBar)
};
