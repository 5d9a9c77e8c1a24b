#pragma once

#include "ui/lookandfeel/VTTagsTextEditLookAndFeel.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <memory>

/** The field in which tags are typed: an inner text editor (its own outline hidden) on a background and
    under an outline drawn by the tags look-and-feel that this editor owns. The chips and the autocompletion
    list are added on top of this by the views that need them. */
class VTTagsTextEditor : public juce::Component
{
public:
    explicit VTTagsTextEditor (const juce::String& componentName = {}, const juce::String& placeholderText = {});
    ~VTTagsTextEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** Hands over another look (a subclass); the editor owns it from now on. */
    void setTagsLookAndFeel (std::unique_ptr<VTTagsTextEditLookAndFeel> lookAndFeel);
    VTTagsTextEditLookAndFeel& getTagsLookAndFeel() { return *m_tagsLookAndFeel; }

    /** Square right-hand corners (false as built), copied into the look-and-feel at each paint. */
    void setSquareRightCorners (bool square);
    /** Tells the look-and-feel whether the autocompletion list is showing. */
    void setAutocompletionListVisible (bool visible);

    VTModalWindowsTextEditor& getTextEditor() { return m_editor; }

private:
    std::unique_ptr<VTTagsTextEditLookAndFeel> m_tagsLookAndFeel;
    bool m_squareRightCorners = false;
    VTModalWindowsTextEditor m_editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTagsTextEditor)
};
