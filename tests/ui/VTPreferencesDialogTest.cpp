// The preferences dialog in a real holder window: the demo user signed in against the emulator, the user's
// database, a fake audio device type, the folder chooser and the library move injected. Each tab loads on
// showing and stores only on "OK".
#include "ui/dialogs/VTPreferencesDialog.h"
#include "app/MediaLibHelper.h"
#include "app/VTColourThemes.h"
#include "audio/PrelistenManager.h"
#include "core/FoldersManager.h"
#include "core/VTLogger.h"
#include "database/DBUserSetting.h"
#include "gallery/TextInk.h"
#include "library/MediaLibManager.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"
#include "support/FeatureFlagFakes.h"
#include "support/SharedState.h"
#include "support/TestEnvironment.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"
#include "ui/widgets/VTModalWindowsTextButton.h"

#include <cmath>
#include <sys/stat.h>

using namespace vt::test;

namespace
{
/** A device that plays nowhere, with fixed rates and buffer sizes; a rate of 0 asked opens at its first rate. */
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, juce::Array<double> rates, juce::Array<int> sizes, bool reportsNoRate)
        : juce::AudioIODevice (name, "Fake"), m_rates (rates), m_sizes (sizes), m_reportsNoRate (reportsNoRate)
    {
    }
    // Closing here lets a callback that is still attached hear that the device has stopped before
    // the device is gone.
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return m_rates; }
    juce::Array<int> getAvailableBufferSizes() override { return m_sizes; }
    // 512 for "Studio Out", which has it, and the first size, 128, for "Desk Out", which does not.
    int getDefaultBufferSize() override { return m_sizes.contains (512) ? 512 : m_sizes.getFirst(); }

    // Opening cannot fail: the empty text returned means success to JUCE. A rate or size the
    // device lacks is replaced rather than refused, so "Desk Out" asked for 44100 Hz and 512
    // samples opens at 48000 Hz and 128.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
    {
        m_rate = m_rates.contains (rate) ? rate : m_rates.getFirst();
        m_size = m_sizes.contains (size) ? size : getDefaultBufferSize();
        m_outputs = outputs;
        m_open = true;
        return {};
    }
    void close() override
    {
        // Stopped first, so the callback hears of the end while the device still counts as open.
        stop();
        m_open = false;
    }
    bool isOpen() override { return m_open; }
    // The callback is told before it is stored, so it can prepare itself from the device's rate
    // and size. Nothing here ever asks it for audio; a stored callback is all that isPlaying()
    // looks at.
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        m_callback = callback;
    }
    void stop() override
    {
        // The member is cleared before the call, so a second stop, such as the one from close() in
        // the destructor, finds null and does not tell the callback twice.
        if (auto* callback = std::exchange (m_callback, nullptr))
            callback->audioDeviceStopped();
    }
    bool isPlaying() override { return m_callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return m_size; }
    double getCurrentSampleRate() override { return m_reportsNoRate ? 0.0 : m_rate; }
    int getCurrentBitDepth() override { return 16; }
    juce::BigInteger getActiveOutputChannels() const override { return m_outputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** The rate it runs at, even when it reports none. */
    double m_rate = 0.0;

private:
    juce::Array<double> m_rates;
    juce::Array<int> m_sizes;
    bool m_reportsNoRate;
    int m_size = 0;
    juce::BigInteger m_outputs;
    bool m_open = false;
    juce::AudioIODeviceCallback* m_callback = nullptr;
};

/** Two output devices: "Studio Out" (44100/48000 Hz, 256/512) and "Desk Out" (48000/96000 Hz, 128/1024). */
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType() : juce::AudioIODeviceType ("Fake") { }
    // The names are fixed, so there is nothing to look for.
    void scanForDevices() override { }
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        // No inputs at all, which leaves the type with output devices only.
        return wantInputNames ? juce::StringArray() : juce::StringArray { "Studio Out", "Desk Out" };
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // An unknown name gives -1 as a null device does. Asked for an input, the list is empty
        // and the answer is -1 for any device.
        return device == nullptr ? -1 : getDeviceNames (asInput).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // The caller owns the new device. An empty name stands for the default, "Studio Out", in
    // agreement with the default index 0; a name outside the list gives null.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (outputName == "Studio Out" || outputName.isEmpty())
            return new FakeDevice ("Studio Out", { 44100.0, 48000.0 }, { 256, 512 }, false);
        if (outputName == "Desk Out")
            return new FakeDevice ("Desk Out", { 48000.0, 96000.0 }, { 128, 1024 }, false);
        return nullptr;
    }
};

/** The preview engine on the fake device type for the test's life. */
struct FakeAudio
{
    FakeAudio()
    {
        // The present engine goes before the fake one takes its place in the holder. The fixture
        // has to be made before the dialog is opened, so that the audio tab finds the fake
        // devices.
        PrelistenManager::deleteInstance();
        PrelistenManager::DeviceTypes types;
        types.push_back (std::make_unique<FakeDeviceType>());
        // Put into the holder directly, so that whoever asks the singleton from now on gets the
        // engine with the fake type; deleteInstance() in the destructor ends it.
        PrelistenManager::singletonHolder.instance = new PrelistenManager (std::move (types));
    }
    ~FakeAudio() { PrelistenManager::deleteInstance(); }

    juce::AudioDeviceManager& manager() { return PrelistenManager::singletonHolder.get()->getAudioDeviceManager(); }
    juce::AudioIODevice* device() { return manager().getCurrentAudioDevice(); }

    // Starts from the present setup, so the device and its channels stay as they are and only rate
    // and size change. The final true marks it as a setup the user has chosen.
    void setRateAndSize (double rate, int size)
    {
        auto setup = manager().getAudioDeviceSetup();
        setup.sampleRate = rate;
        setup.bufferSize = size;
        manager().setAudioDeviceSetup (setup, true);
    }
};

