/*
 * Paints the main area's background behind the active tab, and follows the UI model so that a
 * theme change repaints it.
 */
#include "ui/mainwindow/VTLWTabbedPanelContentComponent.h"

VTLWTabbedPanelContentComponent::VTLWTabbedPanelContentComponent()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
}

VTLWTabbedPanelContentComponent::~VTLWTabbedPanelContentComponent()
{
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTLWTabbedPanelContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
}
