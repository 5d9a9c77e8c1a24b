/*
 * Builds the form that creates a folder on disk and in the sound library, or edits an existing
 * one, and the window that hosts it. setInfo comes first: whether it stored a folder to edit
 * decides which branch done() takes. Creating runs from the title checks to a directory made on a
 * worker, back to the message thread and on to addFilesAsync, with the remaining work attached as
 * a post action to a PostImportTask. Those actions hold tasks weakly and refer to no form, because
 * both branches end in onDone, which closes the window before the library has answered.
 */
#include "ui/dialogs/VTCreateFolderDialog.h"

#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"
#include "ui/tags/VTTagsPanelEditor.h"

namespace
{
const juce::String headerText ("Create a new folder");
const juce::String syncText ("Sync this folder");
const juce::String unsyncText ("Unsync this folder");
const juce::String emptyTitleMessage ("Please add a title");
const juce::String directoryFailedMessage ("The folder could not be made there");
const juce::String renameRefusedMessage ("The folder could not be renamed: the service did not accept the new title");
// Icon of the switch when it is off. syncToggled adds 1 for the on state, giving 0xE949, so the
// two glyphs must stay neighbours in the icon font.
constexpr int syncGlyph = 0xE948;
// Id by which directoryOf recognises the one folder that may lack a file of its own and still has
// a directory.
constexpr juce::int64 userFolderId = -7;

/** The first item a task delivered, or null. */
VTMediaLibFile* firstItemOf (PostImportTask& task)
{
    // The lock covers reading the list only. The returned pointer is used after it is released, so
    // the item's lifetime rests with the library.
    const juce::ScopedLock lock (task.m_lock);
    return task.m_files.isEmpty() ? nullptr : task.m_files.getFirst();
}

/** Runs once the library made the new folder: syncs it and adds it to the collection, when asked. */
std::function<bool()> makeFolderAction (std::weak_ptr<PostImportTask> created, bool sync, std::shared_ptr<VTSoundPack> pack)
{
    // The task stores this action, so capturing it by shared pointer would make the task own
    // itself and never be freed.
    return [created, sync, pack]
    {
        auto task = created.lock();
        auto* folder = task != nullptr ? firstItemOf (*task) : nullptr;
        // An expired task or an empty result ends the follow-up here: without a folder item there
        // is nothing to sync or to add.
        if (folder == nullptr)
            return true;
        if (sync)
            juce::MessageManager::callAsync (
                [folder]
                {
                    // Looked up again when the message runs, because the manager may be gone by
                    // then and must not be created anew just for this.
                    if (auto* m = MediaLibManager::getInstanceWithoutCreating())
                        m->syncFolders ({ folder }, true);
                });
        // A null pack means that no collection was asked for. The key is built when the action
        // runs, from the id and offline flag the shared pack holds at that moment.
        if (pack != nullptr)
            if (auto* packs = SoundPacksManager::getInstance())
                packs->addToPackAsync (SoundPackId { SoundPackId::keyOf (pack->id, pack->offline), pack->type },
                                       { MediaLibHelper::getListId (*folder) }, nullptr);
        return true;
    };
}

/** Runs once the new folder exists: syncs it and moves the imported items into it. */
std::function<bool()> makeMoveAction (std::weak_ptr<PostImportTask> created, bool sync, juce::Array<VTMediaLibFile*> imported)
{
    // The imported items are captured as a copied array of pointers, so the move needs neither the
    // form nor the import task to be alive.
    return [created, sync, imported]
    {
        auto task = created.lock();
        auto* folder = task != nullptr ? firstItemOf (*task) : nullptr;
        if (folder == nullptr)
            return true;
        // The library's folder changes belong to the message thread; the items stay owned by the library.
        juce::MessageManager::callAsync (
            [imported, folder, sync]
            {
                auto* m = MediaLibManager::getInstanceWithoutCreating();
                if (m == nullptr)
                    return;
                if (sync)
                    m->syncFolders ({ folder }, true);
                m->moveMediaContentItems (imported, folder);
            });
        return true;
    };
}

/** Runs when the import has ended: only then is the folder made, and the imported items follow it in. */
std::function<bool()> makeImportAction (std::weak_ptr<PostImportTask> import, bool sync, juce::File directory,
                                        juce::Array<int> tagIds, VTMediaLibFile* parent)
{
    // The import is held weakly because finishCreate installs this action on that very task.
    return [import, sync, directory, tagIds, parent]
    {
        // A second task is needed: the import's list already holds the imported items, while
        // makeMoveAction expects the new folder as the first item of the task it reads.
        auto created = std::make_shared<PostImportTask>();
        juce::Array<VTMediaLibFile*> imported;
        if (auto task = import.lock())
            imported = task->m_files; // the import's own lock is held while its action runs
        if (!imported.isEmpty())
            created->setPostAction (makeMoveAction (created, sync, imported));
        if (auto* manager = MediaLibManager::getInstance())
            manager->addFilesAsync ({ directory }, parent, tagIds, created, nullptr);
        return true;
    };
}
} // namespace