/** The hooks of the tabs pointed at the test: chosen folders, moves, messages, the integrity check. */
struct Hooks
{
    // The hooks hold this object's address, so it has to outlive every use of the dialog in the
    // test; its destructor puts the former hooks back.
    Hooks()
    {
        VTPreferencesGeneralTab::folderChooser() = [this] (const juce::File& start, std::function<void (const juce::File&)> done)
        {
            chooserStarts.add (start);
            // The answer comes within the call, unlike a real chooser's, so a test can read the
            // field right after its click. An empty file is the answer of a cancelled chooser.
            done (nextChoice);
        };
        // Only noted: no folder is moved on the disk, and the library stays where it is for the
        // next case.
        VTPreferencesGeneralTab::rootMover() = [this] (const juce::File& folder) { moves.add (folder); };
        VTPreferencesGeneralTab::messageSink() = [this] (const juce::String& m) { messages.add (m); };
        // Both tabs tell into the same list, so a count of messages covers the two together.
        VTPreferencesNetworkTab::messageSink() = [this] (const juce::String& m) { messages.add (m); };
        VTPreferencesNetworkTab::integrityStarter() = [this] { ++integrityChecks; };
    }
    ~Hooks()
    {
        VTPreferencesGeneralTab::folderChooser() = savedChooser;
        VTPreferencesGeneralTab::rootMover() = savedMover;
        VTPreferencesGeneralTab::messageSink() = savedGeneralSink;
        VTPreferencesNetworkTab::messageSink() = savedNetworkSink;
        VTPreferencesNetworkTab::integrityStarter() = savedStarter;
    }

    // These initialisers run before the constructor's body, so they still catch the hooks as they
    // were before the test's own are set.
    VTPreferencesGeneralTab::FolderChooser savedChooser = VTPreferencesGeneralTab::folderChooser();
    VTPreferencesGeneralTab::RootMover savedMover = VTPreferencesGeneralTab::rootMover();
    VTPreferencesGeneralTab::MessageSink savedGeneralSink = VTPreferencesGeneralTab::messageSink();
    VTPreferencesNetworkTab::MessageSink savedNetworkSink = VTPreferencesNetworkTab::messageSink();
    std::function<void()> savedStarter = VTPreferencesNetworkTab::integrityStarter();

    juce::File nextChoice;
    juce::Array<juce::File> chooserStarts;
    juce::Array<juce::File> moves;
    juce::StringArray messages;
    int integrityChecks = 0;
};

/** The process's feature manager started on a fake flag source, both flags of the dialog enabled. */
struct Flags
{
    Flags()
    {
        set ("enabled", "enabled");
        auto* config = new juce::DynamicObject();
        config->setProperty ("mobileKey", "key-test");
        config->setProperty ("flagsPollIntervalMs", 20);
        // The var holds the source as a reference-counted object, so handing it over does not give
        // up the fixture's own hold on it.
        config->setProperty ("flagSource", juce::var (source.get()));
        manager->init (juce::var (config), nullptr);
        EXPECT_TRUE (
            waitUntil ([&] { return manager->getFeatureState (Feature::soundLibrarySettings) == FeatureState::enabled; }));
    }

    /** The flag texts of the sound library settings and the environment switcher; waits until both read so. */
    bool set (const juce::String& soundLibrary, const juce::String& switcher)
    {
        source->setFlags ("{\"harbex-sound_library_settings\":\"" + soundLibrary + "\",\"harbex-backend_switcher\":\"" + switcher
                          + "\"}");
        // Waits on the manager's answers rather than on the source, because the new texts count
        // only once a poll has taken them in. The result is false when they do not arrive in time.
        return waitUntil (
            [&]
            {
                return manager->getFeatureState (Feature::soundLibrarySettings) == stateForText (soundLibrary)
                    && manager->getFeatureState (Feature::backendSwitcher) == stateForText (switcher);
            });
    }

    // The same shared instance that other holders get, which is how a state set here reaches the
    // dialog.
    juce::SharedResourcePointer<FeatureManager> manager;
    FakeFlagSource::Ptr source { new FakeFlagSource() };
};

struct VTPreferencesDialogTest : DrawingTest
{
    void SetUp() override { flags = std::make_unique<Flags>(); }

    void TearDown() override
    {
        // The day theme is put back first, as tests here may leave the night one. The flags are
        // held by pointer so that they go at this point, before the shared state is restored, and
        // not later with the fixture's members.
        setTheme (0);
        flags.reset();
        snapshot.restore();
        DrawingTest::TearDown();
    }

    /** Opens the dialog in the window as the side panel's button does; waits for the slide-in. */
    VTPreferencesDialog& open (DialogWindow& window)
    {
        // The returned reference is good only until that dialog closes; a test that opens another
        // one has to take the new reference.
        MediaLibHelper::showDialog (new VTPreferencesDialog(), &window.host);
        EXPECT_EQ (window.host.getNumDialogs(), 1);
        DialogWindow::waitForAnimations();
        // Index 0 is the new dialog because the tests close each dialog before they open the next;
        // the count of 1 above checks this.
        return *dynamic_cast<VTPreferencesDialog*> (window.host.getDialog (0));
    }

    /** Clicks the component's centre through the window. */
    static void click (DialogWindow& window, juce::Component& c)
    {
        // The click goes to a point of the window, not to the component itself, so whatever lies
        // on top there receives it. The component therefore has to be in view and uncovered.
        window.click (window.top.getLocalPoint (&c, c.getLocalBounds().getCentre()));
        runMessageLoopFor (30); // a dropdown's toggle is clicked by a posted message
    }

    static void pressOk (DialogWindow& window, VTPreferencesDialog& dialog) { click (window, dialog.getContent().getOkButton()); }

    static void selectTab (DialogWindow& window, VTPreferencesDialog& dialog, const juce::String& name)
    {
        click (window, *dialog.getContent().getTabsHeader().getTab (name));
    }

    // Asked for at each call instead of being kept, as the database belongs to the user signed in
    // at the time.
    std::shared_ptr<DBWrapper> db() { return MediaLibManager::getInstance()->getDB(); }

    // Made with the fixture, so it is taken before SetUp() starts the flags.
    SharedStateSnapshot snapshot;
    std::unique_ptr<Flags> flags;
};
} // namespace

