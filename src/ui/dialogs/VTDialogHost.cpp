#include "ui/dialogs/VTDialogHost.h"

VTDialogHost::VTDialogHost()
{
    addChildComponent (m_mask);
}

VTDialogHost::~VTDialogHost() = default;

void VTDialogHost::addDialog (IVTDialog* dialog)
{
    if (dialog == nullptr)
        return;
    m_dialogs.add (dialog);
    addChildComponent (dialog);
    dialog->setAlwaysOnTop (true);
    resized();
}

void VTDialogHost::removeDialog (IVTDialog* dialog)
{
    juce::MessageManager::callAsync ([host = juce::WeakReference<VTDialogHost> (this), dialog]
                                     {
                                         if (host == nullptr || !host->m_dialogs.contains (dialog))
                                             return;
                                         host->removeChildComponent (dialog);
                                         host->m_dialogs.removeObject (dialog);
                                         if (host->m_dialogs.isEmpty())
                                             host->setMaskVisible (false);
                                     });
}

void VTDialogHost::setMaskVisible (bool visible)
{
    m_mask.setVisible (visible);
    if (visible)
    {
        m_mask.toFront (false);
        for (auto* dialog : m_dialogs)
            dialog->toFront (false);
    }
}

void VTDialogHost::resized()
{
    m_mask.setBounds (getLocalBounds());
    for (auto* dialog : m_dialogs)
        dialog->setCentrePosition (getLocalBounds().getCentre());
}
