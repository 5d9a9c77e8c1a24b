#pragma once

#include <juce_events/juce_events.h>

/** The program's main, in place of the framework's: where no X display can be opened (DISPLAY unset, or
    naming no server) it says so on the error stream and returns 1 before the framework starts, whose windowing
    would otherwise meet the missing display with assertions and a crash; else it runs the application that
    the function makes. A local display whose server is there but refuses the connection (every client place
    taken) is tried again for a bounded time before the start gives up, saying that the server refused it. */
int runApplicationMain (int argc, char* argv[], juce::JUCEApplicationBase* (*createApplication)());

/** Defines main() for the application class, as the framework's START_JUCE_APPLICATION does, through
    runApplicationMain. */
#define VT_START_APPLICATION(AppClass)                                                                                           \
    static juce::JUCEApplicationBase* vtCreateApplication()                                                                      \
    {                                                                                                                            \
        return new AppClass();                                                                                                   \
    }                                                                                                                            \
    int main (int argc, char* argv[])                                                                                            \
    {                                                                                                                            \
        return runApplicationMain (argc, argv, &vtCreateApplication);                                                            \
    }
