// Xlib comes last here: its macros would clash with the framework's names in anything included after it.
#include "GalleryPages.h"

#include <X11/Xlib.h>

void gallery::keepDisplayErrorsQuiet()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
