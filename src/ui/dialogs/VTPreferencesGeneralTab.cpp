/*
 * Edits where the library folder lies and the switches for night mode and OpenGL, and carries beta
 * mode through unchanged. refreshContents() loads the switches and commitConfigurations() writes
 * them back, so a refresh has to come before a commit. The location takes a longer path: "Change"
 * puts a picked folder into the read-only editor, and the commit checks it with whyNotMovedTo()
 * and either reports a problem or queues the move. Picking, reporting and moving go through three
 * replaceable functions shared by all instances of the tab.
 */
#include "ui/dialogs/VTPreferencesGeneralTab.h"

#include "app/VTAppColours.h"
#include "app/VTColourThemes.h"
#include "app/VantrelleClientApplication.h"
#include "core/FeatureManager.h"
#include "core/PathGuard.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::File currentRoot (bool create)
{
    // Showing the location passes true, while the commit passes false, as it needs the path just
    // for comparing.
    return FoldersManager::getFolder (FoldersManager::FolderType::ROOT, create);
}

/** Why the folder cannot take the library, or nothing when it can. */
juce::String problemWith (const juce::File& folder, const juce::File& root)
{
    // The tests run from the plainest cause to the subtlest, and the first that applies gives the
    // message. Existence comes before isDirectory(), which is also false for a path that does not
    // exist.
    if (!folder.exists())
        return "The folder \"" + folder.getFullPathName() + "\" no longer exists.";
    if (!folder.isDirectory())
        return "\"" + folder.getFullPathName() + "\" is a file, not a folder.";
    if (!folder.hasWriteAccess())
        return "The folder \"" + folder.getFullPathName() + "\" cannot be written to.";
    // The move puts the library into a folder of its name there: only that folder and the library must not lie
    // inside each other (a folder above the library is a place like any other).
    const auto target = PathGuard::resolve (FoldersManager::targetOfMove (folder));
    // Take a library Lib at /a/Lib. Choosing /a/Lib/x gives the target /a/Lib/x/Lib, inside the
    // library. For a library at /a/Lib/x/Lib, choosing /a gives the target /a/Lib, which holds it.
    // Both are refused. Equal paths pass this test, so whyNotMovedTo() deals with them first.
    const auto current = PathGuard::resolve (root);
    if (root != juce::File() && (target.isAChildOf (current) || current.isAChildOf (target)))
        return "The library cannot be moved into a folder inside it, nor into a folder of its name that holds it.";
    return {};
}
} // namespace

// Returns a reference to one static function, so assigning to it replaces the chooser for every
// later call.
VTPreferencesGeneralTab::FolderChooser& VTPreferencesGeneralTab::folderChooser()
{
    static FolderChooser chooser = [] (const juce::File& start, std::function<void (const juce::File&)> done)
    {
        auto fileChooser
            = std::make_shared<juce::FileChooser> ("Please specify the location to change", start, juce::String(), true, false);
        // The callback holds the shared pointer because launchAsync() returns at once, and the
        // chooser has to outlive this function until the user has answered. Cancelling yields an
        // empty file, which changeLocation() ignores.
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                  [fileChooser, done] (const juce::FileChooser& fc) { done (fc.getResult()); });
    };
    return chooser;
}

