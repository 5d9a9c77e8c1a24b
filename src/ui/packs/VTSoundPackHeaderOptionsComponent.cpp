/*
 * Creates the option buttons, chooses which of them show, places them in a row and turns their
 * clicks into calls to the listeners. The owner sets the public flags (kind, editable, folder and
 * so on) and then calls updateOptions() for visibility and resized() for positions; both read the
 * same flags, but neither calls the other. The component is a mouse listener of its own buttons,
 * so mouseEnter() and mouseExit() run for them and drive the tooltip. The outline round the sync
 * toggle is painted here and not by the toggle, so a change of m_syncOutlineColour shows only
 * after this component is repainted.
 */
#include "ui/packs/VTSoundPackHeaderOptionsComponent.h"

namespace
{
constexpr auto likeGlyph = (VTIcomoonIcons::ICON)0xE91E;
constexpr auto addToGlyph = (VTIcomoonIcons::ICON)0xE91D;
constexpr auto editGlyph = (VTIcomoonIcons::ICON)0xE925;
constexpr auto deleteGlyph = (VTIcomoonIcons::ICON)0xE938;
constexpr auto shareGlyph = (VTIcomoonIcons::ICON)0xE920;
constexpr auto unsyncedGlyph = (VTIcomoonIcons::ICON)0xE948;
constexpr auto syncedGlyph = (VTIcomoonIcons::ICON)0xE949;
/** The sync pill's room between its glyph and its text, and between them and its ends. */
constexpr int syncGap = 6, syncInset = 6;

std::unique_ptr<VTIconWithTextButton> makeOptionButton (const juce::String& name, VTIcomoonIcons::ICON glyph)
{
    return std::make_unique<VTIconWithTextButton> (name, glyph, 33.0f, juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
}
} // namespace

VTSoundPackHeaderOptionsComponent::VTSoundPackHeaderOptionsComponent()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_downloadComponent
        = std::make_unique<VTSoundItemDownloadComponent> ("downloadComponent", VTSoundItemDownloadComponent::LARGE);
    m_downloadComponent->setProgressRingSize (32);
    m_syncButton = std::make_unique<VTIconWithTextToggleButton> ("syncButton", unsyncedGlyph, 22.0f, "Unsync",
                                                                 VTIconWithTextLookAndFeel::TEXT_RIGHT);
    m_likeButton = makeOptionButton ("addRemoveFavoriteButton", likeGlyph);
    m_addToButton = makeOptionButton ("addToButton", addToGlyph);
    m_editButton = makeOptionButton ("editInfosButton", editGlyph);
    m_deleteButton = makeOptionButton ("deleteButton", deleteGlyph);
    m_shareButton = makeOptionButton ("shareButton", shareGlyph);

    // With true, events of the components nested in the download control arrive here too;
    // mouseEnter() relies on this when it tests isParentOf().
    m_downloadComponent->addMouseListener (this, true);
    m_downloadComponent->addListener (this);
    addAndMakeVisible (*m_downloadComponent);

