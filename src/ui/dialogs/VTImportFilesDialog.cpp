/*
 * Lets the user choose what happens to imported files while the import is still running: move them
 * to a folder, add them to a pack or collection, upload them, or leave them as they are. The
 * chooser is filled with numbered targets, and submit turns the chosen one into an action stored
 * on the shared import task, so the work does not need the dialog to stay open. Actions hold the
 * task weakly and hand moves and uploads over to the message thread. The task also reports back
 * through taskCompleted, which updates the status or closes the dialog when nothing was imported.
 */
#include "ui/dialogs/VTImportFilesDialog.h"

#include "app/MediaLibHelper.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"

const juce::String VTImportFilesDialogContent::completeButtonText ("COMPLETE");
const juce::String VTImportFilesDialogContent::skipButtonText ("SKIP");

namespace
{
constexpr int uploadGlyph = 0xE948;
// The group is half of a target's key in the chooser and also decides in submit which kind of
// action is made.
constexpr int folderGroup = 1, packGroup = 2, collectionGroup = 3;

/** The items the import delivered; the import's own lock is held while its action runs. */
juce::Array<VTMediaLibFile*> importedItems (const std::weak_ptr<PostImportTask>& import)
{
    // An expired task gives an empty array, which the callers treat as nothing to do. The lock is
    // re-entrant, so the thread already holding it may take it again, and the array is copied out
    // before the lock is released.
    if (auto task = import.lock())
    {
        const juce::ScopedLock lock (task->m_lock);
        return task->m_files;
    }
    return {};
}

/** The upload the user asked for: what the import's own upload (by the user's setting) has not sent. */
void uploadOnMessageThread (juce::Array<VTMediaLibFile*> items)
{
    // The lambda carries its own copy of the array, though the elements are plain pointers. The
    // manager is looked up when the message runs, as it may have gone by then.
    juce::MessageManager::callAsync (
        [items]
        {
            if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
                manager->uploadRequested (items);
        });
}

/** Keeps the request with the imported items as soon as they exist, so that an upload cut off is taken up again. */
void keepUploadRequest (PostImportTask& task)
{
    task.requestUpload (
        [] (const juce::Array<VTMediaLibFile*>& items)
        {
            if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
                manager->keepForUpload (items);
        });
}

// The action is stored in the task itself, so it captures a weak pointer; a shared one would form
// a cycle that keeps the task alive.
std::function<bool()> makeUploadAction (std::weak_ptr<PostImportTask> import)
{
    return [import]
    {
        const auto items = importedItems (import);
        if (!items.isEmpty())
            uploadOnMessageThread (items);
        return true;
    };
}

std::function<bool()> makeFolderAction (std::weak_ptr<PostImportTask> import, VTMediaLibFile* folder, bool upload)
{
    return [import, folder, upload]
    {
        const auto items = importedItems (import);
        if (items.isEmpty())
            return true;
        // Moves belong to the message thread; the upload follows the move.
        juce::MessageManager::callAsync (
            [items, folder, upload]
            {
                auto* manager = MediaLibManager::getInstanceWithoutCreating();
                if (manager == nullptr)
                    return;
                // A null folder skips the move but still lets the upload go ahead. Doing both in
                // one callback fixes their order.
                if (folder != nullptr)
                    manager->moveMediaContentItems (items, folder);
                if (upload)
                    manager->uploadRequested (items);
            });
        return true;
    };
}

// Captures the target's id and type by value instead of a pointer to the pack, so it does not rely
// on that object still existing when the import ends.
std::function<bool()> makeCollectionAction (std::weak_ptr<PostImportTask> import, SoundPackId target, bool upload)
{
    return [import, target, upload]
    {
        const auto items = importedItems (import);
        if (items.isEmpty())
            return true;
        juce::Array<juce::int64> ids;
        for (auto* item : items)
            ids.add (MediaLibHelper::getListId (*item));
        // The upload travels as a follow-up action given to addToPackAsync rather than being
        // started here. Without an upload the pointer stays null.
        std::shared_ptr<PostTaskAction> then;
        if (upload)
        {
            then = std::make_shared<PostTaskAction>();
            then->setPostAction (
                [items]
                {
                    uploadOnMessageThread (items);
                    return true;
                });
        }
        if (auto* packs = SoundPacksManager::getInstance())
            packs->addToPackAsync (target, ids, then);
        return true;
    };
}
} // namespace