VTPreferencesGeneralTab::MessageSink& VTPreferencesGeneralTab::messageSink()
{
    // The box is shown asynchronously, so the commit that reports a problem goes on without
    // waiting for an answer.
    static MessageSink sink = [] (const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Downloads location", message); };
    return sink;
}

VTPreferencesGeneralTab::RootMover& VTPreferencesGeneralTab::rootMover()
{
    // Without a running application object the request is dropped.
    static RootMover mover = [] (const juce::File& folder)
    {
        // The application tells the user when the move fails, after the new sign-in.
        if (auto* app = VantrelleClientApplication::getApp())
            app->moveRootPath (folder);
    };
    return mover;
}

VTPreferencesGeneralTab::VTPreferencesGeneralTab (VTAutoLockViewport* viewport) : VTPreferencesTab (viewport)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_installationLabel.reset (PreferencesUtils::createSectionLabel ("m_installationLabel", "Downloads location"));
    addAndMakeVisible (*m_installationLabel);
    m_vantrelleLocationLabel.reset (
        PreferencesUtils::createPropertyLabel ("m_vantrelleLocationLabel", "Velkora folder location"));
    addAndMakeVisible (*m_vantrelleLocationLabel);
    m_vantrelleLocationTextEditor
        = std::make_unique<VTWhiteModalWindowsTextEditor> ("m_vantrelleLocationTextEditor", "ie. /home/user/Velkora");
    addAndMakeVisible (*m_vantrelleLocationTextEditor);
    m_vantrelleLocationChangeButton = std::make_unique<VTRoundedButton> ("m_vantrelleLocationChangeButton", "Change");
    addAndMakeVisible (*m_vantrelleLocationChangeButton);
    m_userInterfaceLabel.reset (PreferencesUtils::createSectionLabel ("m_userInterfaceLabel", "User Interface"));
    addAndMakeVisible (*m_userInterfaceLabel);
    // Built like the other rows but never shown: beta mode is not changed from here.
    m_betaModeLabel.reset (PreferencesUtils::createPropertyLabel ("m_betaModeLabel", "Beta mode"));
    m_betaModeButton.reset (PreferencesUtils::createSwitchButton ("m_betaModeButton"));
    m_nightModeLabel.reset (PreferencesUtils::createPropertyLabel ("m_nightModeLabel", "Night mode"));
    addAndMakeVisible (*m_nightModeLabel);
    m_nightModeButton.reset (PreferencesUtils::createSwitchButton ("m_nightModeButton"));
    addAndMakeVisible (*m_nightModeButton);
    m_openGLModeLabel.reset (PreferencesUtils::createPropertyLabel ("m_openGLModeLabel", "OpenGL"));
    addAndMakeVisible (*m_openGLModeLabel);
    m_openGLModeButton.reset (PreferencesUtils::createSwitchButton ("m_openGLModeButton"));
    addAndMakeVisible (*m_openGLModeButton);

    m_vantrelleLocationTextEditor->setText (currentRoot (true).getFullPathName(), juce::dontSendNotification);
    // Typing is ruled out: the text changes through the folder chooser, a change of the root
    // folder or a refused commit.
    m_vantrelleLocationTextEditor->setReadOnly (true);

    m_vantrelleLocationChangeButton->addListener (this);
    // Links the button to the editor it fills; buttonClicked() finds the editor through this map.
    m_changeButtonEditors[m_vantrelleLocationChangeButton.get()] = m_vantrelleLocationTextEditor.get();
    m_betaModeButton->addListener (this);
    m_nightModeButton->addListener (this);
    m_openGLModeButton->addListener (this);

    // Calls resized(), which lays out the beta mode row too, so the hidden widgets have to exist
    // by now.
    setSize (474, 505);
    updateColours();
    // Registered once the editor exists, because folderChanged() writes into it.
    FoldersManager::getInstance()->addListener (this);
}

VTPreferencesGeneralTab::~VTPreferencesGeneralTab()
{
    // Done first, so that a folder change can no longer reach an editor about to be deleted.
    FoldersManager::removeListenerWithoutCreating (this);
    m_openGLModeButton.reset();
    m_openGLModeLabel.reset();
    m_nightModeButton.reset();
    m_nightModeLabel.reset();
    m_betaModeButton.reset();
    m_betaModeLabel.reset();
    m_userInterfaceLabel.reset();
    // The map holds plain pointers to the button and the editor and is emptied before either goes.
    m_changeButtonEditors.clear();
    m_vantrelleLocationChangeButton.reset();
    m_vantrelleLocationTextEditor.reset();
    m_vantrelleLocationLabel.reset();
    m_installationLabel.reset();
}

void VTPreferencesGeneralTab::refreshContents()
{
    auto* model = UIModel::VTUIModel::getInstance();
    // Where OpenGL is unavailable the switch is greyed out and shows off, whatever mode is stored.
    // The location is not reloaded here, as folderChanged() keeps it current.
    const bool available = model->isOpenGLAvailable();
    m_openGLModeButton->setEnabled (available);
    m_openGLModeButton->setToggleState (available && model->isOpenGLMode(), juce::dontSendNotification);
    m_nightModeButton->setToggleState (model->getAppColourTheme()->getKind() == UIModel::VTAppColourTheme::Night,
                                       juce::dontSendNotification);
    juce::SharedResourcePointer<FeatureManager> features;
    // The switch is hidden, but commitConfigurations() stores its state. Without this line a
    // commit would overwrite beta mode with the switch's initial state.
    m_betaModeButton->setToggleState (features->isBetaMode(), juce::dontSendNotification);
}