TEST_F (VTPreferencesDialogTest, ItOpensOnGeneralWithItsBandsAndShowsEachTabFromItsTop)
{
    FakeAudio audio;
    DialogWindow window;
    auto& dialog = open (window);
    auto& content = dialog.getContent();

    EXPECT_EQ (dialog.getBounds().getWidth(), 474);
    // One pixel of border all around: 474 - 2 = 472 wide, which puts the centre used below at x
    // 236.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (1, 1, 472, 598));
    // The title is centred in its place, as tall as its font and border need (more than a 28-pixel label), so that
    // its tall letters show whole.
    auto& header = content.getHeaderLabel();
    const auto headerHeight = (int)std::ceil (header.getFont().getHeight()) + header.getBorderSize().getTopAndBottom();
    EXPECT_GT (headerHeight, 28);
    EXPECT_EQ (header.getBounds(), juce::Rectangle<int> (330, headerHeight).withCentre ({ 236, 45 }));
    EXPECT_EQ (header.getText(), "Preferences");
    // Only the title is judged here; the texts of the network tab get their own look further down.
    for (const auto& fault : gallery::findTextCollisions (content))
        if (fault.text == "Preferences")
            ADD_FAILURE() << fault.component << ": " << fault.why;
    // The bands follow one another without gaps: the tabs from 80 to 116, the viewport from 116 to
    // 513, and the 85 pixels left to 598 hold the OK button. Its centre is at 513 + 42 = 555, the
    // half of 85 being cut to a whole number.
    EXPECT_EQ (content.getTabsHeader().getBounds(), juce::Rectangle<int> (0, 80, 472, 36));
    EXPECT_EQ (content.getViewport().getBounds(), juce::Rectangle<int> (0, 116, 472, 397));
    EXPECT_EQ (content.getOkButton().getBounds(), juce::Rectangle<int> (126, 42).withCentre ({ 236, 513 + 85 / 2 }));
    EXPECT_EQ (content.getViewport().getViewedComponent(), &content.getGeneralTab());
    EXPECT_TRUE (content.getTabsHeader().getTab ("General")->getToggleState());

    struct Case
    {
        const char* name;
        juce::Component* tab;
    };
    // "General" comes last because it is in view at the start; this way every row is a real change
    // of tab.
    const Case cases[] = { { "Sound library", &content.getSoundLibraryTab() },
                           { "Audio settings", &content.getAudioSettingsTab() },
                           { "Network settings", &content.getNetworkTab() },
                           { "General", &content.getGeneralTab() } };
    for (const auto& c : cases)
    {
        // Scrolled down first, as far as the tab in view allows, so that the position 0 found
        // after the click comes from the switch.
        content.getViewport().setViewPosition (0, 60);
        auto& button = *content.getTabsHeader().getTab (c.name);
        EXPECT_TRUE (content.getTabsHeader().getLocalBounds().contains (button.getBounds()))
            << c.name << " lies inside the header";
        selectTab (window, dialog, c.name);
        EXPECT_EQ (content.getViewport().getViewedComponent(), c.tab) << c.name;
        EXPECT_EQ (content.getViewport().getViewPositionY(), 0) << c.name;
    }
    // The tabs' fixed places.
    const auto childBounds = [] (juce::Component& tab, const juce::String& name)
    {
        // Looks among the tab's direct children only. A name not found gives an empty rectangle,
        // which cannot equal the places in the table below.
        for (auto* child : tab.getChildren())
            if (child->getName() == name)
                return child->getBounds();
        return juce::Rectangle<int>();
    };
    auto& general = content.getGeneralTab();
    auto& library = content.getSoundLibraryTab();
    auto& audioTab = content.getAudioSettingsTab();
    auto& network = content.getNetworkTab();
    struct Place
    {
        juce::Rectangle<int> actual, expected;
    };
    // All four tabs are measured although one alone is in the viewport; the others keep their
    // layout while out of view. The import switches stand 36 pixels apart: 192 for the first and
    // 264 for the third.
    const Place places[] = {
        { childBounds (general, "m_installationLabel"), { 31, 37, 412, 28 } },
        { childBounds (general, "m_vantrelleLocationLabel"), { 33, 79, 441, 16 } },
        { general.getLocationEditor().getBounds(), { 33, 104, 315, 38 } },
        { general.getChangeButton().getBounds(), { 360, 108, 78, 30 } },
        { childBounds (general, "m_userInterfaceLabel"), { 31, 172, 412, 28 } },
        { childBounds (library, "m_filesImportLabel"), { 31, 38, 331, 28 } },
        { childBounds (library, "m_foldersImportLabel"), { 31, 150, 331, 28 } },
        { library.getFolderImportButton (0).getBounds(), { 25, 192, 40, 18 } },
        { library.getFolderImportButton (2).getBounds(), { 25, 264, 40, 18 } },
        { audioTab.getOutputDeviceList().getBounds(), { 33, 53, 410, 38 } },
        { audioTab.getSampleRateList().getBounds(), { 33, 129, 410, 38 } },
        { audioTab.getBufferSizeList().getBounds(), { 33, 216, 410, 38 } },
        { childBounds (network, "m_environmentLabel"), { 33, 37, 408, 16 } },
        { network.getEnvironmentList().getBounds(), { 33, 62, 408, 38 } },
        { childBounds (network, "m_logLevelLabel"), { 33, 110, 408, 16 } },
        { network.getLogLevelList().getBounds(), { 33, 135, 408, 38 } },
        // The integrity button is wider than its 164 where our face needs it to hold its text clear of its ends.
        { network.getCheckIntegrityButton().getBounds(),
          { 33, 188,
            juce::jmax (164,
                        dynamic_cast<VTModalWindowsTextButton&> (network.getCheckIntegrityButton()).getWidthHoldingText (40)),
            40 } },
    };
    for (const auto& p : places)
        EXPECT_EQ (p.actual, p.expected);
    // "Check sounds integrity" ran over its pill's rounded ends.
    for (const auto& fault : gallery::findTextCollisions (network))
        ADD_FAILURE() << fault.component << " \"" << fault.text << "\": " << fault.why;
    // The two switches stand 28 pixels apart and in one column.
    EXPECT_EQ (general.getOpenGLModeButton().getY(), 213);
    EXPECT_EQ (general.getNightModeButton().getY(), 241);
    EXPECT_EQ (general.getOpenGLModeButton().getX(), general.getNightModeButton().getX());
    EXPECT_GE (general.getNightModeButton().getX(), childBounds (general, "m_nightModeLabel").getRight())
        << "the switch lies right of its label";
    EXPECT_GE (library.getFilesUploadsButton().getX(), 102);

    // A name without a tab changes nothing: "General" was in view and stays so.
    content.tabSelected ("Elsewhere");
    EXPECT_EQ (content.getViewport().getViewedComponent(), &content.getGeneralTab());
    dialog.closeButtonPressed();
}

