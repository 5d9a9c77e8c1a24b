// Xlib's macros would clash with the framework's names: this file is compiled on its own.
#include "ui/support/PaintSupport.h"

#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void vt::test::tolerateMissingWindowManager()
{
    XSetErrorHandler (ignoreError);
}