void VTPreferencesGeneralTab::commitConfigurations()
{
    auto* model = UIModel::VTUIModel::getInstance();
    model->setAppColourTheme (m_nightModeButton->getToggleState() ? 1 : 0);
    // A move is merely queued by this call, so the OpenGL and beta mode settings below are stored
    // before it begins.
    commitFoldersLocation();
    model->setOpenGLMode (m_openGLModeButton->getToggleState());
    juce::SharedResourcePointer<FeatureManager> features;
    features->setBetaMode (m_betaModeButton->getToggleState());
}

// Returns the message for the user, or an empty text when there is nothing to object to. Empty
// also covers the unchanged path, so the caller tests for that itself. For a library at /a/Lib,
// choosing /a gives the target /a/Lib, the library itself; this is caught before problemWith(),
// which would let the equal paths through.
juce::String VTPreferencesGeneralTab::whyNotMovedTo (const juce::File& chosen, const juce::File& root)
{
    if (chosen.getFullPathName() == root.getFullPathName())
        return {};

    // The library's own parent (or the library named by another path): it is there already.
    if (root != juce::File() && PathGuard::resolve (FoldersManager::targetOfMove (chosen)) == PathGuard::resolve (root))
        return "The library is in that folder already, at \"" + root.getFullPathName() + "\". Nothing was moved.";

    if (const auto problem = problemWith (chosen, root); problem.isNotEmpty())
        return problem + " The library stays where it is.";

    return {};
}

void VTPreferencesGeneralTab::commitFoldersLocation()
{
    const auto text = m_vantrelleLocationTextEditor->getText();
    // A relative or empty text is ignored without a message, since juce::File expects an absolute
    // path.
    if (!juce::File::isAbsolutePath (text))
        return;

    const juce::File chosen (text);
    const auto root = currentRoot (false);
    // Compared as the file system compares names: "music" beside "Music" is another folder here.
    if (chosen.getFullPathName() == root.getFullPathName())
        return;

    if (const auto problem = whyNotMovedTo (chosen, root); problem.isNotEmpty())
    {
        // The editor goes back to the real location, so the refused folder is neither shown nor
        // committed again.
        m_vantrelleLocationTextEditor->setText (root.getFullPathName(), juce::dontSendNotification);
        messageSink() (problem);
        return;
    }

    // "OK" deletes this tab right after the commit, so the move runs later from the message loop.
    // The lambda copies the text and calls a static function; it must not capture this.
    juce::MessageManager::callAsync ([text] { rootMover() (juce::File (text)); });
}

void VTPreferencesGeneralTab::buttonClicked (juce::Button* button)
{
    // The switches report here as well but are not in the map, so flipping one has no effect
    // before the commit.
    if (auto it = m_changeButtonEditors.find (button); it != m_changeButtonEditors.end())
        changeLocation (it->second);
}

void VTPreferencesGeneralTab::changeLocation (juce::TextEditor* editor)
{
    if (editor == nullptr)
        return;
    const auto text = editor->getText();
    // The chooser opens at the folder shown, or in the home directory when the text gives no
    // absolute path.
    const auto start = text.isEmpty() || !juce::File::isAbsolutePath (text)
        ? juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        : juce::File (text);
    // The chooser answers later, when the dialog and its editor may be gone; the safe pointer is
    // null by then.
    juce::Component::SafePointer<juce::TextEditor> safeEditor (editor);
    folderChooser() (start,
                     [safeEditor] (const juce::File& chosen)
                     {
                         // Picking a folder changes the text alone. Nothing is checked or moved
                         // before commitConfigurations().
                         if (chosen != juce::File() && safeEditor != nullptr)
                             safeEditor->setText (chosen.getFullPathName(), juce::dontSendNotification);
                     });
}

void VTPreferencesGeneralTab::folderChanged (FoldersManager::FolderType type)
{
    // Changes of other folder types do not concern the location shown here.
    if (type == FoldersManager::FolderType::ROOT)
        m_vantrelleLocationTextEditor->setText (currentRoot (true).getFullPathName(), juce::dontSendNotification);
}

void VTPreferencesGeneralTab::appColourThemeChanged()
{
    // The widgets store their colours and have to be given the new ones, whereas paint() looks the
    // background up each time.
    updateColours();
    repaint();
}