TEST_F (VTPreferencesDialogTest, OnlyOkStoresAndTheDialogAlwaysCloses)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FakeAudio audio;
    Hooks hooks;
    DialogWindow window;

    struct Case
    {
        const char* how;
        bool stores;
    };
    // "OK" has to be last: the two rows before it expect the setting still absent from the
    // database, which holds only while nothing has been stored.
    for (const auto& c : { Case { "close button", false }, Case { "mask", false }, Case { "OK", true } })
    {
        setTheme (0);
        auto& dialog = open (window);
        auto& content = dialog.getContent();
        // Checked in each row: the two dialogs closed without OK must not have left their changes
        // to the next one.
        EXPECT_TRUE (content.getSoundLibraryTab().getFilesUploadsButton().getToggleState()) << c.how;
        EXPECT_FALSE (content.getGeneralTab().getNightModeButton().getToggleState()) << c.how;
        // Set without notification, so no listener of the switch runs and a stored value can come
        // only from OK.
        content.getSoundLibraryTab().getFilesUploadsButton().setToggleState (false, juce::dontSendNotification);
        content.getGeneralTab().getNightModeButton().setToggleState (true, juce::dontSendNotification);

        // The point (5, 5) is at the window's corner, where the mask lies bare beside the dialog.
        if (juce::String (c.how) == "OK")
            pressOk (window, dialog);
        else if (juce::String (c.how) == "mask")
            window.click ({ 5, 5 });
        else
            dialog.closeButtonPressed();
        runMessageLoopFor (50);

        EXPECT_EQ (window.host.getNumDialogs(), 0) << c.how;
        EXPECT_FALSE (window.host.isMaskVisible()) << c.how;
        // The fallback "absent" tells a setting that was never written from one stored as "0".
        const auto stored = db()->getSetting (DBUserSetting::UPLOAD_MEDIA, "absent").toString();
        EXPECT_EQ (stored, c.stores ? "0" : "absent") << c.how;
        // The theme follows the same rule as the database: the night switch takes effect with OK,
        // not when it is turned.
        EXPECT_EQ (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getKind(),
                   c.stores ? UIModel::VTAppColourTheme::Night : UIModel::VTAppColourTheme::DefaultDay)
            << c.how;
    }

    // The next opening shows what was stored.
    auto& dialog = open (window);
    // Uploads are on while nothing is stored, so an off switch shows that the dialog read the "0".
    EXPECT_FALSE (dialog.getContent().getSoundLibraryTab().getFilesUploadsButton().getToggleState());
    EXPECT_TRUE (dialog.getContent().getGeneralTab().getNightModeButton().getToggleState());
    dialog.closeButtonPressed();
}

TEST_F (VTPreferencesDialogTest, FeatureFlagsHideOrBlockTabButtonsAndBringGeneralBack)
{
    FakeAudio audio;
    auto* api = VTAPI::getInstance();
    // Noted to be put back at the end, because the environment belongs to the process and not to
    // the dialog.
    const auto previous = api->getCurrentEnvironmentFile();
    const auto folder = makeTempFolder ("envs");
    const auto defaultFile = folder.getChildFile ("DefaultEnvironment");
    const auto stagingFile = folder.getChildFile ("StagingEnvironment");
    defaultFile.replaceWithText ("{}");
    stagingFile.replaceWithText ("{}");
    api->setEnvironment (defaultFile);

    DialogWindow window;
    auto& dialog = open (window);
    auto& header = dialog.getContent().getTabsHeader();

    struct Case
    {
        const char* soundLibrary;
        const char* switcher;
        juce::File environment;
        bool flagsChange;
        bool libraryVisible, libraryEnabled, networkVisible, networkEnabled;
    };
    // A disabled tab button is hidden but stays enabled, and a blocked one is shown greyed out.
    // The switcher's flag counts only in the default environment: in the staging one the network
    // tab stays usable with the flag disabled or blocked.
    const Case cases[] = {
        { "enabled", "enabled", defaultFile, false, true, true, true, true },
        { "disabled", "disabled", defaultFile, true, false, true, false, true },
        { "blocked", "blocked", defaultFile, true, true, false, true, false },
        { "enabled", "disabled", stagingFile, true, true, true, true, true },
        { "enabled", "blocked", stagingFile, true, true, true, true, true },
    };
    // The first row's flags are those SetUp() has set already, so no change is announced for it;
    // its last column but four, flagsChange, is false for that reason.
    for (const auto& c : cases)
    {
        api->setEnvironment (c.environment);
        // Each row leaves "General" first, since otherwise its return at the end would prove
        // nothing.
        selectTab (window, dialog, "Audio settings");
        ASSERT_EQ (dialog.getContent().getViewport().getViewedComponent(), &dialog.getContent().getAudioSettingsTab());
        // This returns when the manager knows the states; the dialog hears of them a little later,
        // hence the loop after it.
        ASSERT_TRUE (flags->set (c.soundLibrary, c.switcher));
        // The change reaches the dialog through its flaggable base, on the message thread.
        runMessageLoopFor (100);
        auto* library = header.getTab ("Sound library");
        auto* network = header.getTab ("Network settings");
        EXPECT_EQ (library->isVisible(), c.libraryVisible) << c.soundLibrary;
        EXPECT_EQ (library->isEnabled(), c.libraryEnabled) << c.soundLibrary;
        EXPECT_EQ (network->isVisible(), c.networkVisible) << c.switcher << " " << c.environment.getFileName();
        EXPECT_EQ (network->isEnabled(), c.networkEnabled) << c.switcher << " " << c.environment.getFileName();
        if (!c.flagsChange)
            dialog.getContent().updateFeaturesState(); // the environment alone tells the dialog nothing
        EXPECT_EQ (dialog.getContent().getViewport().getViewedComponent(), &dialog.getContent().getGeneralTab());
        // The tab button has to follow the view: bringing the page back alone would leave the
        // header marking "Audio settings".
        EXPECT_TRUE (header.getTab ("General")->getToggleState());
    }
    dialog.closeButtonPressed();
    // The former environment is set again before the temporary folder goes, so the client does not
    // stay on a deleted file.
    api->setEnvironment (previous);
    folder.deleteRecursively();
}