//==============================================================================
VTCreateFolderDialogContent::VTCreateFolderDialogContent()
{
    m_backgroundImage = VTContentDialogs::getBackgroundImage();

    m_headerLabel.setName ("headerLabel");
    m_headerLabel.setText (headerText, juce::dontSendNotification);
    m_headerLabel.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (36.0f));
    m_headerLabel.setJustificationType (juce::Justification::centredTop);
    m_headerLabel.setMinimumHorizontalScale (1.0f);
    m_headerLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (m_headerLabel);

    m_titleEditor.setCornerRadius (4.0f);
    addAndMakeVisible (m_titleEditor);

    VTContentDialogs::installTagsEditor (m_tagsEditor, this);
    m_tagsEditor.setTotalStrings (VTContentDialogs::getTagFieldVocabulary());
    addAndMakeVisible (m_tagsEditor);

    auto& syncLook = m_syncButton.getIconWithTextLookAndFeel();
    syncLook.m_underlineWhenOn = true;
    syncLook.m_toggledIcon = (VTIcomoonIcons::ICON)syncGlyph;
    m_syncButton.addListener (this);
    // 137 is the width resized() gives the switch. Both captions are passed because either one can
    // be on show.
    VTContentDialogs::fitSwitchText (m_syncButton, 137, { syncText, unsyncText });
    m_syncButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    m_syncButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white.brighter (0.4f));
    addAndMakeVisible (m_syncButton);

    m_createButton.addListener (this);
    addAndMakeVisible (m_createButton);

    // Registered with true, so it also receives the mouse events of all nested children, not just
    // those on the form's bare background.
    m_hideListBoxListener = std::make_unique<HideListBoxMouseListener> (m_tagsEditor);
    addMouseListener (m_hideListBoxListener.get(), true);
}

// Registrations are undone while the members still exist. The mouse listener above all must leave
// the component before its unique_ptr frees it, or the component would keep a dangling pointer.
VTCreateFolderDialogContent::~VTCreateFolderDialogContent()
{
    m_tagsEditor.removeListener (this);
    m_syncButton.removeListener (this);
    m_createButton.removeListener (this);
    removeMouseListener (m_hideListBoxListener.get());
    m_postImportTask.reset();
    m_pack.reset();
}

// The two folder pointers are kept as they are, without ownership, so the items must outlive the
// form's use of them. When both an import and a folder to edit are given, the folder's title is
// written last and wins.
void VTCreateFolderDialogContent::setInfo (VTMediaLibFile* folderToEdit, VTMediaLibFile* parentFolder,
                                           std::shared_ptr<VTSoundPack> pack, std::shared_ptr<PostImportTask> postImportTask)
{
    m_folderToEdit = folderToEdit;
    m_parentFolder = parentFolder;
    m_pack = std::move (pack);
    m_postImportTask = std::move (postImportTask);

    if (m_postImportTask != nullptr)
        m_titleEditor.setText (m_postImportTask->m_folderName, false);

    if (m_folderToEdit != nullptr)
    {
        m_titleEditor.setText (m_folderToEdit->m_title, false);
        juce::String tags;
        // A comma follows each value, the last one too: the tags a and b give "a,b,".
        for (const auto& tag : m_folderToEdit->getCurrentTags())
            tags << tag->value << ",";
        m_tagsEditor.setText (tags);
        m_tagsEditor.update();
        // The synchronous notification reaches buttonClicked and so syncToggled, which adjusts
        // icon and caption. For an unsynced folder the state does not change, JUCE sends nothing,
        // and the look set in the constructor stands.
        m_syncButton.setToggleState (m_folderToEdit->m_synced, juce::sendNotificationSync);
    }
}

// Returns the message of the first rule broken, so the order of the tests decides what the user
// reads: "/../a" is reported as a path from the top, not as leading out of the folder.
juce::String VTCreateFolderDialogContent::checkTitle (const juce::String& title)
{
    // 0x20 is the space, so spaces pass while tabs and line breaks are refused; 0x7F is the delete
    // character.
    for (auto c : title)
        if (c < 0x20 || c == 0x7F)
            return "A folder title cannot hold control characters";
    if (title.startsWithChar ('/'))
        return "A folder title cannot be a path from the top";
    // Steps are compared whole: "a/../b" is refused, while "a..b" and "..." pass.
    for (const auto& step : juce::StringArray::fromTokens (title, "/", {}))
        if (step == "." || step == "..")
            return "A folder title cannot lead out of its folder";
    return {};
}