//==============================================================================
VTImportFilesDialogContent::VTImportFilesDialogContent()
{
    m_background = VTContentDialogs::getBackgroundImage();

    m_header.setFont (m_header.getFont().boldened().withHeight (32.0f));
    m_header.setJustificationType (juce::Justification::centredTop);
    m_header.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (m_header);

    addAndMakeVisible (m_spinner);

    m_status.setFont (m_status.getFont().withHeight (16.0f));
    m_status.setJustificationType (juce::Justification::centredLeft);
    m_status.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (m_status);

    VTContentDialogs::installTagsEditor (m_chooser, this);
    fillTargets();
    addAndMakeVisible (m_chooser);

    for (auto* icon : { &m_folderIcon, &m_collectionIcon })
    {
        // The icon and link of a row are two separate buttons. Each reports clicks to
        // buttonClicked and mouse events to mouseEnter, which makes the pair behave as one.
        icon->addListener (this);
        icon->addMouseListener (this, true);
        addAndMakeVisible (icon);
    }
    for (auto* link : { &m_folderLink, &m_collectionLink })
    {
        link->addListener (this);
        link->addMouseListener (this, true);
        addAndMakeVisible (link);
    }

    auto& uploadLook = m_upload.getIconWithTextLookAndFeel();
    uploadLook.m_underlineWhenOn = true;
    // The starting icon for the toggled state; buttonClicked replaces it on each click.
    uploadLook.m_toggledIcon = (VTIcomoonIcons::ICON)uploadGlyph;
    m_upload.addListener (this);
    VTContentDialogs::fitSwitchText (m_upload, 140, { "Upload those files" });
    addAndMakeVisible (m_upload);

    m_submit.addListener (this);
    addAndMakeVisible (m_submit);

    // addMouseListener does not take ownership, so the member keeps the listener alive until the
    // destructor has removed it. Passing true makes it hear clicks on nested children too.
    m_hideListBoxListener = std::make_unique<HideListBoxMouseListener> (m_chooser);
    addMouseListener (m_hideListBoxListener.get(), true);

    m_header.setColour (juce::Label::textColourId, juce::Colours::white);
    m_status.setColour (juce::Label::textColourId, juce::Colours::white);
    for (auto* link : { &m_folderLink, &m_collectionLink })
        link->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    for (juce::Button* button : std::initializer_list<juce::Button*> { &m_upload, &m_folderIcon, &m_collectionIcon })
    {
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white.brighter (0.4f));
    }
}

VTImportFilesDialogContent::~VTImportFilesDialogContent()
{
    m_chooser.removeListener (this);
    // One list serves for both removals. The upload and submit buttons got no mouse listener from
    // this class, and removing one that was not added does nothing.
    for (juce::Button* button : std::initializer_list<juce::Button*> { &m_folderIcon, &m_collectionIcon, &m_folderLink,
                                                                       &m_collectionLink, &m_upload, &m_submit })
    {
        button->removeListener (this);
        button->removeMouseListener (this);
    }
    removeMouseListener (m_hideListBoxListener.get());
    // The task is shared and may outlive this content, so it must forget this listener first.
    if (m_task != nullptr)
        m_task->removeListener (this);
    m_task.reset();
}

// Offers the folders first, then the user's packs and collections. Each model is read under its
// own lock, and null entries are skipped. A missing manager or model leaves its part of the list
// out.
void VTImportFilesDialogContent::fillTargets()
{
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        if (auto folders = manager->m_moveToFoldersModel)
        {
            const juce::ScopedLock lock (folders->getLock());
            for (int i = 0; i < folders->size(); ++i)
                if (auto* folder = folders->getDataPointer (i))
                    addTarget (folder->m_title, { folderGroup, folder->getLookupId(), PackType::Collection });
        }

    if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
        if (auto collections = packs->getModel (MediaType::UserCollections))
        {
            const juce::ScopedLock lock (collections->getLock());
            for (int i = 0; i < collections->size(); ++i)
                if (auto pack = collections->getDataPointer (i))
                    addTarget (pack->name,
                               { pack->type == PackType::Pack ? packGroup : collectionGroup,
                                 SoundPackId::keyOf (pack->id, pack->offline), pack->type });
        }
}

void VTImportFilesDialogContent::addTarget (const juce::String& text, const Target& target)
{
    // Numbers start at 1 and run on across the groups, so { 0, 0 } is free to mean that nothing is
    // chosen. Two folders followed by a pack get the keys { 1, 1 }, { 2, 1 } and { 3, 2 }.
    const int entry = (int)m_targets.size() + 1;
    m_targets[{ entry, target.group }] = target;
    m_chooser.addItem (text, entry, target.group);
}

const VTImportFilesDialogContent::Target* VTImportFilesDialogContent::getTarget (std::pair<int, int> entry) const
{
    // An unknown key, including { 0, 0 }, gives null, which submit reads as no target.
    const auto found = m_targets.find (entry);
    return found != m_targets.end() ? &found->second : nullptr;
}