TEST_F (VTPreferencesDialogTest, OneDropdownListOpenAtATimeAndTheViewportLocksMeanwhile)
{
    FakeAudio audio;
    DialogWindow window;
    auto& dialog = open (window);
    auto& content = dialog.getContent();
    selectTab (window, dialog, "Audio settings");
    auto& tab = content.getAudioSettingsTab();
    auto& viewport = content.getViewport();

    // The lower list first: an open list lies over the dropdowns below its own.
    click (window, tab.getSampleRateList().getToggle());
    EXPECT_TRUE (tab.getSampleRateList().isListBoxOpen());
    EXPECT_EQ (viewport.getOpenListCount(), 1);
    // The hidden scroll bar is the sign of the lock: the page must not move away under an open
    // list.
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());

    click (window, tab.getOutputDeviceList().getToggle());
    EXPECT_FALSE (tab.getSampleRateList().isListBoxOpen());
    EXPECT_TRUE (tab.getOutputDeviceList().isListBoxOpen());
    // Still 1 and not 2: opening the second list closes the first, and the count has to go down
    // for the one as it goes up for the other.
    EXPECT_EQ (viewport.getOpenListCount(), 1);

    // A click on an empty spot of the dialog (right of the header's title) closes every list.
    window.click (window.top.getLocalPoint (&content, juce::Point<int> (20, 20)));
    runMessageLoopFor (30);
    EXPECT_FALSE (tab.getOutputDeviceList().isListBoxOpen());
    // Back at 0; a count left above it would keep the viewport locked with no list open.
    EXPECT_EQ (viewport.getOpenListCount(), 0);
    dialog.closeButtonPressed();
}

TEST_F (VTPreferencesDialogTest, TheGeneralTab)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FakeAudio audio;
    Hooks hooks;
    DialogWindow window;
    const auto root = FoldersManager::getFolder (FoldersManager::FolderType::ROOT, false);
    const auto elsewhere = makeTempFolder ("elsewhere");
    const auto aFile = elsewhere.getChildFile ("plain.txt");
    aFile.replaceWithText ("x");
    const auto readOnly = elsewhere.getChildFile ("locked");
    readOnly.createDirectory();
    readOnly.setReadOnly (true);
    const auto name = root.getFileName();
    // The same name in other letters: a name all in small letters becomes capitals, any other
    // becomes small letters. Where the file system tells the two apart this is a separate folder,
    // and the move to it is a real one.
    const auto otherCase
        = root.getParentDirectory().getChildFile (name == name.toLowerCase() ? name.toUpperCase() : name.toLowerCase());
    otherCase.createDirectory();
    // The superuser may write to a read-only folder too. The row for it then expects a move
    // instead of a message, so the test holds under either account.
    const bool canLock = !readOnly.hasWriteAccess(); // not as the superuser

    struct Case
    {
        const char* what;
        juce::File choice; // none: the chooser is cancelled
        bool moves;
        bool tells;
    };
    // A choice ends in one of three ways: a move, a message, or neither. The last is for a
    // cancelled chooser and for the folder the library is in already, where there is nothing to do
    // and nothing to complain about.
    const Case cases[] = {
        { "cancelled", {}, false, false },
        { "another folder", elsewhere, true, false },
        { "the same folder", root, false, false },
        { "a file", aFile, false, true },
        { "a folder that cannot be written", readOnly, !canLock, canLock },
        { "a folder inside the library", root.getChildFile ("User"), false, true },
        { "a folder that holds the library's parent", root.getParentDirectory().getParentDirectory(), true, false },
        { "a folder gone by OK", elsewhere.getChildFile ("gone"), false, true },
        { "the library's name in other letters (another folder here)", otherCase, true, false },
    };
    for (const auto& c : cases)
    {
        auto& dialog = open (window);
        auto& tab = dialog.getContent().getGeneralTab();
        // The library's folder stands here again in each row, since the mover merely notes its
        // calls and the choice of the row before went with its dialog.
        EXPECT_EQ (tab.getLocationEditor().getText(), root.getFullPathName()) << c.what;
        EXPECT_TRUE (tab.getLocationEditor().isReadOnly());
        hooks.nextChoice = c.choice; // "gone": the chooser named it, it is not there by OK
        hooks.moves.clear();
        hooks.messages.clear();
        click (window, tab.getChangeButton());
        // The chooser opens at the library's present folder.
        EXPECT_EQ (hooks.chooserStarts.getLast(), root) << c.what;
        // The field takes any choice, even one that cannot work; it is judged when OK is pressed,
        // by which time a folder may have gone.
        EXPECT_EQ (tab.getLocationEditor().getText(),
                   c.choice == juce::File() ? root.getFullPathName() : c.choice.getFullPathName())
            << c.what;
        pressOk (window, dialog);
        runMessageLoopFor (50);
        EXPECT_EQ (hooks.moves.size(), c.moves ? 1 : 0) << c.what;
        if (c.moves)
        {
            // The mover gets the folder as it was chosen; the name of the library is not added to
            // it here.
            EXPECT_EQ (hooks.moves[0], c.choice) << c.what;
        }
        EXPECT_EQ (hooks.messages.size(), c.tells ? 1 : 0) << c.what << ": " << hooks.messages.joinIntoString ("|");
    }

    // Closing without OK moves nothing; a move made elsewhere shows in the field.
    auto& dialog = open (window);
    auto& tab = dialog.getContent().getGeneralTab();
    hooks.nextChoice = elsewhere;
    hooks.moves.clear();
    click (window, tab.getChangeButton());
    // Called as the folder manager's notice would be. It replaces the choice still waiting in the
    // field by the real place of the library.
    tab.folderChanged (FoldersManager::FolderType::ROOT);
    EXPECT_EQ (tab.getLocationEditor().getText(), root.getFullPathName());
    dialog.closeButtonPressed();
    runMessageLoopFor (50);
    EXPECT_TRUE (hooks.moves.isEmpty());

    readOnly.setReadOnly (false);
    elsewhere.deleteRecursively();
    otherCase.deleteRecursively();
}

// A library named like the library folder may go to any folder above it but its own parent, where it is already;
// never into a folder inside it, nor into a folder of its name that holds it.
TEST (VTPreferencesGeneralTabMoves, AFolderAboveTheLibraryIsAPlaceForItAndItsOwnParentMovesNothing)
{
    // No dialog, user or audio is needed: the check is a static function of the chosen folder and
    // the library's own.
    const auto home = makeTempFolder ("places");
    const auto root = home.getChildFile ("Music/Velkora");
    for (const auto& folder :
         { root.getChildFile ("User"), home.getChildFile ("Velkora Other"), home.getChildFile ("Deep/Velkora") })
        ASSERT_TRUE (folder.createDirectory());
    // A folder with the library's own name inside the library: the shared name must not make it
    // pass for the library itself.
    ASSERT_TRUE (root.getChildFile ("Velkora").createDirectory());

    struct Case
    {
        const char* what;
        juce::File chosen;
        const char* says; // empty: moved
    };
    // Moving puts the library's folder into the chosen one, so its own parent would lead to the
    // place it has already, and this is told. For the library itself the reason is empty, yet OK
    // does not move it either, as the row for the same folder in the dialog's test shows.
    const Case cases[] = {
        { "a folder that holds the library's parent", home, "" },
        { "another folder", home.getChildFile ("Velkora Other"), "" },
        { "the library's own parent", root.getParentDirectory(), "Nothing was moved" },
        { "the library itself", root, "" },
        { "a folder inside the library", root.getChildFile ("User"), "inside" },
        { "a folder of the library's name inside it", root.getChildFile ("Velkora"), "inside" },
        { "a folder of the library's name elsewhere", home.getChildFile ("Deep/Velkora"), "" },
        { "a folder that is gone", home.getChildFile ("Gone"), "no longer exists" },
    };
    for (const auto& c : cases)
    {
        const auto why = VTPreferencesGeneralTab::whyNotMovedTo (c.chosen, root);
        // An empty expectation needs a comparison of its own: every text contains the empty one,
        // so contains() would let any refusal through.
        if (juce::String (c.says).isEmpty())
        {
            EXPECT_EQ (why, juce::String()) << c.what;
        }
        else
        {
            EXPECT_TRUE (why.contains (c.says)) << c.what << ": " << why;
        }
    }
}

