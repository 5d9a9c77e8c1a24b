#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label that lays its text out once and keeps the glyphs: painting draws the kept glyphs, and the text is laid
    out again only when the text, the font, the size, the justification or the border changes. It draws as the
    application's labels do (as many lines as the height holds whole, a text on one line with its control characters
    shown as blanks), without background or outline. Its owner may also draw the kept text itself (a row that
    paints the texts of hidden labels). Message thread. */
class PreparedTextLabel : public juce::Label
{
public:
    using juce::Label::Label;

    /** Draws the text with the colour at the label's bounds moved by `offset` (its parent's coordinates: the
        label's position), laying it out first if anything it depends on changed. */
    void drawTextAt (juce::Graphics& g, juce::Colour colour, juce::Point<int> offset);

    /** Keeps the text on one line whatever the label's height (the lines the height holds otherwise). */
    void setOneLine (bool oneLine);

    /** How many times the text has been laid out. */
    int getLayoutCount() const noexcept { return m_layouts; }

    void paint (juce::Graphics& g) override;

private:
    void prepare();

    juce::GlyphArrangement m_glyphs;
    juce::String m_text;
    juce::Font m_font;
    juce::Rectangle<int> m_area { 0, 0, -1, -1 };
    juce::Justification m_justification { 0 };
    float m_minimumScale = -1.0f;
    int m_layouts = 0;
    bool m_oneLine = false;
};
