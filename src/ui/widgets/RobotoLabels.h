#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label that starts in the table's Roboto Bold face at the default height; its user sets the rest. */
class RobotoBoldLabel : public juce::Label
{
public:
    RobotoBoldLabel (const juce::String& componentName = {}, const juce::String& text = {});
    ~RobotoBoldLabel() override;
};

/** A label that starts in the table's Roboto Regular face at the default height. */
class RobotoRegularLabel : public juce::Label
{
public:
    RobotoRegularLabel (const juce::String& componentName = {}, const juce::String& text = {});
    ~RobotoRegularLabel() override;
};
