/*
 * Builds a column of buttons and turns a click into one of the create dialogs or a file import.
 * The constructor makes the buttons from a text table whose index doubles as the Choice value, so
 * a click goes straight to open(). That method needs a library manager and a dialog holder for the
 * page before it builds anything, then hands the new dialog to MediaLibHelper::showDialog. The
 * import finishes later, in the chooser's callback, which checks the page and the manager again.
 */
#include "ui/pages/CreatePage.h"

#include "app/MediaLibHelper.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibListModel.h"
#include "ui/dialogs/VTContentDialogWidgets.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
// The order must match CreatePage::Choice, because the index is cast to that enum on a click and
// getButton() casts back to the index.
const char* const buttonTexts[] = { "New folder", "Edit a folder", "New pack", "New collection", "Import files..." };

// Gives null when the list is missing or empty, which makes open() refuse an edit. The size test
// and the read share one lock, so no change made under that lock comes between them.
VTMediaLibFile* firstCloudFolder (MediaLibManager& manager)
{
    auto folders = manager.m_moveToFoldersModel;
    if (folders == nullptr)
        return nullptr;
    const juce::ScopedLock lock (folders->getLock());
    return folders->size() > 0 ? folders->getDataPointer (0) : nullptr;
}
} // namespace

CreatePage::CreatePage()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_title.setText ("Create", juce::dontSendNotification);
    m_title.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (22.0f));
    addAndMakeVisible (m_title);
    for (int i = 0; i < (int)std::size (buttonTexts); ++i)
    {
        auto* button = m_buttons.add (new juce::TextButton (buttonTexts[i]));
        button->onClick = [this, i] { open ((Choice)i); };
        addAndMakeVisible (button);
    }
    appColourThemeChanged();
}

CreatePage::~CreatePage()
{
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

bool CreatePage::open (Choice choice)
{
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    // Nothing has been allocated at this point, so a false result leaves no dialog behind.
    if (manager == nullptr || VTDialogHolder::findFor (this) == nullptr)
        return false;

    switch (choice)
    {
    case Choice::newFolder:
    case Choice::editFolder:
    {
        auto* folder = choice == Choice::editFolder ? firstCloudFolder (*manager) : nullptr;
        if (choice == Choice::editFolder && folder == nullptr)
            return false;
        auto* dialog = new VTCreateFolderDialog();
        // An edit passes the folder and null second; a new folder passes null first and the user
        // folder second.
        dialog->setInfo (folder, folder == nullptr ? manager->m_userFolder : nullptr, nullptr, nullptr);
        MediaLibHelper::showDialog (dialog, this);
        return true;
    }
    case Choice::newPack:
    case Choice::newCollection:
        MediaLibHelper::showDialog (
            new VTCreateSoundPackDialog (choice == Choice::newPack ? PackType::Pack : PackType::Collection, nullptr), this);
        return true;
    case Choice::importFiles:
    {
        auto& chooser = VTContentDialogs::fileChooser();
        if (chooser == nullptr)
            return false;
        // The page may be deleted before a file is chosen; the pointer then turns null and the
        // callback does nothing.
        juce::Component::SafePointer<CreatePage> self (this);
        chooser ("Please select the files you want to import...", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                 "*",
                 [self] (const juce::File& file)
                 {
                     auto* m = MediaLibManager::getInstanceWithoutCreating();
                     if (self == nullptr || m == nullptr || file == juce::File())
                         return;
                     MediaLibHelper::importFiles ({ file.getFullPathName() }, m->m_userFolder, self.getComponent());
                 });
        return true;
    }
    }
    return false;
}

void CreatePage::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
}

void CreatePage::resized()
{
    auto area = getLocalBounds().reduced (24);
    m_title.setBounds (area.removeFromTop (36));
    area.removeFromTop (12);
    for (auto* button : m_buttons)
    {
        // Buttons stop growing at 280 pixels: a page 200 wide leaves 152 after the margins, so
        // they get 152, while a page 600 wide gives 280.
        button->setBounds (area.removeFromTop (34).withWidth (juce::jmin (280, area.getWidth())));
        area.removeFromTop (10);
    }
}

void CreatePage::appColourThemeChanged()
{
    m_title.setColour (juce::Label::textColourId,
                       UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainTitleFontColour());
    repaint();
}
