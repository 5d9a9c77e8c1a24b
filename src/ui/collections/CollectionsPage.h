#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The temporary views host's page of the list box and the feedback widgets, with the signed-in user's
    sounds. */
class CollectionsPage : public juce::Component
{
public:
    CollectionsPage();
    ~CollectionsPage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label m_title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollectionsPage)
};
