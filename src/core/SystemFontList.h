#pragma once

#include <thread>

/** The framework's list of the system's typefaces, made on a thread of its own.

    On Linux the framework makes that list the first time any typeface is made, an embedded one included: it
    opens every font file of the folders that the font configuration names (about 200 here), which holds the
    thread that asks first for tens of milliseconds. The application starts the list on a thread of its own
    as it starts; whoever makes a typeface waits for it first (waitUntilMade), so that the framework's list,
    which is not made for several threads, is only ever made by one. Any thread. */
class SystemFontList
{
public:
    /** Starts making the list on a thread of its own; nothing when it was started already. */
    static void makeInBackground();

    /** Returns once the list started by makeInBackground is made; at once when none was started. */
    static void waitUntilMade();

    /** The thread that made the list, or a default id when none was started. */
    static std::thread::id madeOn();
};
