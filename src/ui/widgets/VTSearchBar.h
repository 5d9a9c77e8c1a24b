#pragma once

#include "app/VTUIModel.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The application's search field: a pill with a magnifier glyph, a one-line editor that reads "Search..."
    while empty and a round clear button (hidden until the owner shows it). The bar does not search: its
    owners listen to the editor and show or hide the clear button. */
class VTSearchBar : public juce::Component, public UIModel::VTUIModelDefaultListener, public juce::Button::Listener
{
public:
    VTSearchBar();
    ~VTSearchBar() override;

    juce::TextEditor* getTextEditor() const { return searchTextEditor.get(); }
    VTIconWithTextButton* getClearButton() const { return closeButton.get(); }

    /** The least width of the bar whose text field shows the text whole beside the clear button's room, in
        the field's font. */
    int getWidthHolding (const juce::String& text) const;
    /** The text the field shows while it is empty. */
    static const juce::String hintText;

    void updateColours();

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;
    void buttonClicked (juce::Button* button) override;

private:
    std::unique_ptr<juce::LookAndFeel_V3> editorLookAndFeel;
    std::unique_ptr<juce::TextEditor> searchTextEditor;
    std::unique_ptr<VTIconWithTextButton> closeButton;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTSearchBar)
};