const VTImportFilesDialogContent::Target* VTImportFilesDialogContent::getChosenTarget() const
{
    return getTarget (m_chosen);
}

juce::String VTImportFilesDialogContent::statusText (int numberOfFiles, bool completed)
{
    return "Import of " + juce::String (numberOfFiles) + (completed ? " files completed" : " files in progress");
}

// Switches the dialog to another import. The old task is unsubscribed first, so that its
// completion cannot change the status of the new one. A null task leaves the spinner and status as
// they were.
void VTImportFilesDialogContent::setInfo (VTMediaLibFile* importFolder, std::shared_ptr<PostImportTask> task)
{
    m_importFolder = importFolder;
    if (m_task != nullptr)
        m_task->removeListener (this);
    m_task = std::move (task);
    if (m_task == nullptr)
        return;
    // Listening starts before the completed flag is read; the other way round, an import finishing
    // between the two steps could go unnoticed.
    m_task->addListener (this);

    // The inner scope limits the lock to reading the flag, so it is not held while the widgets are
    // updated.
    bool completed;
    {
        const juce::ScopedLock lock (m_task->m_lock);
        completed = m_task->m_completed;
    }
    m_spinner.setVisible (true);
    m_spinner.setRunning (!completed);
    m_status.setText (statusText (m_task->m_numOfFiles, completed), juce::dontSendNotification);
}

// Stops the spinner and shows the final count, which is the smaller of the files handed in and the
// items delivered: 5 handed in and 3 delivered gives "Import of 3 files completed". With no items
// there is nothing to choose a target for, so the dialog closes.
void VTImportFilesDialogContent::taskCompleted()
{
    m_spinner.setRunning (false);
    m_spinner.setVisible (false);
    int imported = 0;
    if (m_task != nullptr)
    {
        const juce::ScopedLock lock (m_task->m_lock);
        imported = m_task->m_files.size();
    }
    const bool empty = imported == 0;
    // Files that vanished during the import are not counted as imported.
    const int handed = m_task != nullptr ? m_task->m_numOfFiles : 0;
    m_status.setText (statusText (juce::jmin (handed, imported), true), juce::dontSendNotification);
    if (empty)
        closeDialog(); // deletes this: nothing may follow
}

// Does nothing when the content is not inside a dialog.
void VTImportFilesDialogContent::closeDialog()
{
    if (auto* dialog = findParentComponentOfClass<IVTDialog>())
        dialog->close();
}

//==============================================================================
void VTImportFilesDialogContent::paint (juce::Graphics& g)
{
    VTContentDialogs::paintBackground (g, getLocalBounds(), m_background);
}

void VTImportFilesDialogContent::resized()
{
    const int w = getWidth();
    if (w <= 0 || getHeight() <= 0)
        return;
    m_header.setBounds ((w - 220) / 2, 20, 220, 70);
    m_spinner.setBounds ((w - 274) / 2, 99, 32, 44);
    m_status.setBounds (m_spinner.getX() + 32, 99, 274, 44);
    // At a width of 350 the 274-pixel column starts at 38, the links at 76 and the submit button
    // at 112. The upload switch is 26 high under icons 34 wide, so (34 - 26) / 2 = 4 moves it to
    // 42 and lines up the centres.
    const int x = (w - 274) / 2;
    m_chooser.setBounds (x, 148, 274, 38);
    m_folderIcon.setBounds (x, 200, 34, 34);
    m_collectionIcon.setBounds (x, 250, 34, 34);
    m_folderLink.setBounds (x + 38, 200, 180, 34);
    m_collectionLink.setBounds (x + 38, 250, 180, 34);
    m_upload.setBounds (x + (34 - 26) / 2, 298, 140, 26);
    m_submit.setBounds ((w - 126) / 2, 350, 126, 42);
}

void VTImportFilesDialogContent::mouseEnter (const juce::MouseEvent&)
{
    // Gives both buttons of a row the same state: with the mouse over either one, the icon and its
    // link both light up. The state is worked out from the current mouse position, not from the
    // event.
    const auto pair = [] (juce::Button& a, juce::Button& b)
    {
        const bool over = a.isMouseOver (false) || b.isMouseOver (false);
        const auto state = over ? juce::Button::buttonOver : juce::Button::buttonNormal;
        a.setState (state);
        b.setState (state);
    };
    pair (m_folderIcon, m_folderLink);
    pair (m_collectionIcon, m_collectionLink);
}

void VTImportFilesDialogContent::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    // Closes the drop-down list on showing as well as on hiding, so the dialog does not reappear
    // with it open.
    m_chooser.setListBoxVisible (false);
}

