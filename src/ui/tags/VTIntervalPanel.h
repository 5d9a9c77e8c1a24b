#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A horizontal bar with two draggable knobs over a range of whole values (one knob when the right one is
    hidden); each knob shows its value. The left value never exceeds the right one unless swapping is off: a knob
    pushed past the other takes its role. Dragging keeps the knob under the pointer, and the bar tells its
    listeners at the end of a drag only when a value changed. */
class VTIntervalBar : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void intervalChanged (VTIntervalBar* bar) = 0;
    };

    static constexpr int knobWidth = 24;
    static constexpr int knobHeight = 36;
    /** What the bar's width loses for placing the knobs. */
    static constexpr int placingInset = 29;

    VTIntervalBar();
    ~VTIntervalBar() override;

    void setLeftValue (int value, bool notify);
    void setRightValue (int value, bool notify);
    int getLeftValue() const { return m_leftValue; }
    int getRightValue() const { return m_rightValue; }

    /** Sets the range (a maximum not above the minimum becomes minimum + 1) and clamps the values into it. */
    void setRange (int minimum, int maximum);
    int getMinimum() const { return m_minimum; }
    int getMaximum() const { return m_maximum; }

    void setNoSwap (bool noSwap) { m_noSwap = noSwap; }
    bool isNoSwap() const { return m_noSwap; }
    bool isDragging() const { return m_dragging; }

    void setRightKnobVisible (bool visible);
    bool isRightKnobVisible() const { return m_rightKnob->isVisible(); }

    /** The knobs in their current roles (a swap exchanges them). */
    juce::TextButton& getLeftKnob() { return *m_leftKnob; }
    juce::TextButton& getRightKnob() { return *m_rightKnob; }

    /** The x of a knob showing the value, as resized() places it. */
    int knobXForValue (int value) const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;

private:
    void applyKnobTexts();
    void applyColours();
    void notifyListeners();
    /** The knob component an event concerns (the event's own component or one of its parents below the bar). */
    juce::TextButton* knobOf (const juce::MouseEvent& e) const;

    int m_leftValue = 10;
    int m_rightValue = 80;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_dragStartValue = 0;
    int m_pressLeftValue = 0;
    int m_pressRightValue = 0;
    bool m_dragging = false;
    bool m_noSwap = false;
    std::unique_ptr<juce::LookAndFeel_V3> m_knobLookAndFeel;
    std::unique_ptr<juce::TextButton> m_leftKnobOwned;
    std::unique_ptr<juce::TextButton> m_rightKnobOwned;
    juce::TextButton* m_leftKnob;
    juce::TextButton* m_rightKnob;
    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (VTIntervalBar)
};

/** The tempo control: a bar over 40..300 beats per minute with two knobs, or one knob in fixed-tempo mode. Its
    listeners hear every change once, a drag at its release. */
class VTIntervalPanel : public juce::Component, public VTIntervalBar::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void intervalPanelChanged (VTIntervalPanel* panel) = 0;
    };

    static constexpr int minimumTempo = 40;
    static constexpr int maximumTempo = 300;

    /** With oneKnob, only the left knob shows. */
    explicit VTIntervalPanel (bool oneKnob);
    ~VTIntervalPanel() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Sets the left then the right value (clamped, swapped when crossed), lays out and, with notify, tells the
        listeners once. */
    void setValues (int from, int to, bool notify);

    /** Fixed tempo (one knob, no swapping) or a range; the values go back to 40 and 300, each told. */
    void setFixMode (bool fix);
    bool isFixMode() const { return m_fixMode; }

    VTIntervalBar* getIntervalBar() const { return m_bar.get(); }

    void intervalChanged (VTIntervalBar* bar) override;
    void resized() override;

private:
    void notifyListeners();

    std::unique_ptr<VTIntervalBar> m_bar;
    bool m_fixMode = false;
    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (VTIntervalPanel)
};
