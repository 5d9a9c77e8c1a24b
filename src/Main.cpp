#include "app/VantrelleClientApplication.h"
#include "ui/mainwindow/ShellViews.h"

/** The application with the windows of the user-interface layers. */
class HarbexApplication : public VantrelleClientApplication
{
public:
    HarbexApplication() : VantrelleClientApplication (std::make_unique<ShellViews>()) { }
};

START_JUCE_APPLICATION (HarbexApplication)
