#pragma once

#include "app/VTUIModel.h"
#include "model/VTMediaLibFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <tuple>
#include <utility>

/** The state of an item's or pack's badge: 0 none, 1 new, 2 updated, 3 draft. */
using ItemStatus = int;

/** A coloured badge reading "NEW", "UPDATED" or "DRAFT" (or any short text). */
class ItemStatusLabel : public juce::Component
{
public:
    static constexpr juce::uint32 BG_COLOUR_NEW = 0xFF2ADA89;
    static constexpr juce::uint32 BG_COLOUR_UPDATED = 0xFF7070EE;
    static constexpr juce::uint32 BG_COLOUR_DRAFT = 0xFFF77151;

    ItemStatusLabel();

    /** 0 hides the badge; 1 to 3 show it with its text, width and colour. */
    void setItemStatus (ItemStatus status);
    /** The width at scale 1 of a badge that holds the text whole, endMargin clear of each rounded end. */
    static int widthFor (const juce::String& text, float fontHeight);

    /** Replaces the text; the size stays. */
    void setText (const juce::String& text);
    const juce::String& getText() const { return m_text; }
    juce::Colour getBackgroundColour() const { return m_backgroundColour; }

    void paint (juce::Graphics& g) override;

    /** The least room between the text and each end: the corners' radius, 3 at scale 1. */
    static constexpr float endMargin = 3.0f;

    int m_baseWidth = 37;
    int m_baseHeight = 19;
    float m_fontHeight = 15.0f;
    float m_scale = 1.0f;
    float m_secondScale = 1.0f; ///< owners reserve room by the product of both scales

private:
    void resizeToBase();

    juce::String m_text { "NEW" };
    juce::Colour m_backgroundColour { BG_COLOUR_NEW };
    /** The text laid out for m_laidOut (text, font height, size), kept between paints. */
    juce::GlyphArrangement m_glyphs;
    std::tuple<juce::String, float, juce::Rectangle<int>> m_laidOut;
};

/** A small pie showing how much of an item's components is on disk, with its own floating tooltip. */
class VTSizeIndicator : public juce::Component
{
public:
    /** A speech bubble with a text, shown as a window of its own above the indicator. */
    class Tooltip : public juce::Component
    {
    public:
        /** Showing it the first time puts it on the desktop as a temporary window of its own (unless an owner
            placed it inside another component). */
        void setVisible (bool shouldBeVisible) override;
        void paint (juce::Graphics& g) override;

        juce::String text;
        float scale = 1.0f;
    };

    VTSizeIndicator();
    ~VTSizeIndicator() override;

    void setFile (VTMediaLibFile* file) { m_file = file; }
    VTMediaLibFile* getFile() const { return m_file.get(); }
    /** 0 nothing on disk, 1 some components, 2 all components, 3 the item's own file. */
    void setLocalState (int state) { m_localState = state; }
    int getLocalState() const { return m_localState; }
    /** The tooltip; its window is made the first time it is shown. */
    Tooltip& getTooltip() { return *m_tooltip; }

    void paint (juce::Graphics& g) override;

private:
    juce::WeakReference<VTMediaLibFile> m_file;
    std::unique_ptr<Tooltip> m_tooltip;
    int m_localState = 0;
};

/** A glyph of ten bars showing an item's popularity. */
class VTPopularityComponent : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    VTPopularityComponent();
    ~VTPopularityComponent() override;

    void setLevel (int level) { m_level = juce::jlimit (0, 10, level); }
    void setActive (bool active) { m_active = active; }
    int getLevel() const { return m_level; }

    void paint (juce::Graphics& g) override;
    void appColourThemeChanged() override { repaint(); }

    /** How many times the bars have been laid out. */
    int getLayoutCount() const noexcept { return m_layouts; }

private:
    int m_level = 0;
    bool m_active = false;
    /** The background bars and those of the level, laid out for m_laidOut (level, size), kept between paints. */
    juce::GlyphArrangement m_background, m_bars;
    std::pair<int, juce::Rectangle<int>> m_laidOut { -1, {} };
    int m_layouts = 0;
};

/** Glyphs by popularity level: 0 none, level n U+E911 + n. */
extern const int popularityIcons[11];
