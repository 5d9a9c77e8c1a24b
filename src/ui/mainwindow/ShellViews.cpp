/*
 * Supplies the concrete windows and drawing style behind the AppViews interface, and links
 * AppLookAndFeel and MediaLibHelper to the windows and dialogs through static function hooks. The
 * constructor installs the four hooks and the destructor clears them, so they lead somewhere only
 * while an instance is alive. The create methods pass ownership of what they make to the caller,
 * while the last two methods tear down shared instances.
 */
#include "ui/mainwindow/ShellViews.h"

#include "app/MediaLibHelper.h"
#include "app/VantrelleClientApplication.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/dialogs/VTImportFilesDialog.h"
#include "ui/lookandfeel/AppLookAndFeel.h"
#include "ui/mainwindow/VTLaunchWindow.h"
#include "ui/mainwindow/VTLoginWindow.h"
#include "ui/packs/PackHeaderBackgrounds.h"
#include "ui/widgets/TaskPanel.h"

ShellViews::ShellViews()
{
    // The main window is looked up at each call instead of being captured here, so a window made
    // or replaced later is still found.
    AppLookAndFeel::findAlertParent = []() -> juce::Component*
    {
        auto* app = VantrelleClientApplication::getApp();
        return app != nullptr ? app->getMainWindow() : nullptr;
    };

    AppLookAndFeel::showAlertParent = []
    {
        // With no application, or while the main window is null or not a VTLaunchWindow, the hook
        // does nothing.
        if (auto* app = VantrelleClientApplication::getApp())
            if (auto* window = dynamic_cast<VTLaunchWindow*> (app->getMainWindow()))
                window->setVisibleWithDock (true);
    };

    MediaLibHelper::makeImportFilesDialog = [] (VTMediaLibFile* folder, std::shared_ptr<PostImportTask> task) -> IVTDialog*
    {
        // Nothing here keeps the pointer from new, so the dialog's lifetime is settled outside
        // this hook.
        auto* dialog = new VTImportFilesDialog();
        dialog->getContent().setInfo (folder, std::move (task));
        return dialog;
    };

    MediaLibHelper::makeCreateSoundPackDialog = [] (PackType type, std::shared_ptr<VTSoundPack> pack,
                                                    std::shared_ptr<PostImportTask> task) -> IVTDialog*
    {
        auto* dialog = new VTCreateSoundPackDialog (type, std::move (pack));
        dialog->getContent().setInfo (task);
        return dialog;
    };
}

ShellViews::~ShellViews()
{
    // The hooks are shared by all instances, so this clears them whichever instance set them last.
    AppLookAndFeel::findAlertParent = nullptr;
    AppLookAndFeel::showAlertParent = nullptr;
    MediaLibHelper::makeImportFilesDialog = nullptr;
    MediaLibHelper::makeCreateSoundPackDialog = nullptr;
}

std::unique_ptr<juce::LookAndFeel> ShellViews::createLookAndFeel()
{
    return std::make_unique<AppLookAndFeel>();
}

std::unique_ptr<juce::Component> ShellViews::createLoginWindow (VTLoginProtocol& protocol)
{
    auto window = std::make_unique<VTLoginWindow>();
    window->setLoginProtocol (&protocol);

    return window;
}

std::unique_ptr<juce::Component> ShellViews::createMainWindow (juce::PropertiesFile* settings)
{
    return std::make_unique<VTLaunchWindow> (settings);
}

void ShellViews::deleteTaskPanel()
{
    TaskPanel::deleteInstance();
}

void ShellViews::endViewWork()
{
    // The pack headers' worker: a strip being made stops between two rows.
    PackHeaderBackgrounds::deleteInstance();
}
