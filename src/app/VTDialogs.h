#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An in-window dialog shown over the main window's dark mask. The dialog classes live with the views; the
    item actions reach them through this base. */
class IVTDialog : public juce::Component
{
public:
    /** Turns the main window's dark mask on or off. */
    virtual void setDarkTopMaskMainWindowVisible (bool visible) = 0;

    /** Brings the dialog into place. */
    virtual void show() = 0;
};

/** The host of in-window dialogs (the main window); owns what it is given. */
class VTDialogHolder
{
public:
    virtual ~VTDialogHolder() = default;

    /** Takes the dialog and places it in the window, over its mask. */
    virtual void addDialog (IVTDialog* dialog) = 0;

    /** The holder that is the component or its nearest ancestor, or null. */
    static VTDialogHolder* findFor (juce::Component* origin)
    {
        for (auto* c = origin; c != nullptr; c = c->getParentComponent())
            if (auto* holder = dynamic_cast<VTDialogHolder*> (c))
                return holder;
        return nullptr;
    }
};
