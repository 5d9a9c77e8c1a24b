// Choosing and loading the API environment: the built-in configurations, the settings, the feature flag
// and every fall-back.
#include "ServerTestSupport.h"

#include "core/UserSettings.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

#include <gtest/gtest.h>

#include <memory>

using vt::test::CapturingLogger;
using vt::test::environmentsFolder;
using vt::test::FlagSwitch;

namespace
{
// Must match the base URL in the embedded text letter for letter: editedConfiguration() finds it
// by plain text search, and without a match the replacement would change nothing.
const juce::String productionApi { "https://api.velkora.example/api/v3/" };

// Reads an embedded configuration by its resource name. JUCE's lookup fills in the byte count, and
// the text is taken by that length. For an unknown name the lookup gives null and a size of zero,
// so the result is an empty string.
juce::String builtinText (const juce::String& name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
    return juce::String::fromUTF8 (data, size);
}

/** The default configuration with another base URL, as a user would edit it. */
juce::String editedConfiguration (const juce::String& apiURL)
{
    // A text replacement, unlike parsing and printing, keeps the layout and the other members byte
    // for byte, so a test can compare the file with this string afterwards.
    return builtinText ("DefaultEnvironment").replace (productionApi, apiURL);
}

/** The default configuration without one endpoint. */
juce::String configurationWithout (const juce::String& key, const juce::String& apiURL)
{
    auto config = vt::test::builtinConfiguration ("DefaultEnvironment");
    // A juce::var holds its DynamicObject by reference count, so changes made through
    // getDynamicObject() land in config itself. The same goes for the nested object that
    // config["endpoints"] returns.
    config.getDynamicObject()->setProperty ("apiURL", apiURL);
    config["endpoints"].getDynamicObject()->removeProperty (key);
    return juce::JSON::toString (config);
}

// Several listeners write their names into one shared array, so the array shows the order of the
// calls across them. It is held by reference and has to outlive the listeners.
struct RecordingListener : VTAPI::Listener
{
    RecordingListener (juce::StringArray& calls, juce::String name) : log (calls), id (std::move (name)) { }

    void apiEnvironmentChanged() override { log.add (id); }

    juce::StringArray& log;
    juce::String id;
};
} // namespace

// Gives a test a fresh start: no VTAPI instance, no environments folder and a settings file of its
// own. A typical test writes a configuration with writeEnvironment(), points the setting at it
// with select(), loads it with load() and then looks at the instance and at selectedOnDisk(). The
// settings object is a member, so it still exists while TearDown() runs.
class VTAPIEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removed first so that an endpoint table or file choice from an earlier test cannot carry
        // over; the next getInstance() builds a new object.
        VTAPI::deleteInstance();
        environmentsFolder().deleteRecursively();
        settingsFile = vt::test::makeTempFolder ("settings").getChildFile ("test.settings");
        settings = std::make_unique<juce::PropertiesFile> (settingsFile, UserSettings::getOptions());
    }

    void TearDown() override
    {
        vt::test::resetRequestLayer();
        environmentsFolder().deleteRecursively();
    }

    juce::File defaultFile() const { return environmentsFolder().getChildFile ("DefaultEnvironment"); }

    juce::File writeEnvironment (const juce::String& name, const juce::String& text) const
    {
        environmentsFolder().createDirectory();
        auto file = environmentsFolder().getChildFile (name);
        // The line ending is given explicitly because JUCE's default is CR LF, which would make
        // the file differ from the text and break comparisons with it.
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    // Saved at once: the settings file saves a change by itself only some time later.
    void select (const juce::File& file)
    {
        settings->setValue (UserSettings::SELECTED_ENVIRONMENT, file.getFullPathName());
        settings->saveIfNeeded();
    }

    // Opens the settings file a second time, so it sees what was really saved and not values that
    // the first object still holds in memory. Without an entry the result is the empty string.
    juce::String selectedOnDisk() const
    {
        juce::PropertiesFile reread (settingsFile, UserSettings::getOptions());
        return reread.getValue (UserSettings::SELECTED_ENVIRONMENT);
    }

    // May be called several times in a test: the instance stays the same while setUserSettings()
    // loads the configuration again from the current selection. The loops below depend on this to
    // go from one environment to the next.
    VTAPI& load()
    {
        auto& api = *VTAPI::getInstance();
        api.setUserSettings (settings.get());
        return api;
    }

    juce::File settingsFile;
    std::unique_ptr<juce::PropertiesFile> settings;
};

