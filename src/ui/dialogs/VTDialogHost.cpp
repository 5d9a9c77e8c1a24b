/*
 * Keeps the mask stretched over the host and closes down remaining dialogs.
 */
#include "ui/dialogs/VTDialogHost.h"

VTDialogHost::VTDialogHost()
{
    addChildComponent (m_mask);
}

VTDialogHost::~VTDialogHost()
{
    deleteAllDialogs();
}

void VTDialogHost::resized()
{
    m_mask.setBounds (getLocalBounds());
}