void VTImportFilesDialogContent::setSubmitText (const juce::String& text)
{
    if (m_submit.getButtonText() != text)
    {
        m_submit.setButtonText (text);
        m_submit.repaint();
    }
}

void VTImportFilesDialogContent::selectedItemChanged (VTTagsTextEditor*)
{
    // Keeps the key of the choice rather than the target; submit looks it up when needed.
    m_chosen = m_chooser.getSelectedId();
    setSubmitText (completeButtonText);
}

void VTImportFilesDialogContent::lastTagDeleted (VTTagsTextEditor*)
{
    // No target has this key, so submit finds none after the last tag is removed.
    m_chosen = { 0, 0 };
    setSubmitText (skipButtonText);
}

void VTImportFilesDialogContent::buttonClicked (juce::Button* button)
{
    if (button == &m_folderIcon || button == &m_folderLink)
        importToFolder();
    else if (button == &m_collectionIcon || button == &m_collectionLink)
        importToCollection();
    else if (button == &m_upload)
    {
        // Switched on, the icon is the glyph one above the base, 0xE949; switched off, it is
        // 0xE948 again.
        const bool on = m_upload.getToggleState();
        m_upload.getIconWithTextLookAndFeel().m_toggledIcon = (VTIcomoonIcons::ICON) (uploadGlyph + (on ? 1 : 0));
        m_upload.repaint();
        setSubmitText (completeButtonText);
    }
    else if (button == &m_submit)
        submit();
}

// Stores the chosen work on the import task and closes the dialog. Without a target, an action is
// set just when upload is on; with one, the upload flag goes into the folder or collection action.
// Without a task it simply closes.
void VTImportFilesDialogContent::submit()
{
    const bool upload = m_upload.getToggleState();
    const auto* target = getChosenTarget();

    if (m_task != nullptr)
    {
        std::weak_ptr<PostImportTask> import = m_task;
        if (upload)
            keepUploadRequest (*m_task);
        if (target == nullptr)
        {
            if (upload)
                m_task->setPostAction (makeUploadAction (import));
        }
        else if (target->group == folderGroup)
        {
            // Both kinds of folder are found: a cloud one by its id, a local one by -100 - its id.
            VTMediaLibFile* folder = nullptr;
            // An id that is not found gives the null fallback; the folder action then makes no
            // move.
            if (auto* manager = MediaLibManager::getInstance())
                folder = manager->m_filesById.get (target->id, nullptr);
            m_task->setPostAction (makeFolderAction (import, folder, upload));
        }
        else
        {
            const auto type = target->group == packGroup ? PackType::Pack : target->type;
            m_task->setPostAction (makeCollectionAction (import, SoundPackId { target->id, type }, upload));
        }
    }
    // Has to be last: closing can delete this content, and target points into its m_targets.
    closeDialog();
}

void VTImportFilesDialogContent::openOver (IVTDialog* dialog)
{
    // Takes ownership at once, so the early return below deletes the new dialog instead of leaking
    // it.
    std::unique_ptr<IVTDialog> owned (dialog);
    auto* holder = VTDialogHolder::findFor (this);
    auto* self = findParentComponentOfClass<IVTDialog>();
    if (holder == nullptr)
        return;
    // This dialog is hidden, not closed, before the new one is shown in its place.
    if (self != nullptr)
        self->setVisible (false);
    // Ownership passes to the holder here; the raw pointer remains usable for the two calls that
    // follow.
    holder->addDialog (owned.release());
    dialog->setDarkTopMaskMainWindowVisible (true);
    dialog->show();
}

void VTImportFilesDialogContent::importToFolder()
{
    auto* dialog = new VTCreateFolderDialog();
    // The new dialog is given the import folder and the running task, so that it can act on this
    // same import.
    dialog->setInfo (nullptr, m_importFolder, nullptr, m_task);
    openOver (dialog);
}

void VTImportFilesDialogContent::importToCollection()
{
    // Ownership of the new dialog goes to openOver, as with the folder dialog.
    auto* dialog = new VTCreateSoundPackDialog (PackType::Collection, nullptr);
    dialog->getContent().setInfo (m_task);
    openOver (dialog);
}

//==============================================================================
VTImportFilesDialog::VTImportFilesDialog() : IVTDialog ("Import files", std::make_unique<VTModalWindowLookAndFeel>())
{
    setSize (350, 410);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
    // Owned by the member and installed by reference, which is why the destructor calls
    // releaseContent before resetting it.
    m_content = std::make_unique<VTImportFilesDialogContent>();
    installContent (*m_content);
}

VTImportFilesDialog::~VTImportFilesDialog()
{
    releaseContent (*m_content);
    m_content.reset();
}