// Gives the default juce::File when no directory is known. Callers have to test for that before
// they build a path on the result.
juce::File VTCreateFolderDialogContent::directoryOf (const VTMediaLibFile& folder)
{
    auto directory = folder.getItemAsFile();
    if (directory == juce::File() && folder.m_id == userFolderId)
        directory = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);
    return directory;
}

void VTCreateFolderDialogContent::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    // Done when showing as well as when hiding, so the form does not come back with its tag list
    // still open.
    m_tagsEditor.setListBoxVisible (false);
}

void VTCreateFolderDialogContent::paint (juce::Graphics& g)
{
    VTContentDialogs::paintBackground (g, getLocalBounds(), m_backgroundImage);
}

void VTCreateFolderDialogContent::resized()
{
    const int w = getWidth();
    if (w <= 0 || getHeight() <= 0)
        return;
    m_headerLabel.setBounds ((w - 220) / 2, 14, 220, 74);
    m_titleEditor.setBounds ((w - 264) / 2, 99, 264, 38);
    // The tag field is as tall as its rows of chips need, so that none is cut, as far as the room above the
    // create button allows; the sync switch stays under it.
    constexpr int createY = 390, tagsY = 148, switchGap = 14, switchHeight = 26;
    // The cap is 390 - 10 - 26 - 14 - 148 = 192. At that height the tags end at 340, the switch
    // takes 354 to 380, and 10 pixels remain above the create button.
    const int tagsHeight = juce::jmin (m_tagsEditor.getHeightForChips (264, 38), createY - 10 - switchHeight - switchGap - tagsY);
    m_tagsEditor.setBounds ((w - 264) / 2, tagsY, 264, tagsHeight);
    m_syncButton.setBounds (m_tagsEditor.getX(), m_tagsEditor.getBottom() + switchGap, 137, switchHeight);
    m_createButton.setBounds ((w - 126) / 2, createY, 126, 42);
}

void VTCreateFolderDialogContent::buttonClicked (juce::Button* button)
{
    if (button == &m_syncButton)
        syncToggled();
    else if (button == &m_createButton)
        done();
}

void VTCreateFolderDialogContent::syncToggled()
{
    const bool on = m_syncButton.getToggleState();
    m_syncButton.getIconWithTextLookAndFeel().m_toggledIcon = (VTIcomoonIcons::ICON) (syncGlyph + (on ? 1 : 0));
    const auto& text = on ? unsyncText : syncText;
    if (m_syncButton.getButtonText() != text)
        m_syncButton.setButtonText (text);
    m_syncButton.repaint();
}

// Edit mode leaves before the parent folder is looked at, so only creating needs one. The create
// path merely starts the worker here; finishCreate is reached from its answer.
void VTCreateFolderDialogContent::done()
{
    if (m_busy)
        return;

    const auto title = m_titleEditor.getText();
    if (title.isEmpty())
    {
        VTContentDialogs::showInputError (emptyTitleMessage, nullptr);
        return;
    }

    const auto tags = VTContentDialogs::findTags (m_tagsEditor.getTagsTexts());
    const bool sync = m_syncButton.getToggleState();

    if (m_folderToEdit != nullptr)
    {
        finishEdit (title, tags, sync);
        return;
    }

    if (m_parentFolder == nullptr)
        return; // create mode without a parent: nothing to make the folder in

    if (const auto refused = checkTitle (title); refused.isNotEmpty())
    {
        VTContentDialogs::showInputError (refused, nullptr);
        return;
    }

    // Reduced to plain ids here, so the callbacks below carry integers and not tag objects.
    juce::Array<int> tagIds;
    for (const auto& found : tags)
        tagIds.add (VTContentDialogs::wireIdOf (*found.tag));

    const auto parentDirectory = directoryOf (*m_parentFolder);
    // With an empty parent the path built below would be "/" plus the title, at the root of the
    // file system, so creating stops here.
    if (parentDirectory == juce::File())
    {
        VTContentDialogs::showInputError (directoryFailedMessage, nullptr);
        return;
    }
    // A title may hold slashes: "Drums/Kicks" names a nested folder, and createDirectory makes the
    // missing levels on the way.
    const juce::File directory (parentDirectory.getFullPathName() + "/" + title);

    // The directory is made off the message thread; the form waits for it (DONE does nothing meanwhile).
    m_busy = true;
    m_createButton.setEnabled (false);
    // Turns null if the form is deleted while the worker runs, so the answer tests it before
    // touching a member.
    juce::Component::SafePointer<VTCreateFolderDialogContent> self (this);
    m_makeDirectory.start (
        [directory, parentDirectory]
        {
            // A link on the way must not carry the folder out of its parent's directory.
            if (!PathGuard::isContentInside (directory, parentDirectory))
                return false;
            // createDirectory also succeeds for a directory that is already there, so an existing
            // folder is taken into the library. The containment test is repeated on the path as it
            // stands after creation.
            return directory.createDirectory().wasOk() && directory.isDirectory()
                && PathGuard::isContentInside (directory, parentDirectory);
        },
        [self, directory, tagIds, sync] (bool made)
        {
            if (self == nullptr)
                return;
            // Cleared before the result is looked at, so after a failure the user can change the
            // title and press DONE again.
            self->m_busy = false;
            self->m_createButton.setEnabled (true);
            if (!made)
            {
                VTContentDialogs::showInputError (directoryFailedMessage, nullptr);
                return;
            }
            self->finishCreate (directory, tagIds, sync);
        });
}

