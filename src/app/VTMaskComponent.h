#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark translucent mask over the main window behind open dialogs. A press on it takes it down, and with
    it every dialog that listens to it. */
class VTMaskComponent : public juce::Component
{
public:
    /** Hears when the mask is shown or hidden. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void topMaskChanged (bool visible) = 0;
    };

    VTMaskComponent();
    ~VTMaskComponent() override;

    /** Shows or hides the mask (not the framework's enablement). A change of visibility tells the listeners,
        the last registered first (each may remove itself meanwhile); hiding then forgets them all. Without a
        change it only repaints, so a call made from inside a listener's callback tells nobody again. */
    void setEnabled (bool enabled);

    /** Adds the listener unless it is null or already there. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    bool isListening (Listener* listener) const { return m_listeners.contains (listener); }
    int getNumListeners() const { return m_listeners.size(); }

    /** Black at alpha 0x99. */
    juce::Colour getMaskColour() const { return m_maskColour; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::Array<Listener*> m_listeners;
    juce::Colour m_maskColour { 0x99000000 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMaskComponent)
};
