#include "app/VTDialogs.h"

namespace
{
constexpr int slideDistance = 100;
constexpr int slideMs = 225;
constexpr int wholeWindow = 0x10000;
} // namespace

IVTDialog::IVTDialog (const juce::String& name, std::unique_ptr<juce::LookAndFeel> lookAndFeel)
    : juce::DocumentWindow (name, juce::Colour (0x00000000), juce::DocumentWindow::closeButton, false)
    , m_lookAndFeel (lookAndFeel != nullptr ? std::move (lookAndFeel) : std::make_unique<juce::LookAndFeel_V4>())
{
    // A child of the main window is drawn by the window's own peer, so its background may stay transparent also
    // where the desktop cannot make top-level windows translucent (which makes the framework force it opaque).
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0x00000000));
    setOpaque (false);
    setLookAndFeel (m_lookAndFeel.get());
    setUsingNativeTitleBar (false);
    setTitleBarTextCentred (true);
    setTitleBarHeight (0);
}

IVTDialog::~IVTDialog()
{
    // Nothing may point at a dialog that is gone: neither the animator of a slide-in nor a mask that outlives
    // it (a dialog deleted with its holder, or by its creator).
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
    if (m_mask != nullptr)
        m_mask->removeListener (this);
    setLookAndFeel (nullptr);
}

void IVTDialog::installContent (juce::Component& content, bool standard)
{
    content.addMouseListener (this, false);
    content.setSize (getWidth(), getHeight());
    setContentNonOwned (&content, false);

    if (standard)
    {
        setVisible (false);
        setDropShadowEnabled (false);
        setAlwaysOnTop (true);
        m_constrainer.setMinimumOnscreenAmounts (wholeWindow, wholeWindow, wholeWindow, wholeWindow);
    }
}

void IVTDialog::releaseContent (juce::Component& content)
{
    content.removeMouseListener (this);
    if (getContentComponent() == &content)
        clearContentComponent();
}

void IVTDialog::close()
{
    if (!isVisible())
    {
        // Not on screen (never shown, or hidden by its owner for a while): the mask and whatever dialog the
        // user is busy with stay as they are.
        if (m_mask != nullptr)
            m_mask->removeListener (this);
        if (m_holder != nullptr)
            m_holder->removeDialog (this);
        return;
    }

    setVisible (false);
    setDarkTopMaskMainWindowVisible (false);
    if (m_holder != nullptr)
        m_holder->removeDialog (this); // deletes this
}

void IVTDialog::show()
{
    applyAnimations (getWidth(), getHeight());
    setDarkTopMaskMainWindowVisible (true);
    setVisible (true);
    if (isShowing())
        toFront (true);
}

void IVTDialog::applyUISizeFactor (float factor)
{
    m_uiSizeFactor = factor;
}

void IVTDialog::topMaskChanged (bool visible)
{
    if (!visible && isVisible())
        close();
}

void IVTDialog::setDarkTopMaskMainWindowVisible (bool visible)
{
    if (m_mask == nullptr)
        return;

    juce::Component::SafePointer<IVTDialog> self (this);
    m_mask->setEnabled (visible);
    if (self == nullptr || m_mask == nullptr)
        return;

    if (visible)
        m_mask->addListener (this);
    else
        m_mask->removeListener (this);
}

void IVTDialog::applyAnimations (int width, int height)
{
    if (m_mainWindow == nullptr)
        return;

    // A dialog larger than the window (the tag editor in the narrowest window) is made as small as the window,
    // whose edges would otherwise cut its sides and its close button off.
    width = juce::jmin (width, m_mainWindow->getWidth());
    height = juce::jmin (height, m_mainWindow->getHeight());
    const auto x = (m_mainWindow->getWidth() - width) / 2;
    const auto y = (m_mainWindow->getHeight() - height) / 2;
    setBounds (x, y + (int)((float)slideDistance * m_uiSizeFactor), width, height);
    setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().animateComponent (this, { x, y, width, height }, 1.0f, slideMs, false, 0.0, 0.0);
}

void IVTDialog::mouseDown (const juce::MouseEvent& e)
{
    m_dragger.startDraggingComponent (this, e);
}

void IVTDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown())
        m_dragger.dragComponent (this, e, &m_constrainer);
}

void IVTDialog::closeButtonPressed()
{
    close();
}

//==============================================================================
VTDialogHolder::~VTDialogHolder()
{
    deleteAllDialogs();
}

void VTDialogHolder::addDialog (IVTDialog* dialog)
{
    if (dialog == nullptr || m_dialogs.contains (dialog))
        return;

    dialog->m_holder = this;
    auto* mainWindow = getMainWindow();
    auto* mask = getMaskComponent();

    if (auto* parent = dialog->getParentComponent())
        parent->removeChildComponent (dialog);
    if (dialog->m_mask != nullptr)
        dialog->m_mask->removeListener (dialog);

    // The mask lies in front of every panel of the window (also those added after it), the dialogs in front
    // of the mask.
    if (mask != nullptr && mainWindow != nullptr && mask->getParentComponent() == mainWindow)
        mask->toFront (false);
    if (mainWindow != nullptr)
        mainWindow->addChildComponent (dialog);

    dialog->m_mainWindow = mainWindow;
    dialog->m_mask = mask;
    m_dialogs.add (dialog);
}

void VTDialogHolder::removeDialog (IVTDialog* dialog)
{
    if (dialog != nullptr && m_dialogs.contains (dialog))
        m_dialogs.removeObject (dialog, true);
}

void VTDialogHolder::deleteAllDialogs()
{
    while (!m_dialogs.isEmpty())
        m_dialogs.removeLast (1, true);
}
