/*
 * Default progress behaviour: amounts are ignored, and threads not started through juce::Thread
 * never cancel.
 */
#include "server/VTHttpProgress.h"

VTHttpProgress VTHttpProgress::null;

void VTHttpProgress::progressCallback (double, double)
{
}

bool VTHttpProgress::cancelCallback()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->threadShouldExit();
}
