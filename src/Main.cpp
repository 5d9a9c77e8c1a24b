#include "app/ApplicationMain.h"
#include "app/VantrelleClientApplication.h"
#include "ui/mainwindow/ShellViews.h"

/** The application with the windows of the user-interface layers. */
class HarbexApplication : public VantrelleClientApplication
{
public:
    HarbexApplication() : VantrelleClientApplication (std::make_unique<ShellViews>()) { }
};

VT_START_APPLICATION (HarbexApplication)