TEST_F (VTPreferencesDialogTest, TheGeneralTabsSwitches)
{
    FakeAudio audio;
    DialogWindow window;
    auto* model = UIModel::VTUIModel::getInstance();
    juce::SharedResourcePointer<FeatureManager> features;

    struct Case
    {
        bool available, mode, beta;
    };
    // In the first row the switch is turned on although OpenGL is not available: the refresh has
    // to turn it off again, and OK must not switch the mode on.
    for (const auto& c : { Case { false, true, false }, Case { true, true, true }, Case { true, false, false } })
    {
        // Set before the dialog is opened, so that its tabs read these values while they are made.
        model->setOpenGLAvailable (c.available);
        features->setBetaMode (c.beta);
        auto& dialog = open (window);
        auto& tab = dialog.getContent().getGeneralTab();
        tab.getOpenGLModeButton().setToggleState (c.mode, juce::dontSendNotification);
        // Reads the model again, so the state set just above gives way to the model's: on only
        // when OpenGL is both available and in use.
        tab.refreshContents();
        EXPECT_EQ (tab.getOpenGLModeButton().isEnabled(), c.available);
        EXPECT_EQ (tab.getOpenGLModeButton().getToggleState(), c.available && model->isOpenGLMode());
        EXPECT_FALSE (tab.getBetaModeButton().isShowing()) << "no beta row";
        // The beta button exists without a parent, so no user can reach it. It still follows the
        // flag, and OK has to leave the flag as it was.
        EXPECT_EQ (tab.getBetaModeButton().getParentComponent(), nullptr);
        EXPECT_EQ (tab.getBetaModeButton().getToggleState(), c.beta);
        pressOk (window, dialog);
        runMessageLoopFor (30);
        EXPECT_EQ (features->isBetaMode(), c.beta) << "the flag stays";
        if (!c.available)
        {
            EXPECT_FALSE (model->isOpenGLMode()) << "OK turns OpenGL off without OpenGL";
        }
    }
    // Model and feature manager outlive the dialog, so both go back to off for whatever runs next.
    model->setOpenGLAvailable (false);
    features->setBetaMode (false);
}

TEST_F (VTPreferencesDialogTest, TheNetworkTab)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FakeAudio audio;
    Hooks hooks;
    DialogWindow window;
    auto* api = VTAPI::getInstance();
    const auto installed = api->getCurrentEnvironmentFile();
    const auto folder = api->getEnvironmentsFolder();
    const auto staging = folder.getChildFile ("StagingEnvironment");
    // A copy of the installed environment under another name: a valid choice that leads to the
    // same service.
    staging.replaceWithText (installed.loadFileAsString());
    const auto broken = folder.getChildFile ("BrokenEnvironment");
    broken.replaceWithText ("not json {");
    // Well-formed JSON this time, and still refused: a file that can be read is not yet an
    // environment that is accepted.
    const auto remote = folder.getChildFile ("RemoteEnvironment");
    remote.replaceWithText ("{\"apiURL\": \"http://service.example/api/\", \"endpoints\": {}}");
    const auto savedLevel = VTLogger::currentLogLevel.load();

    auto& dialog = open (window);
    auto& tab = dialog.getContent().getNetworkTab();
    // The list shows the file's name but selects by its full path, so selectItem() needs the path.
    EXPECT_EQ (tab.getEnvironmentList().getLabel().getText(), installed.getFileName());
    EXPECT_EQ (tab.getEnvironmentList().getSelectedItem(), installed.getFullPathName());
    EXPECT_EQ (tab.getLogLevelList().getSelectedItem(), VTLogger::getLevelName (savedLevel));
    tab.getLogLevelList().selectItem ("TracePlus");
    // Every level has to be in the list under its name. Selecting changes only the list; the
    // logger follows when the tab is committed.
    for (const auto* name : { "TracePlus", "Trace", "Debug", "Info", "Error", "None" })
    {
        tab.getLogLevelList().selectItem (name);
        EXPECT_EQ (tab.getLogLevelList().getSelectedItem(), name);
    }

    // Refused environments stay unchosen and are told.
    for (const auto& file : { broken, remote })
    {
        hooks.messages.clear();
        tab.getEnvironmentList().selectItem (file.getFullPathName());
        EXPECT_EQ (tab.getEnvironmentList().getLabel().getText(), file.getFileName());
        // Committed directly, without the OK button, so the same dialog stays open for the next
        // file.
        tab.commitConfigurations();
        // A refused file leaves the client where it was, and exactly one message says so.
        EXPECT_EQ (api->getCurrentEnvironmentFile(), installed) << file.getFileName();
        EXPECT_EQ (hooks.messages.size(), 1) << file.getFileName();
    }

    // The current one again: nothing happens.
    hooks.messages.clear();
    // The refused file is still selected in the list, so the current one has to be chosen again
    // before the commit.
    tab.getEnvironmentList().selectItem (installed.getFullPathName());
    tab.commitConfigurations();
    EXPECT_EQ (api->getCurrentEnvironmentFile(), installed);
    EXPECT_TRUE (hooks.messages.isEmpty());

    // Trace opens the libcurl log, Debug closes it; the integrity check queues once and greys out.
    const auto curlLog = VTPreferencesNetworkTab::getCurlLogFile();
    // Deleted first, so that a file found after the commit was made by it.
    curlLog.deleteFile();
    tab.getEnvironmentList().selectItem (installed.getFullPathName());
    tab.getLogLevelList().selectItem ("Trace");
    tab.commitConfigurations();
    EXPECT_EQ (VTLogger::currentLogLevel.load(), LogLevel::Trace);
    ASSERT_TRUE (curlLog.existsAsFile());
    // The word struct is needed because stat is the name of the function as well; the braces set
    // all fields to zero.
    struct stat status
    {
    };
    ASSERT_EQ (::stat (curlLog.getFullPathName().toRawUTF8(), &status), 0);
    // The mask 0777 keeps the permission bits and drops the file type; 0600 is reading and writing
    // for the owner and nothing for group and others.
    EXPECT_EQ (status.st_mode & 0777, 0600u) << "only the user reads the libcurl log";
    tab.getLogLevelList().selectItem ("Debug");
    tab.commitConfigurations();
    EXPECT_EQ (VTLogger::currentLogLevel.load(), LogLevel::Debug);

    // The tab has to be in view, since the clicks below go through the window to the button's
    // place.
    selectTab (window, dialog, "Network settings");
    click (window, tab.getCheckIntegrityButton());
    // The second click meets a button greyed out by the first, so the count stays at 1.
    click (window, tab.getCheckIntegrityButton());
    EXPECT_EQ (hooks.integrityChecks, 1);
    EXPECT_FALSE (tab.getCheckIntegrityButton().isEnabled());
    dialog.closeButtonPressed();
    auto& again = open (window);
    // The grey belongs to the one dialog: a new one offers the check again.
    EXPECT_TRUE (again.getContent().getNetworkTab().getCheckIntegrityButton().isEnabled());

    // Another environment through OK: stored, the REST client now on it.
    selectTab (window, again, "Network settings");
    // Still the old environment after this line; it is OK that brings the change.
    again.getContent().getNetworkTab().getEnvironmentList().selectItem (staging.getFullPathName());
    pressOk (window, again);
    EXPECT_EQ (api->getCurrentEnvironmentFile(), staging);

    // Level and libcurl log belong to the process, so the level is put back and the log closed.
    VTLogger::currentLogLevel = savedLevel;
    VTHttp::setCurlLog (false, curlLog);
}

