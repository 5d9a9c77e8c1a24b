/*
 * Turns an endpoint and its arguments into an HTTP request, using a base URL and a route table
 * read from a JSON environment configuration. setUserSettings picks the configuration, checks that
 * it is complete and publishes it under m_stateLock. call copies what it needs under that lock,
 * fills the route's placeholders and hands over to VTHttp::request or, for multipart forms, to
 * postForm. setEnvironment only records another file and tells the listeners; the new table takes
 * effect when setUserSettings runs again.
 */
#include "server/VTAPI.h"

#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "server/CurlShare.h"
#include "server/LogRedaction.h"
#include "server/OnlineChecker.h"

#include <BinaryData.h>

#include <cstring>

// The member names looked up in a configuration's "endpoints" object. setUserSettings rejects a
// configuration that lacks even one of them, so a name added here must also be added to every
// environment, the embedded ones included.
const std::map<juce::String, VTAPI::Endpoint> ENDPOINTS {
    { "login", VTAPI::login },
    { "currentUser", VTAPI::currentUser },
    { "currentUserSpace", VTAPI::currentUserSpace },
    { "getSounds", VTAPI::getSounds },
    { "getSoundDetail", VTAPI::getSoundDetail },
    { "getSoundsDetail", VTAPI::getSoundsDetail },
    { "editSound", VTAPI::editSound },
    { "deleteSound", VTAPI::deleteSound },
    { "rateSound", VTAPI::rateSound },
    { "downloadSound", VTAPI::downloadSound },
    { "downloadSounds", VTAPI::downloadSounds },
    { "downloadSoundComponent", VTAPI::downloadSoundComponent },
    { "getStyles", VTAPI::getStyles },
    { "getRemainingStyles", VTAPI::getRemainingStyles },
    { "createStyle", VTAPI::createStyle },
    { "deleteStyle", VTAPI::deleteStyle },
    { "addStylesToSounds", VTAPI::addStylesToSounds },
    { "removeStylesFromSounds", VTAPI::removeStylesFromSounds },
    { "addSoundToFav", VTAPI::addSoundToFav },
    { "removeSoundFromFav", VTAPI::removeSoundFromFav },
    { "addSoundToCollection", VTAPI::addSoundToCollection },
    { "addSoundToPack", VTAPI::addSoundToPack },
    { "removeSoundFromCollection", VTAPI::removeSoundFromCollection },
    { "removeSoundFromPack", VTAPI::removeSoundFromPack },
    { "addSoundToFolder", VTAPI::addSoundToFolder },
    { "getPacks", VTAPI::getPacks },
    { "getPack", VTAPI::getPack },
    { "getCollections", VTAPI::getCollections },
    { "getCollection", VTAPI::getCollection },
    { "getAddToCollections", VTAPI::getAddToCollections },
    { "getSharedCollections", VTAPI::getSharedCollections },
    { "getFavPacksAndCollections", VTAPI::getFavPacksAndCollections },
    { "getPacksAndFacCollections", VTAPI::getPacksAndFacCollections },
    { "getPacksForSounds", VTAPI::getPacksForSounds },
    { "getPackSounds", VTAPI::getPackSounds },
    { "getCollectionSounds", VTAPI::getCollectionSounds },
    { "shareCollection", VTAPI::shareCollection },
    { "unshareCollection", VTAPI::unshareCollection },
    { "uploadFile", VTAPI::uploadFile },
    { "uploadFactoryFile", VTAPI::uploadFactoryFile },
    { "confirmUpload", VTAPI::confirmUpload },
    { "createFolder", VTAPI::createFolder },
    { "getFolderSounds", VTAPI::getFolderSounds },
    { "getMoveToFolders", VTAPI::getMoveToFolders },
    { "createCollection", VTAPI::createCollection },
    { "deleteCollection", VTAPI::deleteCollection },
    { "createPack", VTAPI::createPack },
    { "deletePack", VTAPI::deletePack },
    { "editCollection", VTAPI::editCollection },
    { "editPack", VTAPI::editPack },
    { "addPackToFav", VTAPI::addPackToFav },
    { "addCollectionToFav", VTAPI::addCollectionToFav },
    { "removePackFromFav", VTAPI::removePackFromFav },
    { "removeCollectionFromFav", VTAPI::removeCollectionFromFav },
    { "addPackToCollection", VTAPI::addPackToCollection },
};

