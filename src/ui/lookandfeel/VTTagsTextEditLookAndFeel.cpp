/*
 * Draws plain text editors and the tag editor through the same two helpers, so both get one field
 * shape and one set of colours. Fill and outline take their path from getFieldShape and so keep to
 * the same corners; the two outline operations differ in how they judge focus.
 */
#include "ui/lookandfeel/VTTagsTextEditLookAndFeel.h"

#include "app/VTAppColours.h"
#include "ui/collections/VTTagsTextEditor.h"

VTTagsTextEditLookAndFeel::~VTTagsTextEditLookAndFeel() = default;

juce::Path VTTagsTextEditLookAndFeel::getFieldShape (int width, int height) const
{
    constexpr float radius = 4.0f;
    juce::Path shape;
    // The half-pixel inset centres the 1-pixel stroke inside the component: at width 100 the path
    // runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    shape.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, radius, radius, true,
                               ! m_squareRightCorners, true, ! m_squareRightCorners);
    return shape;
}

void VTTagsTextEditLookAndFeel::drawBackground (juce::Graphics& g, int width, int height) const
{
    // The surround goes first, because the rounded field leaves the corners uncovered.
    g.fillAll (VTAppColours::TabContentBackground);
    g.setColour (VTAppColours::TextEditorBackgroundColour);
    g.fillPath (getFieldShape (width, height));
}

void VTTagsTextEditLookAndFeel::drawOutline (juce::Graphics& g, int width, int height, const juce::Component& component,
                                             bool focused) const
{
    auto colour = VTAppColours::TextEditorOutlineColour;
    // Being disabled takes precedence over focus.
    if (! component.isEnabled())
        colour = colour.brighter (0.4f);
    else if (focused)
        colour = colour.darker (0.4f);

    g.setColour (colour);
    g.strokePath (getFieldShape (width, height),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void VTTagsTextEditLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    drawBackground (g, width, height);
}

void VTTagsTextEditLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A read-only editor keeps the plain outline even while it has the focus.
    drawOutline (g, width, height, editor, editor.hasKeyboardFocus (true) && ! editor.isReadOnly());
}

void VTTagsTextEditLookAndFeel::drawTagsTextEditorBackground (juce::Graphics& g, int width, int height, VTTagsTextEditor&)
{
    drawBackground (g, width, height);
}

void VTTagsTextEditLookAndFeel::drawTagsTextEditorOutline (juce::Graphics& g, int width, int height, VTTagsTextEditor& editor)
{
    drawOutline (g, width, height, editor, editor.hasKeyboardFocus (true));
}
