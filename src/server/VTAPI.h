#pragma once

#include "core/FeatureFlaggable.h"
#include "server/VTHttp.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <utility>
#include <vector>

/** The method kind of an endpoint; POST_FORM is a POST sent as a multipart form. */
enum class EndpointType : int
{
    GET = 0,
    POST = 1,
    PUT = 2,
    PATCH = 3,
    DELETE = 4,
    POST_FORM = 5
};

/** The kind of one named parameter of a call. */
enum PostFormPartType : int
{
    /** A text value. */
    TextPart = 0,
    /** The path of a local file uploaded as a file part of a multipart form. */
    FilePart = 1
};

/** The REST client: the API environment (base URL and endpoint table) and the calls made from it. */
class VTAPI : public juce::DeletedAtShutdown, public FeatureFlaggable
{
public:
    /** The service's endpoints, named by their configuration keys. */
    enum Endpoint : int
    {
        login = 0,
        currentUser,
        currentUserSpace,
        getSounds,
        getSoundDetail,
        getSoundsDetail,
        editSound,
        deleteSound,
        rateSound,
        downloadSound,
        downloadSounds,
        downloadSoundComponent,
        getStyles,
        getRemainingStyles,
        createStyle,
        deleteStyle,
        addStylesToSounds,
        removeStylesFromSounds,
        addSoundToFav,
        removeSoundFromFav,
        addSoundToCollection,
        addSoundToPack,
        removeSoundFromCollection,
        removeSoundFromPack,
        addSoundToFolder,
        getPacks,
        getPack,
        getCollections,
        getCollection,
        getAddToCollections,
        getSharedCollections,
        getFavPacksAndCollections,
        getPacksAndFacCollections,
        getPacksForSounds,
        getPackSounds,
        getCollectionSounds,
        shareCollection,
        unshareCollection,
        uploadFile,
        uploadFactoryFile,
        confirmUpload,
        createFolder,
        getFolderSounds,
        getMoveToFolders,
        createCollection,
        deleteCollection,
        createPack,
        deletePack,
        editCollection,
        editPack,
        addPackToFav,
        addCollectionToFav,
        removePackFromFav,
        removeCollectionFromFav,
        addPackToCollection
    };

    /** One row of the endpoint table. */
    struct EndpointInfo
    {
        EndpointType type = EndpointType::GET;
        /** Relative to the base URL; each "$" stands for one path argument. */
        juce::String route;
    };

    /** Named parameters of a call: name to value and kind, names in byte order, equal names in insertion order. */
    using Params = std::multimap<juce::String, std::pair<juce::String, PostFormPartType>>;

    /** Told when another environment file has been selected. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void apiEnvironmentChanged() = 0;
    };

    ~VTAPI() override;

    /** Writes the built-in configurations that are missing, now that the flags may have changed. */
    void updateFeaturesState() override;

    /** Keeps the settings file and loads the selected environment (message thread). */
    void setUserSettings (juce::PropertiesFile* settings);

    /** Writes the missing built-in configurations into the Environments folder while the environment
        switcher flag is enabled; existing files are never overwritten. */
    void writeEnvironmentsIntoLocalFiles();

    /** Makes the file the current environment file (the preferences' choice): stores its full path in
        the settings and saves them when a settings file is attached, then tells the listeners, last
        registered first. The endpoints are not reloaded here: the next setUserSettings loads them. */
    void setEnvironment (const juce::File& file);

    /** The folder "Environments" in the properties folder, one configuration file per environment. */
    juce::File getEnvironmentsFolder() const { return m_environmentsFolder; }

    /** The configuration file of the current environment. */
    juce::File getCurrentEnvironmentFile() const { return m_environmentFile; }

    /** Adds a listener unless it is there already. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The bearer token of the signed-in user; empty when nobody is signed in. */
    void setToken (const juce::String& token);
    juce::String getToken() const;

    /** The current environment's base URL, endpoint table and extra addresses. */
    juce::String getApiURL() const;
    std::map<Endpoint, EndpointInfo> getEndpoints() const;
    juce::String getOnlineCheckURL() const;
    juce::String getFlagsURL() const;

    /** Builds and sends one call; returns the answer's text. Throws VTHttp::HttpException; a path argument
        "." or ".." is refused (code 0) before anything is sent. */
    static juce::String call (Endpoint endpoint, const std::vector<juce::String>& args, const Params& params,
                              VTHttpProgress* progress);

    /** The application settings file, not owned; null until the first setUserSettings. */
    juce::PropertiesFile* m_userSettings = nullptr;
    /** The configuration file of the current environment; its name is the environment's name. */
    juce::File m_environmentFile;
    /** The folder "Environments" in the properties folder. */
    juce::File m_environmentsFolder;
    /** Registered listeners, not owned (message thread). */
    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_SINGLETON (VTAPI, false)
    JUCE_DECLARE_NON_COPYABLE (VTAPI)

private:
    VTAPI();

    bool isEnvironmentSwitcherEnabled() const;
    juce::var loadConfiguration (const juce::File& defaultFile);

    // Calls run on worker threads while sign-in, sign-out and a reload change these: every access holds
    // the lock, and a call copies what it needs at its start.
    mutable juce::CriticalSection m_stateLock;
    juce::String m_token;
    juce::String m_apiURL;
    std::map<Endpoint, EndpointInfo> m_endpoints;
    juce::String m_onlineCheckURL;
    juce::String m_flagsURL;
};

/** Configuration key to endpoint, the 55 rows of the table. */
extern const std::map<juce::String, VTAPI::Endpoint> ENDPOINTS;

/** Method kind names of the configurations, matched exactly. */
extern const std::map<juce::String, EndpointType> ENDPOINTS_TYPE;

/** The embedded configurations, in order; each name is also a resource name and a file name. */
extern const std::vector<juce::String> BUILTIN_ENVIRONMENTS;