TEST_F (VTAPIEnvironmentTest, BuiltinConfigurationsAreCompleteAndPrettyPrinted)
{
    EXPECT_EQ (BUILTIN_ENVIRONMENTS,
               (std::vector<juce::String> { "DefaultEnvironment", "StagingEnvironment", "PreProdEnvironment",
                                            "ProductionEnvironment" }));
    EXPECT_EQ (builtinText ("DefaultEnvironment"), builtinText ("ProductionEnvironment"));

    const std::map<juce::String, juce::String> hosts { { "DefaultEnvironment", productionApi },
                                                       { "ProductionEnvironment", productionApi },
                                                       { "StagingEnvironment", "https://api.staging.velkora.example/api/v3/" },
                                                       { "PreProdEnvironment", "https://api.preprod.velkora.example/api/v3/" } };

    for (const auto& name : BUILTIN_ENVIRONMENTS)
    {
        const auto text = builtinText (name);
        const auto config = juce::JSON::parse (text);
        // at() throws for a name that is not in the map, so a new built-in environment fails here
        // until its host is added above.
        EXPECT_EQ (config["apiURL"].toString(), hosts.at (name));
        EXPECT_TRUE (config["onlineCheckURL"].toString().matchesWildcard ("https://*.example/*", false));
        EXPECT_TRUE (config["flagsURL"].toString().matchesWildcard ("https://*.example/*", false));

        const auto& endpoints = config["endpoints"].getDynamicObject()->getProperties();
        ASSERT_EQ (endpoints.size(), 55) << name;

        // In the table's order, each with a known type.
        int index = 0;
        for (const auto& endpoint : endpoints)
        {
            // A parsed object keeps its members in the order of the text, so the first endpoint
            // must have the enum value 0 and the last 54. at() throws for a name the table lacks.
            EXPECT_EQ ((int)ENDPOINTS.at (endpoint.name.toString()), index++);
            EXPECT_EQ (ENDPOINTS_TYPE.count (endpoint.value["Type"].toString()), 1u);
        }

        juce::StringArray lines;
        lines.addLines (text);
        EXPECT_TRUE (text.endsWith ("}\n"));
        EXPECT_EQ (lines[0], "{");
        EXPECT_EQ (lines[1], "  \"apiURL\": \"" + hosts.at (name) + "\",");
        EXPECT_TRUE (lines.contains ("  \"endpoints\": {"));
        EXPECT_TRUE (lines.contains ("    \"rateSound\": {"));
        EXPECT_TRUE (lines.contains ("      \"Type\": \"PUT\","));
        EXPECT_TRUE (lines.contains ("      \"Route\": \"sounds/$/rate/$\""));
    }

    const auto endpoints = vt::test::builtinConfiguration ("DefaultEnvironment")["endpoints"];
    EXPECT_EQ (endpoints["addSoundToFolder"]["Type"].toString(), "GET");
    EXPECT_EQ (endpoints["editPack"]["Type"].toString(), "POST_FORM");
    EXPECT_EQ (endpoints["addCollectionToFav"]["Route"].toString(), "sounds/collection/favourites/$");
    EXPECT_EQ (endpoints["addPackToFav"]["Route"].toString(), "sounds/pack/favorites/$");

    EXPECT_EQ (ENDPOINTS.size(), 55u);
    EXPECT_EQ (ENDPOINTS.at ("login"), VTAPI::login);
    EXPECT_EQ ((int)VTAPI::addPackToCollection, 54);
    EXPECT_EQ ((int)ENDPOINTS_TYPE.at ("POST_FORM"), 5);
    // The type lookup is case-sensitive, which is why a lower-case "post" in a configuration loads
    // as GET further down.
    EXPECT_EQ (ENDPOINTS_TYPE.count ("post"), 0u);
}

