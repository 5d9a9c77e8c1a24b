#include "ui/collections/VTTagsTextEditor.h"

VTTagsTextEditor::VTTagsTextEditor (const juce::String& componentName, const juce::String& placeholderText)
    : juce::Component (componentName),
      m_tagsLookAndFeel (std::make_unique<VTTagsTextEditLookAndFeel>()),
      m_editor ("tagsTextEditor", placeholderText)
{
    m_editor.setOutlineHidden (true);
    addAndMakeVisible (m_editor);
    setLookAndFeel (m_tagsLookAndFeel.get());
}

VTTagsTextEditor::~VTTagsTextEditor()
{
    setLookAndFeel (nullptr);
}

void VTTagsTextEditor::paint (juce::Graphics& g)
{
    m_tagsLookAndFeel->m_squareRightCorners = m_squareRightCorners;
    m_tagsLookAndFeel->drawTagsTextEditorBackground (g, getWidth(), getHeight(), *this);
}

void VTTagsTextEditor::paintOverChildren (juce::Graphics& g)
{
    m_tagsLookAndFeel->drawTagsTextEditorOutline (g, getWidth(), getHeight(), *this);
}

void VTTagsTextEditor::resized()
{
    m_editor.setBounds (getLocalBounds().reduced (1));
}

void VTTagsTextEditor::setTagsLookAndFeel (std::unique_ptr<VTTagsTextEditLookAndFeel> lookAndFeel)
{
    jassert (lookAndFeel != nullptr);
    setLookAndFeel (lookAndFeel.get());
    m_tagsLookAndFeel = std::move (lookAndFeel);
    repaint();
}

void VTTagsTextEditor::setSquareRightCorners (bool square)
{
    m_squareRightCorners = square;
    repaint();
}

void VTTagsTextEditor::setAutocompletionListVisible (bool visible)
{
    m_tagsLookAndFeel->m_listBoxVisible = visible;
}
