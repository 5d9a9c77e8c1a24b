#pragma once

#include "ui/widgets/MediaItemPlaceHolder.h"

/** The skeleton of a sound row shown while the media list loads: flat rounded shapes where the row's parts
    would be, in the same columns as the row, under a light band that sweeps from left to right. */
class VTMediaItemPlaceHolder : public MediaItemPlaceHolder
{
public:
    VTMediaItemPlaceHolder() = default;
    /** Leaves the controller it was registered with, if that still exists. */
    ~VTMediaItemPlaceHolder() override;

    /** Registers with the controller (null: leaves the current one). */
    void setController (PlaceHolderAnimatingController* controller);
    PlaceHolderAnimatingController* getController() const { return m_controller.get(); }

    /** Rebuilds the skeleton for the size and the part flags. */
    void resized() override;
    void paint (juce::Graphics& g) override;

    bool m_showThumbnail = true;
    bool m_showPopularity = true;
    bool m_showCloudState = true;
    bool m_showCreator = true;

private:
    juce::WeakReference<PlaceHolderAnimatingController> m_controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMediaItemPlaceHolder)
};