    for (juce::Button* button :
         { (juce::Button*)m_syncButton.get(), (juce::Button*)m_likeButton.get(), (juce::Button*)m_addToButton.get(),
           (juce::Button*)m_editButton.get(), (juce::Button*)m_deleteButton.get(), (juce::Button*)m_shareButton.get() })
    {
        button->addMouseListener (this, true);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // Must come after all the buttons exist, because it dereferences each of them. It also gives
    // the toggle the two text colours that updateSync() and the mouse handlers read back for the
    // outline.
    updateColours();
}

VTSoundPackHeaderOptionsComponent::~VTSoundPackHeaderOptionsComponent()
{
    // The buttons hold plain pointers to this component, so they are detached before they are
    // destroyed.
    m_downloadComponent->removeMouseListener (this);
    for (juce::Button* button :
         { (juce::Button*)m_syncButton.get(), (juce::Button*)m_likeButton.get(), (juce::Button*)m_addToButton.get(),
           (juce::Button*)m_editButton.get(), (juce::Button*)m_deleteButton.get(), (juce::Button*)m_shareButton.get() })
    {
        button->removeMouseListener (this);
        button->removeListener (this);
    }

    m_shareButton = nullptr;
    m_deleteButton = nullptr;
    m_editButton = nullptr;
    m_addToButton = nullptr;
    m_likeButton = nullptr;
    m_syncButton = nullptr;
    m_downloadComponent = nullptr;
}

void VTSoundPackHeaderOptionsComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTSoundPackHeaderOptionsComponent::removeListener (Listener* listener)
{
    m_listeners.removeFirstMatchingValue (listener);
}

void VTSoundPackHeaderOptionsComponent::notify (Listener::Buttons button)
{
    // Last added first; a listener may remove itself or others while it is told.
    for (int i = m_listeners.size(); --i >= 0;)
    {
        // A listener may have shortened the list, so the index is checked before the unchecked
        // access. With three listeners, if number 2 removes itself and number 1, the next index 1
        // is past the new size of 1; i is set to 1, the loop steps down to 0 and the remaining
        // listener is told.
        if (i >= m_listeners.size())
        {
            i = m_listeners.size();
            continue;
        }
        m_listeners.getUnchecked (i)->headerOptionsButtonClicked (button);
    }
}

bool VTSoundPackHeaderOptionsComponent::isFeatureEnabled (Feature feature) const
{
    return getFeatureState (feature) == FeatureState::enabled;
}

// Sets visibility only. The download control and the like button are not touched here and stay as
// the constructor showed them. Share and sync depend on the kind: for kind 0 each has its own
// feature flag, while for the other kinds sharing has a flag and sync is shown for editable
// folders without one.
void VTSoundPackHeaderOptionsComponent::updateOptions()
{
    m_addToButton->setVisible (!m_isCollection);
    m_editButton->setVisible (m_editable);
    m_deleteButton->setVisible (m_editable);

    if (m_kind != 0)
    {
        m_shareButton->setVisible (m_editable && isFeatureEnabled (Feature::sharing));
        m_syncButton->setVisible (m_isFolder && m_editable);
    }
    else
    {
        m_shareButton->setVisible (m_editable && isFeatureEnabled (Feature::collectionShare));
        m_syncButton->setVisible (m_editable && isFeatureEnabled (Feature::collectionSync));
    }
    repaint();
}

// Places the buttons from the left, each 36 wide after a gap of 15, and the sync slot from the
// right. For an editable pack this gives download at 0, like at 51, add-to at 102, edit at 153,
// delete at 204 and share at 255; for a collection add-to takes no room and edit moves up to 102.
void VTSoundPackHeaderOptionsComponent::resized()
{
    auto row = getLocalBounds().withY (0);
    // The width is limited to what is left, so in a narrow row the last buttons shrink to nothing
    // instead of running over the sync slot.
    const auto take = [&row] (int width) { return row.removeFromLeft (juce::jmin (row.getWidth(), width)); };

    m_downloadComponent->setBounds (take (36));

    // The slot is reserved from the kind and the edit right alone, without the feature flags, so
    // the other buttons do not move when a feature is switched. It is taken before the buttons on
    // the left, so it keeps its room when space is short.
    if (m_editable && (m_kind == 0 || m_isFolder))
    {
        // The pill holds the glyph, a gap and the longer of its two texts side by side, clear of its rounded ends
        // (half their radius away): the toggle's 72 and the slot's 80 pixels widen when the text needs more.
        const auto button = juce::jmax (72, m_syncButton->getIconWithTextLookAndFeel().getWidthHolding ("Unsync", syncGap));
        // With a button of 72 the slot is 72 + 2 * 6 = 84. In a row 600 wide it spans 484 to 568,
        // after the 32 kept free at the right, and the button is centred in it at 490. Measuring
        // "Unsync", the longer text, keeps the size the same when updateSync() changes the text.
        const auto slot = juce::jmax (80, button + 2 * syncInset);
        row.removeFromRight (juce::jmin (row.getWidth(), 32));
        m_syncSlot = row.removeFromRight (juce::jmin (row.getWidth(), slot));
        m_syncButton->setBounds (m_syncSlot.getX() + (m_syncSlot.getWidth() - button) / 2, 0, button, getHeight());
    }

    take (15);
    m_likeButton->setBounds (take (36));

    if (!m_isCollection)
    {
        take (15);
        m_addToButton->setBounds (take (36));
    }

    if (m_editable)
    {
        take (15);
        m_editButton->setBounds (take (36));
        take (15);
        m_deleteButton->setBounds (take (36));
        take (15);
        m_shareButton->setBounds (take (36));
    }
}

void VTSoundPackHeaderOptionsComponent::paint (juce::Graphics& g)
{
    // The slot keeps its last bounds when the toggle is hidden, so the toggle's visibility decides
    // whether the outline is drawn.
    if (!m_syncButton->isVisible())
        return;

    g.setColour (m_syncOutlineColour);
    // The outline is 27 high and centred in the slot: in a slot 45 high it starts at (45 - 27) / 2
    // = 9.
    g.drawRoundedRectangle ((float)m_syncSlot.getX(), (float)((m_syncSlot.getHeight() - 27) / 2), (float)m_syncSlot.getWidth(),
                            27.0f, 12.0f, 1.0f);
}

void VTSoundPackHeaderOptionsComponent::updateColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    // Without a theme the previous colours stay.
    if (theme == nullptr)
        return;

    const auto on = theme->getSoundPackHeaderOptionsOnColour();
    const auto off = theme->getSoundPackHeaderOptionsOffColour();

    m_syncOutlineColour = off;
    m_downloadComponent->setBaseColour (off);
    m_downloadComponent->updateColours();