TEST_F (VTPreferencesDialogTest, TheAudioSettingsTab)
{
    FakeAudio audio;
    ASSERT_NE (audio.device(), nullptr);
    // A known start: the device's first rate is 44100, so 48000 in the list below shows that the
    // tab reads the running device.
    audio.setRateAndSize (48000.0, 512);
    DialogWindow window;

    // The time is size / rate: 512 / 48000 s is 10.67 ms, shown as 10.7, and 256 / 44100 s is 5.80
    // ms, shown as 5.8.
    EXPECT_EQ (VTPreferencesAudioSettingsTab::bufferSizeText (512, 48000.0), "512 samples (10.7 ms)");
    EXPECT_EQ (VTPreferencesAudioSettingsTab::bufferSizeText (512, 0.0), "512 samples (10.7 ms)") << "rate 0 counts as 48000";
    EXPECT_EQ (VTPreferencesAudioSettingsTab::bufferSizeText (256, 44100.0), "256 samples (5.8 ms)");
    // The rate is rounded, not cut: 44099.6 cut short would read 44099.
    EXPECT_EQ (VTPreferencesAudioSettingsTab::sampleRateText (44099.6), "44100 Hz");

    auto& dialog = open (window);
    auto& tab = dialog.getContent().getAudioSettingsTab();
    EXPECT_EQ (tab.getOutputDeviceList().getSelectedItem(), "Studio Out");
    EXPECT_EQ (tab.getSampleRateList().getSelectedItem(), "48000 Hz");
    EXPECT_EQ (tab.getBufferSizeList().getSelectedItem(), "512 samples (10.7 ms)");

    // 44100 waits for OK.
    tab.getSampleRateList().selectItem ("44100 Hz");
    EXPECT_EQ (audio.device()->getCurrentSampleRate(), 48000.0);
    dialog.closeButtonPressed();
    // Closing drops the choice; the device was not reopened at any time.
    EXPECT_EQ (audio.device()->getCurrentSampleRate(), 48000.0);

    auto& second = open (window);
    auto& tab2 = second.getContent().getAudioSettingsTab();
    tab2.getSampleRateList().selectItem ("44100 Hz");
    pressOk (window, second);
    EXPECT_EQ (audio.device()->getCurrentSampleRate(), 44100.0);

    // Another device switches at once and refills the lists.
    auto& third = open (window);
    auto& tab3 = third.getContent().getAudioSettingsTab();
    tab3.getOutputDeviceList().selectItem ("Desk Out");
    // Unlike rate and size, the device does not wait for OK, because the other two lists can offer
    // only what the open device has.
    EXPECT_EQ (audio.device()->getName(), "Desk Out");
    EXPECT_EQ (tab3.getSampleRateList().getSelectedItem(), "48000 Hz");
    tab3.getSampleRateList().selectItem ("96000 Hz");
    // The text still counts with 48000 Hz, the rate the device runs at: 1024 / 48000 s is 21.3 ms.
    // The 96000 Hz chosen just above is waiting for OK and does not change the list's texts.
    tab3.getBufferSizeList().selectItem ("1024 samples (21.3 ms)");
    pressOk (window, third);
    EXPECT_EQ (audio.device()->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (audio.device()->getCurrentBufferSizeSamples(), 1024);

    // No output chosen: OK applies nothing.
    auto& fourth = open (window);
    auto& tab4 = fourth.getContent().getAudioSettingsTab();
    // Without items the list has no selected device, and OK then leaves the whole setup alone, the
    // chosen rate included: the device stays at 96000 Hz.
    tab4.getOutputDeviceList().clearItems();
    tab4.getSampleRateList().selectItem ("48000 Hz");
    pressOk (window, fourth);
    EXPECT_EQ (audio.device()->getCurrentSampleRate(), 96000.0);
}

TEST_F (VTPreferencesDialogTest, TheSoundLibraryTab)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FakeAudio audio;
    DialogWindow window;
    auto database = db();

    // Numbers count by being other than zero and words without regard to capitals; the empty text
    // is false.
    for (const auto& [text, expected] : std::vector<std::pair<juce::String, bool>> {
             { "1", true }, { "0", false }, { "true", true }, { "YES", true }, { "no", false }, { "2", true }, { "", false } })
        EXPECT_EQ (VTPreferencesSoundLibraryTab::settingToBool (text), expected) << text;

    // An empty table: uploads on, sub folders kept.
    auto& dialog = open (window);
    auto& tab = dialog.getContent().getSoundLibraryTab();
    // With nothing stored the defaults show: uploads on and import option 0 of the three.
    EXPECT_TRUE (tab.getFilesUploadsButton().getToggleState());
    EXPECT_TRUE (tab.getFolderImportButton (0).getToggleState());
    EXPECT_FALSE (tab.getFolderImportButton (1).getToggleState());

    // Hover descriptions.
    selectTab (window, dialog, "Sound library");
    // The mouse is moved with no button held. Label and switch of a row both bring up its
    // description, so one of each is tried.
    window.mouse (window.top.getLocalPoint (&tab.getFolderImportLabel (1), juce::Point<int> (5, 5)), {});
    runMessageLoopFor (30);
    EXPECT_TRUE (tab.getOptionDescriptionLabel().isVisible());
    EXPECT_TRUE (tab.getOptionDescriptionLabel().getText().startsWith ("Only the root folder is maintained"));
    window.mouse (window.top.getLocalPoint (&tab.getFolderImportButton (2), juce::Point<int> (20, 9)), {});
    EXPECT_TRUE (tab.getOptionDescriptionLabel().getText().startsWith ("Regardless of the structure"));
    // A point of the tab beside the options: leaving them has to hide the description again.
    window.mouse (window.top.getLocalPoint (&tab, juce::Point<int> (400, 20)), {});
    EXPECT_FALSE (tab.getOptionDescriptionLabel().isVisible());

    // Radio switches by clicks; the one on stays on.
    click (window, tab.getFolderImportButton (2));
    // The second click on the same switch must not turn it off, or no option would be chosen at
    // all.
    click (window, tab.getFolderImportButton (2));
    EXPECT_TRUE (tab.getFolderImportButton (2).getToggleState());
    EXPECT_FALSE (tab.getFolderImportButton (0).getToggleState());
    click (window, tab.getFilesUploadsButton());
    pressOk (window, dialog);
    EXPECT_EQ (database->getSetting (DBUserSetting::UPLOAD_MEDIA, "absent").toString(), "0");
    // What is stored is the index of the switch, read back as text: the third switch gives "2".
    EXPECT_EQ (database->getSetting (DBUserSetting::IMPORT_FOLDER_OPTION, "absent").toString(), "2");

    // A stored 7 leaves all off, and stays through OK.
    database->setSetting (DBUserSetting::IMPORT_FOLDER_OPTION, 7);
    auto& second = open (window);
    auto& tab2 = second.getContent().getSoundLibraryTab();
    // The "0" stored by the OK above, read back by a new dialog.
    EXPECT_FALSE (tab2.getFilesUploadsButton().getToggleState());
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_FALSE (tab2.getFolderImportButton (mode).getToggleState()) << mode;
    // Something has to change for OK to store, so that the 7 found afterwards was left alone by an
    // OK that did write.
    tab2.getFilesUploadsButton().setToggleState (true, juce::dontSendNotification);
    pressOk (window, second);
    EXPECT_EQ (database->getSetting (DBUserSetting::IMPORT_FOLDER_OPTION, "absent").toString(), "7");
    EXPECT_EQ (database->getSetting (DBUserSetting::UPLOAD_MEDIA, "absent").toString(), "1");
}

