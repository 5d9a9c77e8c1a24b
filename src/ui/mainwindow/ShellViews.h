#pragma once

#include "app/AppViews.h"

/** The application's windows and drawing style as the user-interface layers make them. */
class ShellViews : public AppViews
{
public:
    ShellViews();
    ~ShellViews() override;

    std::unique_ptr<juce::LookAndFeel> createLookAndFeel() override;
    std::unique_ptr<juce::Component> createLoginWindow (VTLoginProtocol& protocol) override;
    std::unique_ptr<juce::Component> createMainWindow (juce::PropertiesFile* settings) override;
    void deleteTaskPanel() override;
    void endViewWork() override;
};
