/*
 * Builds a signed-in session against an in-process emulator, hosts demo views in real main-window
 * content and turns components into day and night pictures. renderInMainWindow() chains the view
 * part: makeDemoView() picks the view, ViewInMainWindow hosts it, and renderScreens() writes the
 * files, which screensShowThemeColourAt() can read back. Most of the state touched is process-wide
 * (singletons, the probe address, the online handler, the current theme), so the code saves what
 * it changes and puts it back. The order of set-up and tear-down therefore matters more than the
 * single calls.
 */
#include "ui/support/Screens.h"

#include "app/SignIn.h"
#include "app/VTUIModel.h"
#include "audio/AudioPlayManager.h"
#include "core/FoldersManager.h"
#include "core/UserData.h"
#include "core/UserSettings.h"
#include "database/DBConnector.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/ImageCacher.h"
#include "model/VTUser.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"
#include "support/TestEnvironment.h"
#include "ui/pages/CollectionsPage.h"
#include "ui/pages/MenusPage.h"
#include "ui/pages/TagsAndTreePage.h"
#include "ui/pages/CreatePage.h"
#include "ui/pages/DialogsPage.h"
#include "ui/pages/PreferencesPage.h"
#include "ui/mainwindow/VTLWTabbedPanelContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/pages/HeadersPage.h"
#include "ui/pages/PacksPage.h"
#include "ui/pages/SoundsPage.h"
#include "ui/pages/TagFiltersPage.h"
#include "ui/pages/TagsPage.h"
#include "ui/widgets/TaskPanel.h"

#include <iostream>

#ifndef VT_SCREENS_DIR
#define VT_SCREENS_DIR "screens"
#endif