// Read in both directions: setUserSettings looks up the kind for a "Type" word, and methodWord
// finds the word for a kind. Each kind must therefore appear under one word only.
const std::map<juce::String, EndpointType> ENDPOINTS_TYPE {
    { "GET", EndpointType::GET },     { "POST", EndpointType::POST },     { "PUT", EndpointType::PUT },
    { "PATCH", EndpointType::PATCH }, { "DELETE", EndpointType::DELETE }, { "POST_FORM", EndpointType::POST_FORM },
};

// Each name is both an embedded resource and a file name in the environments folder. The first one
// is the default that loadConfiguration falls back to, so the order matters.
const std::vector<juce::String> BUILTIN_ENVIRONMENTS { "DefaultEnvironment", "StagingEnvironment", "PreProdEnvironment",
                                                       "ProductionEnvironment" };

namespace
{
constexpr int environmentWriteBufferSize = 16384;

// An unknown resource name gives an empty string rather than an error.
juce::String embeddedConfiguration (const juce::String& name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

bool isAsciiAlphanumeric (unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Every UTF-8 byte outside the letters, digits and `keep` becomes %XX with upper-case hexadecimal digits.
juce::String percentEncode (const juce::String& text, const char* keep)
{
    static const char* const hexDigits = "0123456789ABCDEF";
    juce::String result;

    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        // Unsigned, because the shift and mask below index hexDigits, and a signed byte above 7F
        // would be negative. For "é", the bytes C3 A9, the indices are 12 and 3, then 10 and 9,
        // which gives "%C3%A9".
        const auto c = static_cast<unsigned char> (*p);

        if (isAsciiAlphanumeric (c) || (c < 0x80 && std::strchr (keep, c) != nullptr))
        {
            result += static_cast<char> (c);
        }
        else
        {
            const char escaped[] { '%', hexDigits[c >> 4], hexDigits[c & 15], 0 };
            result += escaped;
        }
    }

    return result;
}

// "." and ".." name the route itself and its parent once a server decodes them, percent-encoded or not; a
// server that decodes an encoded slash or backslash before normalising the path sees every piece between them as a
// segment of its own ("a/../.." climbs two levels). An argument with such a piece anywhere is refused.
bool isDotSegment (const juce::String& argument)
{
    // No quote characters are given, so quotation marks do not hide a separator. "a/../.." splits
    // into "a", ".." and "..", and is refused; "a..b" stays one piece and passes.
    juce::StringArray pieces;
    pieces.addTokens (argument, "/\\", {});

    for (const auto& piece : pieces)
        if (piece == "." || piece == "..")
            return true;

    return false;
}

// One path segment: "/" and "$" stay inside it.
juce::String encodePathSegment (const juce::String& argument)
{
    return percentEncode (argument, "-._~");
}

// Joins the fields as name=value pairs, each followed by "&", the last one too: a field "title"
// with the value "a b" gives "title=a%20b&". Only values are encoded, so names must already be fit
// for a form body. The part kind in value.second plays no role here.
juce::String getBody (const VTAPI::Params& params)
{
    juce::String body;

    for (const auto& [name, value] : params)
        body << name << "=" << percentEncode (value.first, "_-.~()") << "&";

    return body;
}

// Replaces each "$" of the route, from left to right, with the next argument as one encoded
// segment. "/sounds/$/styles/$" with "a b" and "7" becomes "/sounds/a%20b/styles/7". Arguments
// left over once the placeholders run out are ignored, and placeholders without an argument stay
// in the text.
juce::String fillRoute (const juce::String& route, const std::vector<juce::String>& args)
{
    if (args.empty())
        return route;

    auto filled = route;
    int position = 0;

    for (const auto& argument : args)
    {
        const auto placeholder = filled.indexOfChar (position, '$');

        if (placeholder < 0)
            break;

        const auto segment = encodePathSegment (argument);
        filled = filled.substring (0, placeholder) + segment + filled.substring (placeholder + 1);
        // The search goes on behind the inserted text, so an argument is never scanned for
        // placeholders. In the example above, the first "$" is at 8 and "a%20b" has 5 characters,
        // so the next search starts at 13.
        position = placeholder + segment.length();
    }

    return filled;
}

// The method word of a form-encoded endpoint: its kind's name in ENDPOINTS_TYPE.
juce::String methodWord (EndpointType type)
{
    for (const auto& [word, kind] : ENDPOINTS_TYPE)
        if (kind == type)
            return word;

    return "GET";
}

// Sends the text and file parts of params as one multipart POST and returns the answer body. It
// blocks until the transfer ends, and throws HttpException with a curl code when no handle is to
// be had, or with the HTTP status when the answer is neither 200 nor 201.
juce::String postForm (const juce::String& url, const VTAPI::Params& params, const juce::String& token, VTHttpProgress& progress)
{
    // Comes before the handle, form and header list are made, so a throw here leaves nothing to
    // release.
    VTHttp::checkUrlAllowed (url);

    auto* handle = CurlShare::getInstance()->getUnsharedCurlHandle();

    if (handle == nullptr)
        throw VTHttp::HttpException (CURLE_FAILED_INIT, curl_easy_strerror (CURLE_FAILED_INIT));

    auto* form = curl_mime_init (handle);

    for (const auto& [name, value] : params)
    {
        // Parameters of any other kind are left out of the form without an error.
        if (value.second != TextPart && value.second != FilePart)
            continue;

        auto* part = curl_mime_addpart (form);
        curl_mime_name (part, name.toRawUTF8());

        // A file part is read during the transfer; libcurl names it after the file and picks its type.
        if (value.second == TextPart)
            curl_mime_data (part, value.first.toRawUTF8(), CURL_ZERO_TERMINATED);
        else
            curl_mime_filedata (part, value.first.toRawUTF8());
    }

    // No Content-Type is set here: libcurl adds the multipart one itself, with the boundary it has
    // chosen. Each append may return a new list head, so the result has to be kept.
    auto* headers = curl_slist_append (nullptr, "Accept: application/json");
    headers = VTHttp::appendAuthorization (headers, token);

    juce::MemoryOutputStream received;
    VTHttp::setTransferOptions (handle, url, headers, received, staticUploadProgress, &progress,
                                VTHttp::getTimeLimits().uploadSeconds);
    curl_easy_setopt (handle, CURLOPT_MIMEPOST, form);

    const auto result = curl_easy_perform (handle);
    progress.progressCallback (-1.0, 1.0);

    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    writeLog (handle, "POST_FORM : " + url, result, {});

    // The form and the header list must outlive the transfer, and the status query and log line
    // above still need the handle. All three are given up before either check below can throw, so
    // a failed upload leaks nothing.
    CurlShare::releaseHandle (handle);
    curl_mime_free (form);
    curl_slist_free_all (headers);

    VTHttp::throwIfFailed (result);

    // Other success codes count as failures as well: a 204 throws with 204 as its code.
    if (status != 200 && status != 201)
        throw VTHttp::HttpException ((int)status, {});

    return received.toString();
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (VTAPI)

VTAPI::VTAPI() : m_environmentsFolder (FoldersManager::getPropertiesFolder().getChildFile ("Environments"))
{
    // At start-up the flags are not known yet, so this normally writes nothing; updateFeaturesState runs it
    // again once they are.
    writeEnvironmentsIntoLocalFiles();
}

VTAPI::~VTAPI()
{
    clearSingletonInstance();
}

void VTAPI::updateFeaturesState()
{
    // Safe to repeat, because files that already exist are skipped.
    writeEnvironmentsIntoLocalFiles();
}

bool VTAPI::isEnvironmentSwitcherEnabled() const
{
    return m_featureManager->checkFeature (Feature::backendSwitcher, FeatureState::enabled);
}

void VTAPI::writeEnvironmentsIntoLocalFiles()
{
    if (!isEnvironmentSwitcherEnabled())
        return;

    m_environmentsFolder.createDirectory();

    for (const auto& name : BUILTIN_ENVIRONMENTS)
    {
        const auto target = m_environmentsFolder.getChildFile (name);

        // An existing file may have been edited, and a folder of that name is not ours to replace.
        if (target.exists())
            continue;

        // Written beside the target and renamed into place, so that no half-written file is ever loaded.
        const auto temporary = m_environmentsFolder.getChildFile ("." + name + ".tmp");
        const auto text = embeddedConfiguration (name);
        bool written = false;
        {
            // The stream opens an existing file at its end, so the truncate call below drops what
            // an interrupted earlier run left behind. The enclosing block closes the file before
            // it is renamed, which Windows requires.
            juce::FileOutputStream out (temporary, environmentWriteBufferSize);

            if (out.openedOk() && out.truncate().wasOk() && out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            {
                // Buffered bytes reach the disk only here, so the status is read after the flush;
                // a full disk may not show before.
                out.flush();
                written = out.getStatus().wasOk();
            }
        }

        // After a failure the target still does not exist, so the next run tries again.
        if (!written || !temporary.moveFileTo (target))
            temporary.deleteFile();
    }
}

// Returns the parsed configuration for m_environmentFile, or the default one when that file is
// missing or unreadable. With nothing selected, m_environmentFile is an empty File and takes the
// same fallback. The fallback changes m_environmentFile and the stored setting, so callers must
// read the member after this call, not before.
juce::var VTAPI::loadConfiguration (const juce::File& defaultFile)
{
    // The default file on disk counts only while the environment switcher is enabled.
    if (m_environmentFile == defaultFile && !isEnvironmentSwitcherEnabled())
        return VTJson::parse (embeddedConfiguration (BUILTIN_ENVIRONMENTS.front()));

    juce::var config;

    if (m_environmentFile.existsAsFile())
        config = VTJson::parseFile (m_environmentFile);

    if (!config.isVoid())
        return config;

    // No file, or no JSON in it: the default environment, from the folder when it is there.
    config = defaultFile.existsAsFile() ? VTJson::parseFile (defaultFile)
                                        : VTJson::parse (embeddedConfiguration (BUILTIN_ENVIRONMENTS.front()));
    // Remembered and saved, so that the next start does not return to a choice that could not be
    // loaded.
    m_environmentFile = defaultFile;

    if (m_userSettings != nullptr)
    {
        m_userSettings->setValue (UserSettings::SELECTED_ENVIRONMENT, defaultFile.getFullPathName());
        m_userSettings->saveIfNeeded();
    }

    return config;
}

// Loads the selected environment and replaces the base URL, endpoint table, probe address and
// flags URL together. It is also the way to apply a file chosen with setEnvironment, since that
// choice is read back from the settings here.
void VTAPI::setUserSettings (juce::PropertiesFile* settings)
{
    jassert (settings != nullptr);
    // Stored before the load below, because loadConfiguration may write its fallback choice into
    // these settings.
    m_userSettings = settings;

    const auto selected = settings != nullptr ? settings->getValue (UserSettings::SELECTED_ENVIRONMENT) : juce::String();
    // juce::File expects an absolute path. An empty or relative setting therefore becomes an empty
    // File, which loadConfiguration treats as no selection.
    m_environmentFile = juce::File::isAbsolutePath (selected) ? juce::File (selected) : juce::File();

    const auto defaultFile = m_environmentsFolder.getChildFile (BUILTIN_ENVIRONMENTS.front());
    const auto config = loadConfiguration (defaultFile);
    const auto endpoints = config["endpoints"];
    const auto apiURL = config["apiURL"].toString();
    const auto onlineCheckURL = config["onlineCheckURL"].toString();

    // Each load starts from an empty table, so that keys missing from this configuration are noticed
    // rather than taken over from the previous environment.
    std::map<Endpoint, EndpointInfo> table;

    // A configuration without an "endpoints" object, or one that did not parse at all, gives null
    // here. The table then stays empty and fails the size check below.
    if (auto* members = endpoints.getDynamicObject())
    {
        for (const auto& [key, endpoint] : ENDPOINTS)
        {
            const juce::Identifier id (key);

            if (!members->hasProperty (id))
                continue;

            const auto member = members->getProperty (id);
            const auto type = ENDPOINTS_TYPE.find (member["Type"].toString());
            // An unknown or missing "Type" word is taken as GET; only a missing member makes the
            // configuration invalid.
            table[endpoint] = { type != ENDPOINTS_TYPE.end() ? type->second : EndpointType::GET, member["Route"].toString() };
        }
    }

    // Only names from ENDPOINTS get into the table, so the sizes agree only when every one was
    // found. Additional members in the file do no harm.
    if (table.size() != ENDPOINTS.size())
    {
        VTLogger::writeToLog ("Invalid environment config", LogLevel::Error);
        // No partial table is published: either every endpoint has its entry or none has.
        table.clear();

        // Only a configuration file of our own folder is removed; one selected elsewhere is left alone.
        if (m_environmentFile.getParentDirectory() == m_environmentsFolder && m_environmentFile.existsAsFile())
            m_environmentFile.deleteFile();

        m_environmentFile = defaultFile;
    }

    {
        // Parsing is done by now, so the lock is held only for the assignments. They share one
        // lock scope so that call never joins the base URL of one environment to a route of
        // another.
        const juce::ScopedLock sl (m_stateLock);
        m_apiURL = apiURL;
        m_endpoints = std::move (table);
        m_onlineCheckURL = onlineCheckURL.isNotEmpty() ? onlineCheckURL : OnlineChecker::DEFAULT_PROBE_ADDRESS;
        m_flagsURL = config["flagsURL"].toString();
    }

    OnlineChecker::setProbeAddress (getOnlineCheckURL());
}

// Records the choice and announces it; m_endpoints and the URLs stay as they are until
// setUserSettings runs again. The loop limits its index to the current listener count: if three
// are registered and the call at index 2 removes two of them, the next index is min(2, 1) - 1 = 0.
void VTAPI::setEnvironment (const juce::File& file)
{
    m_environmentFile = file;

    if (m_userSettings != nullptr)
    {
        m_userSettings->setValue (UserSettings::SELECTED_ENVIRONMENT, file.getFullPathName());
        m_userSettings->saveIfNeeded();
    }

    // Last registered first; a listener may remove itself during its call.
    for (int i = m_listeners.size() - 1; i >= 0; i = juce::jmin (i, m_listeners.size()) - 1)
        m_listeners.getUnchecked (i)->apiEnvironmentChanged();
}

void VTAPI::addListener (Listener* listener)
{
    // A listener added twice is still called once per change.
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTAPI::removeListener (Listener* listener)
{
    m_listeners.removeAllInstancesOf (listener);
}

void VTAPI::setToken (const juce::String& token)
{
    const juce::ScopedLock sl (m_stateLock);
    m_token = token;
}

juce::String VTAPI::getToken() const
{
    const juce::ScopedLock sl (m_stateLock);
    return m_token;
}

juce::String VTAPI::getApiURL() const
{
    const juce::ScopedLock sl (m_stateLock);
    return m_apiURL;
}

std::map<VTAPI::Endpoint, VTAPI::EndpointInfo> VTAPI::getEndpoints() const
{
    // Returns a copy of the whole table, which stays valid when another environment is loaded.
    const juce::ScopedLock sl (m_stateLock);
    return m_endpoints;
}

juce::String VTAPI::getOnlineCheckURL() const
{
    const juce::ScopedLock sl (m_stateLock);
    return m_onlineCheckURL;
}

juce::String VTAPI::getFlagsURL() const
{
    const juce::ScopedLock sl (m_stateLock);
    return m_flagsURL;
}

// Runs one request to its end on the calling thread and returns the answer body. Failures come as
// HttpException; the code 0 marks a call refused here before anything was sent.
juce::String VTAPI::call (Endpoint endpoint, const std::vector<juce::String>& args, const Params& params,
                          VTHttpProgress* progress)
{
    juce::String token;
    juce::String apiURL;
    EndpointInfo info;
    {
        // Everything the request needs is copied in one go and the lock released before the
        // transfer. A slow request thus blocks neither setToken nor a reload, and a token set
        // meanwhile counts from the next call on.
        auto* api = getInstance();
        const juce::ScopedLock sl (api->m_stateLock);
        token = api->m_token;
        apiURL = api->m_apiURL;

        if (const auto entry = api->m_endpoints.find (endpoint); entry != api->m_endpoints.end())
            info = entry->second;
    }

    // Checked on the raw arguments, because encoding would not change them: "." is among the
    // characters that encodePathSegment keeps, so ".." would enter the path as it is.
    for (const auto& argument : args)
    {
        if (isDotSegment (argument))
        {
            VTLogger::writeToLog ("Refused path argument \"" + argument + "\"", LogLevel::Error);
            throw VTHttp::HttpException (0, "Invalid path argument");
        }
    }

    // No slash is put between the two, so the base URL or the route has to bring it.
    const auto url = apiURL + fillRoute (info.route, args);

    // Also what a missing table entry gives: the empty route leaves the base URL.
    if (url.endsWithChar ('/'))
    {
        // The URL is redacted before it is logged, as it may carry credentials or a signed query.
        VTLogger::writeToLog ({ "Invalid url format", LogRedaction::urls (url) }, LogLevel::Error);
        throw VTHttp::HttpException (0, "Invalid url");
    }

    // The shared null object stands in for a missing progress, so postForm can take a reference
    // without a check.
    auto& progressObject = progress != nullptr ? *progress : VTHttpProgress::null;

    switch (info.type)
    {
    case EndpointType::GET:
        // Params are not sent with a GET. Values it needs have to come through args, and a query
        // string can only be part of the route, since a "?" in an argument is encoded.
        return VTHttp::request ("GET", url, {}, token, &progressObject);
    case EndpointType::POST:
    case EndpointType::PUT:
    case EndpointType::PATCH:
    case EndpointType::DELETE:
        return VTHttp::request (methodWord (info.type), url, getBody (params), token, &progressObject);
    case EndpointType::POST_FORM:
        return postForm (url, params, token, progressObject);
    }

    // Reached only when the type is none of the kinds above, as each case returns.
    return {};
}