TEST_F (VTPreferencesDialogTest, EveryTabRecoloursWithTheTheme)
{
    FakeAudio audio;
    DialogWindow window;
    auto& dialog = open (window);
    auto& content = dialog.getContent();
    // There and back again, so a colour set on the first change and then kept would be found out.
    for (int t : { 0, 1, 0 })
    {
        setTheme (t);
        runMessageLoopFor (30);
        // Fetched anew for each round, as the theme asked for is the one set just before.
        const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
        // Goes through all the tabs, not just the one in the viewport: those out of view have to
        // follow the theme too, or they would appear in the old colours when chosen.
        for (auto* tab : content.getTabs())
        {
            // Only the top left corner is drawn. The labels and switches begin further in, so the
            // pixel at (2, 2) is plain background.
            const auto image = tab->createComponentSnapshot ({ 0, 0, 20, 20 }, false);
            EXPECT_EQ (image.getPixelAt (2, 2), theme.getModalWindowBackgroundColour()) << t;
            for (auto* child : tab->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                {
                    const auto colour = label->findColour (juce::Label::textColourId);
                    // Labels come in two colours, headings and options; which of the two a label
                    // has is not checked, only that it is one of the present theme.
                    EXPECT_TRUE (colour == theme.getModalWindowTitleFontColour()
                                 || colour == theme.getPreferencesSwitchOptionFontColour())
                        << label->getName() << " theme " << t;
                }
        }
        EXPECT_EQ (content.getHeaderLabel().findColour (juce::Label::textColourId), theme.getModalWindowTitleFontColour());
    }
    dialog.closeButtonPressed();
}

TEST_F (VTPreferencesDialogTest, ScreensOfTheFourTabsAndAnOpenList)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FakeAudio audio;
    // A fixed rate and size, so that the lists in the pictures show the same texts on each run.
    audio.setRateAndSize (48000.0, 512);
    setTheme (0); // the switches show the day theme's state
    DialogWindow window (800, 700);
    auto& dialog = open (window);
    for (const auto* name : { "General", "Sound library", "Audio settings", "Network settings" })
    {
        selectTab (window, dialog, name);
        // The tab's name becomes part of the picture's name with its spaces replaced: "Sound
        // library" gives "Preferences-Sound-library".
        const auto files
            = renderScreens (window.top, juce::String ("Preferences-") + juce::String (name).replaceCharacter (' ', '-'));
        EXPECT_EQ (files.size(), 2) << name;
    }
    selectTab (window, dialog, "Audio settings");
    click (window, dialog.getContent().getAudioSettingsTab().getSampleRateList().getToggle());
    // Asserted, because pictures of a closed list would still be written and counted below.
    ASSERT_TRUE (dialog.getContent().getAudioSettingsTab().getSampleRateList().isListBoxOpen());
    EXPECT_EQ (
        renderScreens (dialog.getContent().getAudioSettingsTab().getSampleRateList().getListBox(), "Preferences-open-list-rows")
            .size(),
        2);
    // The open list lives in a window of its own: render the desktop area around the dialog.
    const auto files = renderScreens (window.top, "Preferences-open-list");
    EXPECT_EQ (files.size(), 2);
    dialog.closeButtonPressed();
}