TEST_F (VTAPIEnvironmentTest, FirstStartUsesTheEmbeddedDefaultAndSavesTheSetting)
{
    auto& api = load();

    EXPECT_EQ (api.getApiURL(), productionApi);
    EXPECT_EQ (api.getEndpoints().size(), 55u);
    // The default file's path is recorded and saved although the configuration came from the
    // embedded text and no such file exists.
    EXPECT_EQ (api.m_environmentFile, defaultFile());
    EXPECT_EQ (selectedOnDisk(), defaultFile().getFullPathName());
    EXPECT_FALSE (defaultFile().exists());
    EXPECT_EQ (OnlineChecker::getProbeAddress(), "https://connectivity-check.example/");
    EXPECT_EQ (api.getFlagsURL(), "https://flags.velkora.example/flags");
}

// The selected file is the default one, and with the flag off the embedded text wins over it. A
// selection that cannot be loaded behaves differently: there the default file on disk is used, as
// FallbackTakesTheDefaultFileWhenThereIsOne shows.
TEST_F (VTAPIEnvironmentTest, FlagOffIgnoresAnEditedDefaultFile)
{
    select (writeEnvironment ("DefaultEnvironment", editedConfiguration ("https://edited.velkora.example/api/v3/")));
    EXPECT_EQ (load().getApiURL(), productionApi);
}

TEST_F (VTAPIEnvironmentTest, FlagOnUsesAnEditedDefaultFile)
{
    FlagSwitch flags;
    ASSERT_TRUE (flags.setBackendSwitcher (true));

    const auto edited = editedConfiguration ("https://edited.velkora.example/api/v3/");
    select (writeEnvironment ("DefaultEnvironment", edited));

    auto& api = load();
    EXPECT_EQ (api.getApiURL(), "https://edited.velkora.example/api/v3/");
    EXPECT_EQ (defaultFile().loadFileAsString(), edited);
}

TEST_F (VTAPIEnvironmentTest, FlagSwitchedOnWritesOnlyTheMissingBuiltins)
{
    FlagSwitch flags;
    load();
    EXPECT_FALSE (environmentsFolder().exists());

    // The text is no valid configuration, which shows that an existing file is kept for being
    // there, whatever it contains.
    const auto preProd = writeEnvironment ("PreProdEnvironment", "edited by hand");
    // A folder with a built-in name also counts as present and must not be replaced by a file.
    environmentsFolder().getChildFile ("StagingEnvironment").createDirectory();

    ASSERT_TRUE (flags.setBackendSwitcher (true));
    // The files may be written after the switch has returned, so the test runs the message loop
    // until both missing ones are there.
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&]
        { return defaultFile().existsAsFile() && environmentsFolder().getChildFile ("ProductionEnvironment").existsAsFile(); }));

    EXPECT_EQ (defaultFile().loadFileAsString(), builtinText ("DefaultEnvironment"));
    EXPECT_EQ (environmentsFolder().getChildFile ("ProductionEnvironment").loadFileAsString(),
               builtinText ("ProductionEnvironment"));
    EXPECT_EQ (preProd.loadFileAsString(), "edited by hand");
    EXPECT_TRUE (environmentsFolder().getChildFile ("StagingEnvironment").isDirectory());

    // Nothing else lies in the folder: no temporary leftovers.
    EXPECT_EQ (environmentsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles),
               4);
    // Four entries: two files written now, the edited PreProdEnvironment and the
    // StagingEnvironment folder. The same count with hidden files included rules out hidden
    // leftovers.
    EXPECT_EQ (environmentsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
}

TEST_F (VTAPIEnvironmentTest, MissingUnparsableOrRelativeSelectionFallsBackToTheDefault)
{
    const juce::String selections[] {
        environmentsFolder().getChildFile ("Gone").getFullPathName(),
        writeEnvironment ("Broken", "{ not json").getFullPathName(),
        "Environments/LocalEnvironment",
        // Nested far deeper than any configuration: refused before the parser recurses into it.
        writeEnvironment ("Deep", juce::String::repeatedString ("[", 60000)).getFullPathName(),
        writeEnvironment ("DeepMember", "{\"apiURL\": " + juce::String::repeatedString ("{\"a\": ", 60000)).getFullPathName(),
    };

    for (const auto& selection : selections)
    {
        // Set in memory without a save, unlike select(): the load reads the same settings object,
        // so it sees the value at once.
        settings->setValue (UserSettings::SELECTED_ENVIRONMENT, selection);
        auto& api = load();
        EXPECT_EQ (api.getApiURL(), productionApi) << selection;
        EXPECT_EQ (api.getEndpoints().size(), 55u) << selection;
        EXPECT_EQ (api.m_environmentFile, defaultFile()) << selection;
        EXPECT_EQ (selectedOnDisk(), defaultFile().getFullPathName()) << selection;
    }
}

