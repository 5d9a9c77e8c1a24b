#pragma once

#include "ui/lookandfeel/AppLookAndFeel.h"

class VTTagsTextEditor;

/** The tag-chip editor's look: a white field with corner radius 4 on a light grey surround, with a 1-px
    outline that darkens while the field has the keyboard focus and lightens while it is disabled. The same
    look serves plain text editors drawn with it. Subclasses (dialogs with another look) override all four
    drawing operations and may read m_listBoxVisible. */
class VTTagsTextEditLookAndFeel : public AppLookAndFeel
{
public:
    ~VTTagsTextEditLookAndFeel() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    virtual void drawTagsTextEditorBackground (juce::Graphics&, int width, int height, VTTagsTextEditor&);
    virtual void drawTagsTextEditorOutline (juce::Graphics&, int width, int height, VTTagsTextEditor&);

    bool m_squareRightCorners = false; ///< the field's right-hand corners are square
    bool m_listBoxVisible = false;     ///< the editor's autocompletion list is showing

protected:
    juce::Path getFieldShape (int width, int height) const;
    void drawBackground (juce::Graphics&, int width, int height) const;
    /** The outline for a component whose focus state (of it or a child) is given. */
    void drawOutline (juce::Graphics&, int width, int height, const juce::Component&, bool focused) const;
};
