#include "app/ApplicationMain.h"

#include <VTVersion.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int runApplicationMain (int argc, char* argv[], juce::JUCEApplicationBase* (*createApplication)())
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        XCloseDisplay (display);
    }
    else
    {
        const char* name = std::getenv ("DISPLAY");

        if (name == nullptr || *name == 0)
            std::fprintf (stderr, "%s cannot open the X display: DISPLAY is not set. It needs a graphical session.\n",
                          VT_APP_NAME);
        else
            std::fprintf (stderr, "%s cannot open the X display \"%s\". It needs a graphical session.\n", VT_APP_NAME, name);

        return 1;
    }

    juce::JUCEApplicationBase::createInstance = createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
