#pragma once

#include "core/VTIcomoonIcons.h"
#include "ui/collections/VTPopupMenu.h"

/** A context-menu entry: a glyph at the left, the text, an optional sub-menu arrow at the right, a highlight
    under the pointer and a 1-px line under every entry but the menu's last. Colours come from the current
    app theme at every paint. */
class VTPopupContextMenuItem : public VTPopupMenu::CustomComponent
{
public:
    VTPopupContextMenuItem (const juce::String& text, VTIcomoonIcons::ICON icon, VTPopupMenu* menu, bool subMenuArrow,
                            bool isTriggeredAutomatically = true);
    ~VTPopupContextMenuItem() override;

    /** Scales font heights, insets and sizes (minimum width and height are scaled at once). */
    void setUISizeFactor (float factor);

    /** As wide as the glyph's column, the text and what lies right of the text need (never narrower than the
        minimum width), as tall as the height member. */
    void getIdealSize (int& width, int& height) override;
    void paint (juce::Graphics& g) override;

    /** Where drawForeground draws the text at the entry's present size, and the font it draws it in. */
    juce::Rectangle<int> getTextArea() const;
    juce::Font getTextFont() const;

    virtual void drawBackground (juce::Graphics& g);
    virtual void drawForeground (juce::Graphics& g);
    virtual void drawLineSeparator (juce::Graphics& g);
    virtual juce::Colour getLineSeparatorColour();

    const juce::String& getText() const { return m_text; }
    VTIcomoonIcons::ICON getIcon() const { return m_icon; }

protected:
    /** The entry after this one in the menu it is shown in, or null. */
    const VTPopupMenu::Item* findNextItem() const;

    /** Whether the entry was made for a menu (without one it always draws its line, and a header no background). */
    bool hasMenu() const { return m_menu != nullptr; }

    bool m_subMenuArrow;
    juce::String m_text;
    VTIcomoonIcons::ICON m_icon;
    // Kept only to know that the entry belongs to a menu: the menu that is shown (often a copy) tells the
    // entry its place when it is shown, so painting never reaches back into the menu the entry was made for.
    VTPopupMenu* m_menu;
    float m_sizeFactor = 1.0f;
    int m_minimumWidth = 200;
    int m_height = 35;
};

/** The first entry of a menu: glyph and text on a tinted background whose outer corners follow the menu's
    rounded shape; clickable or not as its owner says. */
class VTPopupContextMenuHeader : public VTPopupContextMenuItem
{
public:
    VTPopupContextMenuHeader (const juce::String& text, VTIcomoonIcons::ICON icon, VTPopupMenu* menu, bool triggers);

    void drawBackground (juce::Graphics& g) override;
    juce::Colour getLineSeparatorColour() override;
};
