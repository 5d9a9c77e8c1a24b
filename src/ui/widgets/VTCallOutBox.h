#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** A call-out box that owns what it shows, sits only on the sides of its target that its owner allows, and
    places itself again when its content changes size. Painting and dismissal are the framework box's. */
class VTCallOutBox : public juce::CallOutBox
{
public:
    enum Position : juce::uint32
    {
        BELOW = 1,
        RIGHT = 2,
        LEFT = 4,
        ABOVE = 8
    };

    /** Where the box goes: its top-left corner and the point its arrow touches. */
    struct Placement
    {
        juce::Point<int> position;
        juce::Point<float> targetPoint;
    };

    /** The placement of a box of the size among the allowed sides of the target area inside the available
        area; none when no side is allowed. */
    static std::optional<Placement> place (juce::Rectangle<int> targetArea, juce::Rectangle<int> availableArea,
                                           int boxWidth, int boxHeight, int borderSize, float arrowSize,
                                           juce::uint32 allowedSides);

    /** The target area is in the parent's coordinates, or on the screen when the parent is null (the box then
        goes on the desktop as a window of its own). */
    VTCallOutBox (std::unique_ptr<juce::Component> content, const juce::Rectangle<int>& targetArea, juce::Component* parent,
                  Position allowedSides);
    ~VTCallOutBox() override;

    /** Stores both areas and places the box on its allowed sides. */
    void updatePopupPosition (const juce::Rectangle<int>& targetArea, const juce::Rectangle<int>& availableArea);

    /** The framework box's arrow size, remembered for the placement. */
    void setArrowSize (float newSize);

    juce::Component* getContent() const { return m_content.get(); }
    juce::Point<float> getTargetPoint() const { return m_targetPoint; }

    void childBoundsChanged (juce::Component*) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    bool hitTest (int x, int y) override;

private:
    void rebuildOutline();

    juce::uint32 m_allowedSides;
    std::unique_ptr<juce::Component> m_content;
    juce::Rectangle<int> m_targetArea, m_availableArea;
    juce::Point<float> m_targetPoint;
    float m_arrowSize = 16.0f;
    juce::Path m_outline;
    juce::Image m_background;
};