TEST_F (VTAPIEnvironmentTest, FallbackTakesTheDefaultFileWhenThereIsOne)
{
    select (environmentsFolder().getChildFile ("Gone"));
    writeEnvironment ("DefaultEnvironment", editedConfiguration ("https://edited.velkora.example/api/v3/"));
    EXPECT_EQ (load().getApiURL(), "https://edited.velkora.example/api/v3/");
}

TEST_F (VTAPIEnvironmentTest, UnparsableDefaultFileLeavesNoTable)
{
    FlagSwitch flags;
    ASSERT_TRUE (flags.setBackendSwitcher (true));
    CapturingLogger logger;

    // Written after the flag came on, so that the built-in default cannot take its place first.
    auto& api = *VTAPI::getInstance();
    // The missing selection sends the load on to the default file, which holds the garbage.
    select (environmentsFolder().getChildFile ("Gone"));
    writeEnvironment ("DefaultEnvironment", "garbage");
    api.setUserSettings (settings.get());

    EXPECT_EQ (api.getApiURL(), "");
    EXPECT_TRUE (api.getEndpoints().empty());
    EXPECT_FALSE (defaultFile().exists());
    EXPECT_EQ (logger.recordsContaining ("[Error]\nInvalid environment config").size(), 1);

    // An empty URL fails in libcurl.
    try
    {
        VTAPI::call (VTAPI::currentUser, {}, {}, nullptr);
        ADD_FAILURE();
    }
    catch (const VTHttp::HttpException& e)
    {
        EXPECT_EQ (e.code, CURLE_URL_MALFORMAT);
    }
}

TEST_F (VTAPIEnvironmentTest, IncompleteConfigurationIsDeletedOnlyInsideTheEnvironmentsFolder)
{
    CapturingLogger logger;
    // This leaves 54 of the 55 endpoints; a single missing one is enough to refuse the whole
    // table.
    const auto incomplete = configurationWithout ("addPackToCollection", "https://incomplete.velkora.example/api/v3/");
    const auto outside = vt::test::makeTempFolder ("elsewhere").getChildFile ("MyEnvironment");
    outside.replaceWithText (incomplete, false, false, "\n");

    for (const auto& file : { writeEnvironment ("MyEnvironment", incomplete), outside })
    {
        // A complete environment first: its entries must not make the incomplete one look complete.
        select (writeEnvironment ("Complete", editedConfiguration ("https://complete.velkora.example/api/v3/")));
        ASSERT_EQ (load().getEndpoints().size(), 55u);

        select (file);
        auto& api = load();

        // The base URL is taken over although the table is emptied, and the saved selection still
        // names the refused file while the instance points to the default one. A call therefore
        // fails for its missing route and not for an empty URL.
        EXPECT_TRUE (api.getEndpoints().empty());
        EXPECT_EQ (api.getApiURL(), "https://incomplete.velkora.example/api/v3/");
        EXPECT_EQ (api.m_environmentFile, defaultFile());
        EXPECT_EQ (selectedOnDisk(), file.getFullPathName());
        // The file inside the folder must be gone and the one outside still there, so the expected
        // value is true for outside alone.
        EXPECT_EQ (file.existsAsFile(), file == outside);

        try
        {
            VTAPI::call (VTAPI::addPackToCollection, { "1", "2" }, {}, nullptr);
            ADD_FAILURE();
        }
        catch (const VTHttp::HttpException& e)
        {
            // Zero is neither a libcurl error nor an HTTP status: the API layer itself turns the
            // call down.
            EXPECT_EQ (e.code, 0);
            EXPECT_EQ (e.message, "Invalid url");
        }
    }

    EXPECT_EQ (logger.recordsContaining ("[Error]\nInvalid environment config").size(), 2);
    EXPECT_EQ (logger.recordsContaining ("[Error]\nInvalid url formathttps://incomplete.velkora.example/api/v3/").size(), 2);
}

