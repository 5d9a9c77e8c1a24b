#pragma once

#include "ui/widgets/VTIconWithTextButton.h"

#include <memory>

/** A left and a right arrow side by side; a click tells the listeners which one. */
class VTTwoWaysArrowButton : public juce::Component, public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void leftArrowClicked() = 0;
        virtual void rightArrowClicked() = 0;
    };

    explicit VTTwoWaysArrowButton (const juce::String& componentName);
    ~VTTwoWaysArrowButton() override;

    /** Adds a listener once (null ignored); listeners outlive the pair or own it. */
    void addListener (Listener* listener);

    VTIconWithTextButton& getLeftButton() { return *m_leftButton; }
    VTIconWithTextButton& getRightButton() { return *m_rightButton; }

    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    std::unique_ptr<VTIconWithTextButton> m_leftButton;
    std::unique_ptr<VTIconWithTextButton> m_rightButton;
    juce::Array<Listener*> m_listeners;
};