namespace vt::test
{
namespace
{
/** True once none of the manager's start-up tasks is running. */
bool startupTasksEnded (MediaLibManager& m)
{
    {
        // The list is walked under its own lock; the inner scope releases it before the two
        // separately held tasks are looked at.
        const juce::ScopedLock sl (m.m_runningTasks.getLock());

        for (auto& task : m.m_runningTasks)
            if (task->isThreadRunning())
                return false;
    }

    // A thread that was never started counts as ended too, since only a running one holds the wait
    // up.
    return !m.m_loadTagsTask->isThreadRunning() && !m.m_checkLocalFilesTask->isThreadRunning();
}
} // namespace

// Members initialise in their declaration order, so the snapshot of the shared state and the
// previous probe address are taken before the emulator exists.
SignedInDemo::SignedInDemo (const char* catalogue)
    : m_snapshot (std::make_unique<SharedStateSnapshot>())
    , m_previousProbe (OnlineChecker::getProbeAddress())
    , m_service (std::make_unique<DevService> (catalogue))
{
    m_root = makeTempFolder ("screens-library");
    m_settings = std::make_unique<juce::PropertiesFile> (makeTempFolder ("screens-settings").getChildFile ("screens.settings"),
                                                         UserSettings::getOptions());
    m_service->installEnvironment (*m_settings);
    // The request layer gets a raw pointer while this object keeps ownership, so the destructor
    // deletes VTAPI before it drops m_settings.
    VTAPI::getInstance()->setUserSettings (m_settings.get());
    UserData::setEncryptionKey ("the screens' user data key");
    CurlShare::getInstance();
    VTHttp::m_checkOnlineHandler = [] { OnlineChecker::getInstance()->startThread(); };
    // Set before the sign-in and before the checker is started below, so that its probes go to the
    // emulator.
    OnlineChecker::setProbeAddress (m_service->baseUrl() + "probe");

    const auto outcome = SignIn::tryLogin (DevService::demoEmail, DevService::demoPassword, {}, m_root.getFullPathName());

    // m_signedIn is still false here; the destructor runs its full clean-up after this early
    // return as well.
    if (!outcome.signedIn)
        return;

    auto* checker = OnlineChecker::getInstance();
    checker->startThread();
    // Waits at most ten seconds with the message loop running. What isSignedIn() reports is
    // decided by the wait for the manager below, not by this one.
    runMessageLoopUntil ([checker] { return checker->isOnline(); }, 10000);

    auto& m = manager();
    m_signedIn = runMessageLoopUntil ([&m] { return startupTasksEnded (m); }, 20000 * sanitizerSlowdown);
    runMessageLoopFor (50);
}

// Takes the session down from its users to its foundations: the library managers first, then the
// user, caches and database, then the request layer, and the emulator near the end.
SignedInDemo::~SignedInDemo()
{
    SignIn::deleteRecord (DevService::demoEmail);
    MediaLibManager::deleteInstance();
    SoundPacksManager::deleteInstance();
    // Lets messages still queued by the deleted managers be delivered while the signed-in user and
    // the remaining singletons exist.
    runMessageLoopFor (20);
    UserInfoManager::deleteInstance();
    VTUser::setSignedInUser (nullptr);
    ImageCacher::deleteInstance();
    DBConnector::deleteInstance();
    FoldersManager::deleteInstance();
    OnlineChecker::deleteInstance();
    // Put back only once the checker that probes this address is gone.
    OnlineChecker::setProbeAddress (m_previousProbe);
    VTHttp::m_checkOnlineHandler = nullptr;
    VTAPI::deleteInstance();
    CurlShare::deleteInstance();
    UserData::setEncryptionKey ({});
    // Reset by hand because members are otherwise destroyed after the destructor's body, which
    // would be after restore().
    m_settings = nullptr;
    m_service = nullptr;
    m_snapshot->restore();
}

MediaLibManager& SignedInDemo::manager()
{
    return *MediaLibManager::getInstance();
}

juce::File screensFolder()
{
    return juce::File (VT_SCREENS_DIR);
}

juce::Array<juce::File> renderScreens (juce::Component& component, const juce::String& name, int settleMs)
{
    auto* model = UIModel::VTUIModel::getInstance();
    const auto previous = model->getAppColourTheme()->getKind();
    const auto folder = screensFolder();
    folder.createDirectory();
    juce::Array<juce::File> written;

    // Day comes first, and screensShowThemeColourAt() relies on that order in the returned array.
    for (const auto night : { false, true })
    {
        model->setAppColourTheme (night ? UIModel::VTAppColourTheme::Night : UIModel::VTAppColourTheme::DefaultDay);
        runMessageLoopFor (settleMs);
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile (name + (night ? "-night.png" : "-day.png"));
        // A FileOutputStream opens an existing file at its end, so without the deletion a new
        // picture would be appended to the old one.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        if (stream.openedOk() && png.writeImageToStream (image, stream))
        {
            stream.flush();
            written.add (file);
            std::cout << "screen: " << file.getFullPathName() << std::endl;
        }
    }

    model->setAppColourTheme (previous);
    return written;
}

// Collects the expected colour of both themes first and puts the theme back, then compares them
// with the pixels of the saved files. Index 0 is day and 1 is night in both arrays.
bool screensShowThemeColourAt (const juce::Array<juce::File>& dayAndNight, juce::Point<int> point,
                               const std::function<juce::Colour (const UIModel::VTAppColourTheme&)>& getter,
                               juce::String& why, int tolerance)
{
    if (dayAndNight.size() != 2)
    {
        why = "the screens were not both written";
        return false;
    }

    auto* model = UIModel::VTUIModel::getInstance();
    const auto previous = model->getAppColourTheme()->getKind();
    juce::Colour expected[2];
    for (const auto night : { 0, 1 })
    {
        model->setAppColourTheme (night == 1 ? UIModel::VTAppColourTheme::Night : UIModel::VTAppColourTheme::DefaultDay);
        expected[night] = getter (*model->getAppColourTheme());
    }
    model->setAppColourTheme (previous);

    if (expected[0] == expected[1])
    {
        why = "the day and the night colours are the same";
        return false;
    }

    bool same = true;
    for (const auto night : { 0, 1 })
    {
        const auto image = juce::ImageFileFormat::loadFrom (dayAndNight[night]);
        // An unreadable file or a point outside the picture becomes transparent black. Against an
        // opaque colour its alpha differs by 255, so the check fails rather than reading a stray
        // pixel.
        const auto seen = image.isValid() && image.getBounds().contains (point) ? image.getPixelAt (point.x, point.y)
                                                                                 : juce::Colours::transparentBlack;
        // The limit is inclusive: with a tolerance of 3, an expected channel of 200 accepts 197 to
        // 203.
        const auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
        const auto& e = expected[night];
        if (! (close (seen.getRed(), e.getRed()) && close (seen.getGreen(), e.getGreen()) && close (seen.getBlue(), e.getBlue())
               && close (seen.getAlpha(), e.getAlpha())))
        {
            // The loop goes on after a mismatch, so `why` can describe both screens. The text is
            // appended to what the caller passed in.
            same = false;
            why << dayAndNight[night].getFileName() << " at " << point.toString() << ": " << seen.toDisplayString (true)
                << " where " << e.toDisplayString (true) << " was expected. ";
        }
    }
    return same;
}

namespace
{
/** A tab content that holds one view over its whole area. */
struct ViewTab : VTLaunchWindowTabContentComponent
{
    // The view is only referenced, so it must outlive this tab; ViewInMainWindow owns both.
    explicit ViewTab (juce::Component& shown) : VTLaunchWindowTabContentComponent ("viewTab"), view (shown)
    {
        addAndMakeVisible (view);
    }
    void resized() override { view.setBounds (getLocalBounds()); }
    juce::Component& view;
};
} // namespace

// Names are matched exactly, including case and spaces. An unknown one gives null, which
// renderInMainWindow() answers with an empty list.
std::unique_ptr<juce::Component> makeDemoView (const juce::String& name)
{
    if (name == "Collections")
        return std::make_unique<CollectionsPage>();
    if (name == "Menus")
        return std::make_unique<MenusPage>();
    if (name == "Tags and tree")
        return std::make_unique<TagsAndTreePage>();
    if (name == "Dialogs")
        return std::make_unique<DialogsPage>();
    if (name == "Create")
        return std::make_unique<CreatePage>();
    if (name == "Sounds")
        return std::make_unique<SoundsPage>();
    if (name == "Packs")
        return std::make_unique<PacksPage>();
    if (name == "Headers")
        return std::make_unique<HeadersPage>();
    if (name == "Tag filters")
        return std::make_unique<TagFiltersPage>();
    if (name == "Tags")
        return std::make_unique<TagsPage>();
    if (name == "Preferences")
        return std::make_unique<PreferencesPage>();
    return {};
}

// Whether a task panel exists is noted before the window content is made, so the destructor can
// tell a panel that was already there from one that came later.
ViewInMainWindow::ViewInMainWindow (std::unique_ptr<juce::Component> view, juce::PropertiesFile* settings)
    : m_hadTaskPanel (TaskPanel::getInstanceWithoutCreating() != nullptr)
    , m_content (std::make_unique<VTLaunchWindowInterface> (settings))
    , m_view (std::move (view))
{
    m_content->getManager()->setOutput (&m_silent);
    m_tab = std::make_unique<ViewTab> (*m_view);
    auto& holder = m_content->getTabbedPanel().getContentHolder();
    // Clears the holder so that the tab with the view is its only child.
    holder.removeAllChildren();
    holder.addAndMakeVisible (*m_tab);
    // Adding a child does not resize the parent, so the tab is told by hand to fit itself to the
    // holder.
    m_tab->parentSizeChanged();
}

ViewInMainWindow::~ViewInMainWindow()
{
    if (m_content->isOnDesktop())
        m_content->removeFromDesktop();
    m_content->getTabbedPanel().getContentHolder().removeChildComponent (m_tab.get());
    // The view goes while the window's content it plays and opens dialogs through is whole.
    m_content->getTabbedPanel().getContentHolder().removeAllChildren();
    // The tab goes before the view it refers to, and the content last. m_silent is a member
    // declared before m_content, so the player's output outlives the window.
    m_tab.reset();
    m_view.reset();
    m_content.reset();

    // What the window made for the views goes with it.
    if (!m_hadTaskPanel)
        TaskPanel::deleteInstance();
}

void ViewInMainWindow::show (int width, int height)
{
    m_content->setBounds (30, 30, width, height);
    m_content->addToDesktop (0);
    m_content->setVisible (true);
    m_content->toFront (true);
    // Repeated after the final bounds are set, so that the tab follows the size asked for.
    m_tab->parentSizeChanged();
}

juce::Array<juce::File> renderInMainWindow (const juce::String& viewName, int width, int height,
                                            const std::function<void (juce::Component& view)>& prepare)
{
    auto view = makeDemoView (viewName);
    if (view == nullptr)
        return {};

    ViewInMainWindow window (std::move (view));
    window.show (width, height);

    // Runs once the view is laid out and on the desktop, so it can work with real sizes, and what
    // it changes shows in both pictures.
    if (prepare != nullptr)
        prepare (window.view());

    // "Tag filters" becomes "Tag-filters", giving Tag-filters-day.png and Tag-filters-night.png.
    // The window is destroyed only after the files are written.
    return renderScreens (window.content(), viewName.replaceCharacter (' ', '-'));
}
} // namespace vt::test