void VTPreferencesGeneralTab::updateColours()
{
    const auto& t = theme();
    // Headings and the location label take the title colour, the labels beside the switches a
    // colour of their own.
    for (auto* label : { m_installationLabel.get(), m_vantrelleLocationLabel.get(), m_userInterfaceLabel.get() })
        label->setColour (juce::Label::textColourId, t.getModalWindowTitleFontColour());
    for (auto* label : { m_betaModeLabel.get(), m_nightModeLabel.get(), m_openGLModeLabel.get() })
        label->setColour (juce::Label::textColourId, t.getPreferencesSwitchOptionFontColour());

    auto& change = *m_vantrelleLocationChangeButton;
    // White in every theme, as it lies on the fixed highlight colour set below.
    change.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFFFFF));
    change.setColour (juce::TextButton::textColourOffId, t.getLocalProjectButtonFontColourOff());
    change.setColour (juce::TextButton::buttonColourId, t.getLocalProjectButtonBackgroundColour());
    change.setColour (juce::TextButton::buttonOnColourId, VTAppColours::DefaultHighlightColour);

    for (auto* button : { m_betaModeButton.get(), m_nightModeButton.get(), m_openGLModeButton.get() })
    {
        button->setColour (juce::TextButton::textColourOffId, t.getSwitchButtonTextOffColour());
        button->setColour (juce::TextButton::textColourOnId, t.getSwitchButtonTextOnColour());
        button->setColour (juce::TextButton::buttonColourId, t.getSwitchButtonThumbOffColour());
        button->setColour (juce::TextButton::buttonOnColourId, t.getSwitchButtonThumbOnColour());
    }
}

void VTPreferencesGeneralTab::paint (juce::Graphics& g)
{
    g.fillAll (theme().getModalWindowBackgroundColour());
}

void VTPreferencesGeneralTab::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto area = getLocalBounds();
    // Cuts a strip from the top, limited to the height left, so a tab that is too low yields empty
    // strips and no negative sizes.
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const int w = getWidth();

    take (37);
    m_installationLabel->setBounds (take (28).withX (31).withWidth (juce::jmax (0, w - 62)));
    take (14);
    // At the full width of 474 the block starts at y = 37 + 28 + 14 = 79. The label takes 16 and
    // the gap 9, which puts the editor at y = 104 with the remaining 38.
    auto block = take (63);
    block.removeFromLeft (juce::jmin (33, block.getWidth()));
    m_vantrelleLocationLabel->setBounds (block.removeFromTop (juce::jmin (16, block.getHeight())));
    block.removeFromTop (juce::jmin (9, block.getHeight()));
    auto editor = block.removeFromLeft (juce::jmin (315, block.getWidth()));
    editor.setHeight (juce::jmin (38, editor.getHeight()));
    m_vantrelleLocationTextEditor->setBounds (editor);
    // Placed 12 to the right of the editor and centred on it: the editor ends at x = 33 + 315 =
    // 348, so the button runs from 360 to 438.
    m_vantrelleLocationChangeButton->setBounds (
        juce::Rectangle<int> (78, 30).withPosition (editor.getRight() + 12, editor.getCentreY() - 15));
    take (13);
    take (17);
    m_userInterfaceLabel->setBounds (take (28).withX (31).withWidth (juce::jmax (0, w - 62)));
    take (13);
    // The switch labels are 73 wide, or as wide as the widest text where the embedded font runs wider.
    int labelWidth = 73;
    // One width serves the three rows, so the switches line up. A text 70.2 wide gives 71 + 8 =
    // 79, more than 73, and widens them all.
    for (auto* label : { m_openGLModeLabel.get(), m_nightModeLabel.get(), m_betaModeLabel.get() })
        labelWidth = juce::jmax (labelWidth, (int)std::ceil (label->getFont().getStringWidthFloat (label->getText())) + 8);
    // Each row takes 18 pixels and a gap of 10 unless it is the last. At full size the rows start
    // at y = 213, 241 and 269.
    const auto row = [&] (juce::Label& label, juce::Button& button, bool last)
    {
        auto r = take (18);
        r.removeFromLeft (juce::jmin (33, r.getWidth()));
        label.setBounds (r.removeFromLeft (juce::jmin (labelWidth, r.getWidth())));
        button.setBounds (r.removeFromLeft (juce::jmin (40, r.getWidth())));
        if (!last)
            take (10);
    };
    row (*m_openGLModeLabel, *m_openGLModeButton, false);
    row (*m_nightModeLabel, *m_nightModeButton, false);
    // The hidden row comes last, so it leaves no hole between the visible ones.
    row (*m_betaModeLabel, *m_betaModeButton, true);
}