void VTCreateFolderDialogContent::finishEdit (const juce::String& title, const juce::Array<VTContentDialogs::FoundTag>& tags,
                                              bool sync)
{
    auto* manager = MediaLibManager::getInstance();
    auto* folder = m_folderToEdit;
    manager->syncFolders ({ folder }, sync);
    // The dialog closes at once; a name the service answered but did not take is told when the answer comes
    // (without the service the new title stays and is sent once it is back).
    manager->editFileNameAndAnswerAsync (folder, title,
                                         [] (MediaLibManager::RenameOutcome outcome)
                                         {
                                             // The callback captures nothing, so it can run after
                                             // the form has been destroyed.
                                             if (outcome == MediaLibManager::RenameOutcome::notTaken)
                                                 VTContentDialogs::showInputError (renameRefusedMessage, nullptr);
                                         });

    juce::Array<std::shared_ptr<VTMediaLibTag>> newTags, toAdd, toRemove;
    for (const auto& found : tags)
        newTags.add (found.tag);
    juce::Array<VTMediaLibFile*> items { folder };
    // Against the tags the dialog showed: a tag the list does not hold yet was not shown, and stays.
    VTTagsPanelEditor::bindUnbindTagsLocally (newTags, items, folder->getCurrentTags(), toAdd, toRemove);
    // The difference goes out as two requests, true to bind and false to unbind. If a and b were
    // shown and the form now holds b and c, c is bound and a is unbound.
    MediaLibHelper::bindUnbindTags (items, toAdd, true);
    MediaLibHelper::bindUnbindTags (items, toRemove, false);

    if (onDone != nullptr)
        onDone();
}

// The two paths exclude each other: with an import task the imported items follow into the folder,
// without one the folder itself joins m_pack, if that is set.
void VTCreateFolderDialogContent::finishCreate (const juce::File& directory, const juce::Array<int>& tagIds, bool sync)
{
    if (m_postImportTask != nullptr)
    {
        // The folder is an import's target: it is made once the import has ended (at once when it has).
        m_postImportTask->setPostAction (makeImportAction (m_postImportTask, sync, directory, tagIds, m_parentFolder));
    }
    else
    {
        auto created = std::make_shared<PostImportTask>();
        created->setPostAction (makeFolderAction (created, sync, m_pack));
        // The action sees this task only through a weak pointer, so it relies on the shared
        // pointer handed over here, not on the local one that ends with this block.
        MediaLibManager::getInstance()->addFilesAsync ({ directory }, m_parentFolder, tagIds, created, nullptr);
    }

    // Kept as the last step because it closes the dialog; nothing after it may count on the form.
    if (onDone != nullptr)
        onDone();
}

//==============================================================================
VTCreateFolderDialog::VTCreateFolderDialog() : IVTDialog ("Create folder", std::make_unique<VTModalWindowLookAndFeel>())
{
    setSize (330, 450);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
    m_content = std::make_unique<VTCreateFolderDialogContent>();
    // The content belongs to this dialog and is reset in its destructor, so the callback does not
    // outlive the captured pointer.
    m_content->onDone = [this] { close(); };
    installContent (*m_content);
}

VTCreateFolderDialog::~VTCreateFolderDialog()
{
    // The window lets go of the content before it is destroyed, the reverse of the order in the
    // constructor.
    releaseContent (*m_content);
    m_content.reset();
}

void VTCreateFolderDialog::setInfo (VTMediaLibFile* folderToEdit, VTMediaLibFile* parentFolder, std::shared_ptr<VTSoundPack> pack,
                                    std::shared_ptr<PostImportTask> postImportTask)
{
    m_content->setInfo (folderToEdit, parentFolder, std::move (pack), std::move (postImportTask));
}

void VTCreateFolderDialog::show()
{
    applyAnimations (getWidth(), getHeight());
    setDarkTopMaskMainWindowVisible (true);
    setVisible (true);
    // toFront (true) also asks for the keyboard focus, which only a component that is really on
    // screen can take.
    if (isShowing())
        toFront (true);
}
