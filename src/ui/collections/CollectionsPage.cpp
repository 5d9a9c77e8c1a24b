/*
 * A page with one heading: the constructor adds the label, resized places it in a 30-pixel strip
 * inset by 16, and paint fills behind it.
 */
#include "ui/collections/CollectionsPage.h"

#include "app/VTUIModel.h"

CollectionsPage::CollectionsPage()
{
    m_title.setText ("Collections", juce::dontSendNotification);
    addAndMakeVisible (m_title);
}

CollectionsPage::~CollectionsPage() = default;

void CollectionsPage::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
}

void CollectionsPage::resized()
{
    m_title.setBounds (getLocalBounds().reduced (16).removeFromTop (30));
}