TEST_F (VTAPIEnvironmentTest, UnknownTypeBecomesGetAndMissingRouteIsEmpty)
{
    auto config = vt::test::builtinConfiguration ("DefaultEnvironment");
    config.getDynamicObject()->setProperty ("extra", "ignored");
    config["endpoints"]["login"].getDynamicObject()->setProperty ("Type", "post");
    // Unlike a missing endpoint, an endpoint without a Route still counts, so the table stays at
    // 55 entries.
    config["endpoints"]["getPack"].getDynamicObject()->removeProperty ("Route");
    select (writeEnvironment ("Odd", juce::JSON::toString (config)));

    const auto endpoints = load().getEndpoints();
    ASSERT_EQ (endpoints.size(), 55u);
    EXPECT_EQ (endpoints.at (VTAPI::login).type, EndpointType::GET);
    EXPECT_EQ (endpoints.at (VTAPI::login).route, "users/auth/login");
    EXPECT_EQ (endpoints.at (VTAPI::getPack).route, "");
    EXPECT_EQ (endpoints.at (VTAPI::editPack).type, EndpointType::POST_FORM);
    EXPECT_EQ (endpoints.at (VTAPI::rateSound).type, EndpointType::PUT);
}

TEST_F (VTAPIEnvironmentTest, ExtraAddressesComeFromTheConfiguration)
{
    auto config = vt::test::builtinConfiguration ("DefaultEnvironment");
    config.getDynamicObject()->setProperty ("onlineCheckURL", "http://127.0.0.1:9/probe");
    config.getDynamicObject()->setProperty ("flagsURL", "http://127.0.0.1:9/flags");
    select (writeEnvironment ("Local", juce::JSON::toString (config)));

    auto& api = load();
    EXPECT_EQ (api.getOnlineCheckURL(), "http://127.0.0.1:9/probe");
    EXPECT_EQ (OnlineChecker::getProbeAddress(), "http://127.0.0.1:9/probe");
    EXPECT_EQ (api.getFlagsURL(), "http://127.0.0.1:9/flags");

    // Without them: the default probe address and no flag source.
    config.getDynamicObject()->removeProperty ("onlineCheckURL");
    config.getDynamicObject()->removeProperty ("flagsURL");
    // The same path is loaded again with new text, so the second load has to read the file anew.
    writeEnvironment ("Local", juce::JSON::toString (config));
    api.setUserSettings (settings.get());
    EXPECT_EQ (api.getOnlineCheckURL(), OnlineChecker::DEFAULT_PROBE_ADDRESS);
    EXPECT_EQ (OnlineChecker::getProbeAddress(), OnlineChecker::DEFAULT_PROBE_ADDRESS);
    EXPECT_EQ (api.getFlagsURL(), "");
}

TEST_F (VTAPIEnvironmentTest, SettingAnotherFileTellsTheListenersLastFirst)
{
    auto& api = load();
    juce::StringArray calls;
    RecordingListener first (calls, "first"), second (calls, "second");
    api.addListener (&first);
    api.addListener (&second);
    // Adding a listener twice has no effect: two entries remain and "first" is called once.
    api.addListener (&first);
    EXPECT_EQ (api.m_listeners.size(), 2);
    EXPECT_EQ (api.getEnvironmentsFolder(), environmentsFolder());
    EXPECT_EQ (api.getCurrentEnvironmentFile(), defaultFile());

    const auto staging = writeEnvironment ("StagingEnvironment", builtinText ("StagingEnvironment"));
    // Saves the selection and calls the listeners but leaves the loaded table alone until
    // setUserSettings() runs.
    api.setEnvironment (staging);
    EXPECT_EQ (calls, juce::StringArray ("second", "first"));
    EXPECT_EQ (api.getCurrentEnvironmentFile(), staging);
    EXPECT_EQ (selectedOnDisk(), staging.getFullPathName());

    // The table follows at the next load (the sign-out that the listener starts).
    EXPECT_EQ (api.getApiURL(), productionApi);
    api.setUserSettings (settings.get());
    EXPECT_EQ (api.getApiURL(), "https://api.staging.velkora.example/api/v3/");

    // The listeners are locals while the instance outlives this function, so they must be taken
    // off before they go out of scope.
    api.removeListener (&first);
    api.removeListener (&second);
}
