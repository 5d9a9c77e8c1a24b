#pragma once

#include "core/FoldersManager.h"
#include "ui/dialogs/VTPreferencesTab.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <functional>
#include <map>
#include <memory>

/** The "General" tab: where the library folder lies, and the OpenGL and night modes. A new library folder
    is moved to only after the dialog has closed. */
class VTPreferencesGeneralTab : public VTPreferencesTab,
                                public juce::Button::Listener,
                                public UIModel::VTUIModelDefaultListener,
                                public FoldersManager::Listener
{
public:
    explicit VTPreferencesGeneralTab (VTAutoLockViewport* viewport);
    ~VTPreferencesGeneralTab() override;

    void refreshContents() override;
    void commitConfigurations() override;

    void buttonClicked (juce::Button* button) override;
    /** Lets the user choose a folder and writes its path into the editor (nothing moves before "OK"). */
    void changeLocation (juce::TextEditor* editor);
    /** Posts the library move when the location differs from the current root and is a usable folder. */
    void commitFoldersLocation();
    void folderChanged (FoldersManager::FolderType type) override;

    void appColourThemeChanged() override;
    void updateColours();
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Asks the user for a folder, starting at the given one, and hands the choice over (an empty file when
        cancelled). Replaceable, so that tests choose without a native dialog. */
    using FolderChooser = std::function<void (const juce::File& start, std::function<void (const juce::File&)> done)>;
    static FolderChooser& folderChooser();

    /** Tells the user something went wrong (an alert box; replaceable for tests). */
    using MessageSink = std::function<void (const juce::String&)>;
    static MessageSink& messageSink();

    /** Why the library at root is not moved to the chosen folder, or nothing when it is: a folder that is not a
        folder (any more) or cannot be written, a move whose new place (the chosen folder, or the library's name
        inside it) and the library lie inside each other, or the library's own place (its parent, for a library
        of that name), where it is already. The same path as the root is no move and no message either. */
    static juce::String whyNotMovedTo (const juce::File& chosen, const juce::File& root);

    /** Posts the move of the library root; replaceable for tests (the default asks the running application). */
    using RootMover = std::function<void (const juce::File&)>;
    static RootMover& rootMover();

    juce::TextEditor& getLocationEditor() { return *m_vantrelleLocationTextEditor; }
    juce::Button& getChangeButton() { return *m_vantrelleLocationChangeButton; }
    VTSwitchButton& getNightModeButton() { return *m_nightModeButton; }
    VTSwitchButton& getOpenGLModeButton() { return *m_openGLModeButton; }
    VTSwitchButton& getBetaModeButton() { return *m_betaModeButton; }

private:
    std::unique_ptr<juce::Label> m_installationLabel;
    std::unique_ptr<juce::Label> m_vantrelleLocationLabel;
    std::unique_ptr<VTWhiteModalWindowsTextEditor> m_vantrelleLocationTextEditor;
    std::unique_ptr<VTRoundedButton> m_vantrelleLocationChangeButton;
    std::map<juce::Button*, juce::TextEditor*> m_changeButtonEditors;
    std::unique_ptr<juce::Label> m_userInterfaceLabel;
    std::unique_ptr<juce::Label> m_betaModeLabel;
    std::unique_ptr<VTSwitchButton> m_betaModeButton;
    std::unique_ptr<juce::Label> m_nightModeLabel;
    std::unique_ptr<VTSwitchButton> m_nightModeButton;
    std::unique_ptr<juce::Label> m_openGLModeLabel;
    std::unique_ptr<VTSwitchButton> m_openGLModeButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTPreferencesGeneralTab)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTPreferencesGeneralTab)
};
