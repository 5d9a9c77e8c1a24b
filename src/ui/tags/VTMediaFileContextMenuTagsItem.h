#pragma once

#include "app/VTUIModel.h"
#include "model/VTMediaLibTag.h"
#include "ui/collections/VTPopupMenu.h"

#include <memory>

/** A small arrow of the tags row: while the pointer rests on it, it tells its listener every 100 ms, so the row
    keeps scrolling by the button's step. */
class ScrollButton : public juce::Component, private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Called every 100 ms while the pointer is over the button. */
        virtual void scroll (ScrollButton* button) = 0;
    };

    /** The glyph (icon-font code point), the pixels the view moves per tick, and where the glyph sits. */
    ScrollButton (int glyph, int step, int justification, Listener* listener);
    ~ScrollButton() override;

    int getStep() const { return m_step; }
    bool isHovered() const { return m_hovered; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    int m_glyph;
    bool m_hovered = false;
    int m_step;
    int m_justification;
    Listener* m_listener;

    JUCE_DECLARE_NON_COPYABLE (ScrollButton)
};

/** Draws a label as the plain label look does, but in the menu's highlighted text colour while the pointer is
    over the row that holds it. */
class TagsLabelLookAndFeel : public juce::LookAndFeel_V2
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    bool highlighted = false;
};

/** The tags row of a media file's context menu: the item's tag names on one line, scrolled sideways by two
    arrows that repeat while the pointer rests on them. Choosing it never closes the menu. */
class VTMediaFileContextMenuTagsItem : public VTPopupMenu::CustomComponent,
                                       public ScrollButton::Listener,
                                       public UIModel::VTUIModelDefaultListener
{
public:
    /** The tags shown (a copy is kept) and the menu the row is made for (not owned, may be null). */
    VTMediaFileContextMenuTagsItem (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, VTPopupMenu* menu);
    ~VTMediaFileContextMenuTagsItem() override;

    /** Scales the text and the row (1 is the nominal size). */
    void setUISizeFactor (float scale);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void getIdealSize (int& width, int& height) override;
    void scroll (ScrollButton* button) override;
    void appColourThemeChanged() override;

    juce::Label& getLabel() { return *m_label; }
    juce::Viewport& getViewport() { return *m_viewport; }
    ScrollButton& getLeftButton() { return *m_leftButton; }
    ScrollButton& getRightButton() { return *m_rightButton; }
    bool isShowingHighlight() const { return m_lookAndFeel->highlighted; }

private:
    void fitLabelToText();

    VTPopupMenu* m_menu;
    std::unique_ptr<TagsLabelLookAndFeel> m_lookAndFeel;
    std::unique_ptr<juce::Label> m_label;
    std::unique_ptr<ScrollButton> m_leftButton;
    std::unique_ptr<ScrollButton> m_rightButton;
    std::unique_ptr<juce::Viewport> m_viewport;
    float m_scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (VTMediaFileContextMenuTagsItem)
};