    for (juce::Button* button :
         { (juce::Button*)m_syncButton.get(), (juce::Button*)m_likeButton.get(), (juce::Button*)m_addToButton.get(),
           (juce::Button*)m_editButton.get(), (juce::Button*)m_deleteButton.get(), (juce::Button*)m_shareButton.get() })
    {
        button->setColour (juce::TextButton::textColourOnId, on);
        button->setColour (juce::TextButton::textColourOffId, off);
    }
    repaint();
}

void VTSoundPackHeaderOptionsComponent::updateSync (bool synced)
{
    m_synced = synced;
    // No notification, because this reflects a known state; otherwise the change would come back
    // through buttonClicked() as if the user had asked for a sync.
    m_syncButton->setToggleState (synced, juce::dontSendNotification);
    m_syncButton->getIconWithTextLookAndFeel().m_toggledIcon = synced ? syncedGlyph : unsyncedGlyph;

    const juce::String text (synced ? "Unsync" : "Sync");
    if (m_syncButton->getButtonText() != text)
    {
        m_syncButton->setButtonText (text);
        m_syncButton->repaint();
    }

    m_syncOutlineColour
        = m_syncButton->findColour (synced ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
}

void VTSoundPackHeaderOptionsComponent::buttonClicked (juce::Button* button)
{
    if (button == m_shareButton.get())
        notify (Listener::SHARE);
    else if (button == m_likeButton.get())
        notify (Listener::LIKE);
    else if (button == m_editButton.get())
        notify (Listener::EDIT);
    else if (button == m_deleteButton.get())
        notify (Listener::DELETE);
    else if (button == m_addToButton.get())
        notify (Listener::ADD_TO);
    else if (button == m_syncButton.get())
    {
        // A listener may delete this component while it handles the click, so the pointer is
        // checked before the toggle is touched again. The toggle state is read only after the
        // listeners have run, since they may have changed it through updateSync().
        juce::Component::SafePointer<VTSoundPackHeaderOptionsComponent> self (this);
        notify (Listener::SYNC);
        if (self != nullptr && m_syncButton->getToggleState())
        {
            m_syncOutlineColour = m_syncButton->findColour (juce::TextButton::textColourOnId);
            repaint();
        }
    }
}

// Worked out anew at each call, since both the download state and the size can change while the
// tooltip is up. Without a callback the text is empty.
juce::String VTSoundPackHeaderOptionsComponent::downloadTooltipText() const
{
    if (m_downloadComponent->getDownloadState() == VTSoundItemDownloadComponent::DOWNLOADING)
        return "Abort download";
    return m_sizeCallback != nullptr ? m_sizeCallback() : juce::String();
}

void VTSoundPackHeaderOptionsComponent::mouseEnter (const juce::MouseEvent& e)
{
    m_mouseOverDownload = false;
    // While a mouse button is held, for example during a drag across the row, no tooltip opens.
    // The flag above is cleared first, so it cannot stay set from an earlier visit.
    if (e.mods.isAnyMouseButtonDown())
        return;

    auto* entered = e.eventComponent;
    if (entered == m_likeButton.get())
        displayPanel (entered, m_liked ? "Remove from like" : "Like");
    else if (entered == m_syncButton.get())
    {
        displayPanel (entered, m_synced ? "Unsync" : "Sync");
        // An unsynced toggle lights its outline only while the pointer is on it, and mouseExit()
        // takes that back. A synced one is left alone by both.
        if (!m_syncButton->getToggleState())
        {
            m_syncOutlineColour = m_syncButton->findColour (juce::TextButton::textColourOnId);
            repaint();
        }
    }
    else if (entered == m_addToButton.get())
        displayPanel (entered, "Add to");
    else if (entered == m_downloadComponent.get() || m_downloadComponent->isParentOf (entered))
    {
        m_mouseOverDownload = true;
        // The tooltip is attached to the whole control, not to the nested part entered, so it
        // stays in one place as the pointer moves between the parts.
        displayPanel (m_downloadComponent.get(), downloadTooltipText());
    }
    else if (m_editable)
    {
        if (entered == m_editButton.get())
            displayPanel (entered, "Edit");
        else if (entered == m_deleteButton.get())
            displayPanel (entered, "Delete");
        else if (entered == m_shareButton.get())
            displayPanel (entered, "Share");
    }
}

void VTSoundPackHeaderOptionsComponent::mouseExit (const juce::MouseEvent&)
{
    m_mouseOverDownload = false;
    fadeOutPanel();
    if (!m_syncButton->getToggleState())
    {
        m_syncOutlineColour = m_syncButton->findColour (juce::TextButton::textColourOffId);
        repaint();
    }
}

void VTSoundPackHeaderOptionsComponent::resetModalPanel()
{
    fadeOutPanel();
}

void VTSoundPackHeaderOptionsComponent::updateModelVisibility (bool)
{
    // fadeOutPanel() hides the panel but keeps it, so an existing panel does not prove that the
    // pointer is still there; the flag does. Without it a model update could bring back a tooltip
    // that has already faded.
    if (getCurrentPanel() != nullptr && m_mouseOverDownload)
        displayPanel (m_downloadComponent.get(), downloadTooltipText());
}
