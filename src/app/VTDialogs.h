#pragma once

#include "app/VTMaskComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VTDialogHolder;

/** The base of every in-window dialog: a document window that never goes onto the desktop but lives as an
    always-on-top child of the main window's content, in front of the holder's dark mask. It slides in when
    shown; once added to a holder, the holder owns it and deletes it when it closes.

    The dialog classes live with the views; the item actions reach them through this base. The window's look
    (the single close button at the top right) comes from the look-and-feel object the subclass hands over,
    since the look-and-feels belong to the views. */
class IVTDialog : public juce::DocumentWindow, public VTMaskComponent::Listener
{
public:
    /** Builds the window part: named, transparent, the close button only, not on the desktop, no visible title
        bar, the look-and-feel object installed (a plain one when none is given). */
    explicit IVTDialog (const juce::String& name = {}, std::unique_ptr<juce::LookAndFeel> lookAndFeel = nullptr);
    ~IVTDialog() override;

    /** Hides the dialog, takes the mask down (closing every other open dialog) and has the holder delete it
        before returning: the caller must not touch the dialog afterwards. A dialog that is not visible only
        leaves the mask's listeners and is deleted, the mask and the other dialogs stay. Without a holder the
        dialog is not deleted. */
    virtual void close();

    /** Slides the dialog in at its current size, turns the mask on and shows it (taking the keyboard focus).
        Only after the dialog was added to a holder. */
    virtual void show();

    /** Stores the factor, which scales the slide distance; overrides may scale their layout. */
    virtual void applyUISizeFactor (float factor);

    /** A mask that went down closes the dialog while it is visible. */
    void topMaskChanged (bool visible) override;

    /** Turns the holder's mask on or off and registers (once) or unregisters the dialog with it; nothing
        before the dialog was added. */
    void setDarkTopMaskMainWindowVisible (bool visible);

    /** The slide-in with the given size, made no larger than the main window: centred in the main window, from
        100 px (times the factor) lower and transparent, to its place and opaque in 225 ms. Only after the dialog was
        added. */
    void applyAnimations (int width, int height);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void closeButtonPressed() override;

    /** The look-and-feel object installed on the window. */
    juce::LookAndFeel& getDialogLookAndFeel() const { return *m_lookAndFeel; }
    /** The constrainer that limits drags. */
    juce::ComponentBoundsConstrainer& getDragConstrainer() { return m_constrainer; }
    juce::Component* getMainWindow() const { return m_mainWindow; }
    VTMaskComponent* getMask() const { return m_mask; }
    VTDialogHolder* getHolder() const { return m_holder; }
    float getUISizeFactor() const { return m_uiSizeFactor; }

protected:
    /** The rest of the standard set-up, once the window has its size: the dialog listens to the content's own
        mouse events (not its children's) so that its background drags the dialog; the content is sized to the
        dialog and shown without handing over ownership. With `standard`, the window is then hidden, without
        drop shadow, always on top and kept wholly inside the main window while dragged. */
    void installContent (juce::Component& content, bool standard = true);

    /** Undoes installContent; a subclass calls it in its destructor before deleting its content. */
    void releaseContent (juce::Component& content);

private:
    friend class VTDialogHolder;

    std::unique_ptr<juce::LookAndFeel> m_lookAndFeel;
    juce::ComponentDragger m_dragger;
    juce::ComponentBoundsConstrainer m_constrainer;
    juce::Component::SafePointer<juce::Component> m_mainWindow;
    juce::Component::SafePointer<VTMaskComponent> m_mask;
    VTDialogHolder* m_holder = nullptr;
    float m_uiSizeFactor = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IVTDialog)
};

/** The host of in-window dialogs (the main window's content): it owns every dialog added to it and deletes
    what remains, the last added first, when it goes. */
class VTDialogHolder
{
public:
    virtual ~VTDialogHolder();

    /** The dark mask covering the main window. */
    virtual VTMaskComponent* getMaskComponent() = 0;
    /** The component the dialogs become children of. */
    virtual juce::Component* getMainWindow() = 0;

    /** Takes the dialog: a hidden child of the main window in front of the mask, owned by this holder. It
        neither shows the dialog nor the mask. */
    virtual void addDialog (IVTDialog* dialog);

    /** Deletes the dialog when this holder owns it; otherwise nothing. */
    virtual void removeDialog (IVTDialog* dialog);

    int getNumDialogs() const { return m_dialogs.size(); }
    IVTDialog* getDialog (int index) const { return m_dialogs[index]; }
    bool holds (const IVTDialog* dialog) const { return m_dialogs.contains (dialog); }

    /** The holder that is the component or its nearest ancestor, or null. */
    static VTDialogHolder* findFor (juce::Component* origin)
    {
        for (auto* c = origin; c != nullptr; c = c->getParentComponent())
            if (auto* holder = dynamic_cast<VTDialogHolder*> (c))
                return holder;
        return nullptr;
    }

protected:
    /** Deletes the remaining dialogs, the last added first; the implementer's destructor calls it while its
        component is whole. */
    void deleteAllDialogs();

private:
    juce::OwnedArray<IVTDialog> m_dialogs;
};
