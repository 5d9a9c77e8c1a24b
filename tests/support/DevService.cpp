/*
 * Runs the emulator as a child process and talks to it over HTTP. The constructor starts it,
 * learns the port from a file in the data folder and then probes until an answer comes; baseUrl(),
 * and so each request, depends on that port. The control calls for faults, the request log,
 * signing and signing in are thin wrappers around send(), which blocks and uses a new curl handle
 * per call. A transfer that fails shows as status 0, which the wrappers either turn into an
 * exception or pass on as an empty result.
 */
#include "support/DevService.h"

#include "core/CurlRules.h"
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "core/VTJson.h"
#include "support/TestEnvironment.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vt::test
{
namespace
{
// Curl may deliver one body in several pieces, so each is appended. Returning anything but the
// full byte count would make curl abort the transfer.
size_t appendToString (char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*> (target)->append (data, size * count);
    return size * count;
}
/** The process id of this process's child whose command line holds the argument; 0 when there is none. */
int childProcessWithArgument (const juce::String& argument)
{
    const auto parent = (int)::getpid();

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // Names that are not numbers, such as "self", give 0 and are skipped below.
        const auto pid = entry.getFile().getFileName().getIntValue();

        if (pid <= 0)
            continue;

        // A process can end between the listing and this read; the text is then empty and the
        // field count below rules it out.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The name may itself hold spaces or brackets, so splitting starts after the last ")": "42
        // (a) b) S 7 1" leaves "S", "7", "1", and the parent is 7.
        auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
        fields.removeEmptyStrings();

        // After the name: the state, then the parent's id.
        if (fields.size() < 2 || fields[1].getIntValue() != parent)
            continue;

        // The arguments, each ended by a zero byte.
        juce::MemoryBlock commandLine;
        entry.getFile().getChildFile ("cmdline").loadFileAsData (commandLine);
        std::string arguments (static_cast<const char*> (commandLine.getData()), commandLine.getSize());
        // A zero byte would end the string at the first argument; with newlines the search covers
        // the whole command line.
        std::replace (arguments.begin(), arguments.end(), '\0', '\n');

        if (juce::String::fromUTF8 (arguments.data(), (int)arguments.size()).contains (argument))
            return pid;
    }

    return 0;
}
} // namespace

DevService::DevService (const char* catalogue)
{
    m_dataFolder = makeTempFolder ("devservice");

    const auto script = getSourceRoot().getChildFile ("tools/devservice/devservice.py");
    // The seeded state comes from the build's template; the emulator ends with this process, however it ends.
    juce::StringArray command {
        VT_PYTHON,    script.getFullPathName(),   "--data",   m_dataFolder.getFullPathName(), "--test", "--quiet",
        "--template", VT_DEVSERVICE_TEMPLATE_DIR, "--parent", juce::String ((int)::getpid())
    };

    if (catalogue != nullptr)
        command.addArray ({ "--catalogue", catalogue });

    // Flag 0 asks for neither output stream, as nothing here reads them.
    if (!m_process.start (command, 0))
        throw std::runtime_error ("cannot start the service emulator");

    // The first start of a catalogue also seeds its template, which takes long on a loaded machine: the wait
    // lasts while the emulator works, and gives up once it has used no processor time for a while.
    const auto portFile = m_dataFolder.getChildFile ("port");
    int pid = 0;
    // The measure of progress for both waits. The child is looked up again until found, since
    // right after the start it may not show its own command line yet; the data folder's path tells
    // it from other children.
    const auto working = [&]
    {
        if (pid <= 0)
            pid = childProcessWithArgument (m_dataFolder.getFullPathName());
        return juce::String (processorTicksOf (pid));
    };
    // The wait also ends when the process exits, so an early exit is noticed at once. That is why
    // the port file is checked again afterwards.
    const bool started = waitWhileProgressing ([&] { return portFile.existsAsFile() || !m_process.isRunning(); }, working, 20000);

    if (!started || !portFile.existsAsFile())
        throw std::runtime_error ("the service emulator did not start");

    m_port = portFile.loadFileAsString().trim().getIntValue();
    // The port file can be there before the lookup has succeeded, so one more try is made; the id
    // stays 0 if that finds nothing.
    m_pid = pid > 0 ? pid : childProcessWithArgument (m_dataFolder.getFullPathName());

    // A refused connection leaves the status at 0, so the probe is repeated until the emulator
    // answers with 204.
    if (!waitWhileProgressing ([&] { return send ("GET", "probe").status == 204; }, working, 10000))
        throw std::runtime_error ("the service emulator does not answer");
}

DevService::~DevService()
{
    m_process.kill();
    // kill() only requests the end; this gives the process up to 5 s to be gone.
    m_process.waitForProcessToFinish (5000);
}

juce::String DevService::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String (m_port) + "/";
}
juce::String DevService::apiUrl() const
{
    return baseUrl() + "api/v3/";
}
juce::File DevService::environmentFile() const
{
    return m_dataFolder.getChildFile ("LocalEnvironment");
}

juce::File DevService::installEnvironment (juce::PropertiesFile& settings) const
{
    auto folder = FoldersManager::getPropertiesFolder().getChildFile ("Environments");
    folder.createDirectory();
    auto installed = folder.getChildFile ("LocalEnvironment");
    environmentFile().copyFileTo (installed);
    settings.setValue (UserSettings::SELECTED_ENVIRONMENT, installed.getFullPathName());
    // Written at once, so that a process reading the settings file from now on finds the
    // selection.
    settings.saveIfNeeded();
    return installed;
}

void DevService::injectFault (const juce::var& rule) const
{
    // A rejected rule throws, because the test would otherwise go on without the fault it relies
    // on.
    const auto answer = send ("POST", "_test/faults", juce::JSON::toString (rule, true), { "Content-Type: application/json" });
    if (answer.status != 200)
        throw std::runtime_error (("fault rejected: " + answer.body).toStdString());
}

void DevService::clearFaults() const
{
    send ("DELETE", "_test/faults");
}

void DevService::releaseHeldAnswers() const
{
    if (send ("POST", "_test/faults/release").status != 200)
        throw std::runtime_error ("held answers not released");
}

juce::Array<juce::var> DevService::recentRequests() const
{
    // An empty array means either no requests or an answer that was not a JSON array.
    const auto parsed = juce::JSON::parse (send ("GET", "_test/requests").body);
    if (auto* array = parsed.getArray())
        return *array;
    return {};
}

void DevService::forgetRequests() const
{
    send ("DELETE", "_test/requests");
}

juce::String DevService::signedUrl (const juce::String& path, int lifetimeSeconds) const
{
    // With or without a leading slash the path gets exactly one, and it is escaped as a parameter:
    // "files/a" becomes "path=%2Ffiles%2Fa&lifetime=3600".
    const auto query = "path=" + juce::URL::addEscapeChars ("/" + path.trimCharactersAtStart ("/"), true)
        + "&lifetime=" + juce::String (lifetimeSeconds);
    const auto answer = send ("GET", "_test/sign?" + query);
    const auto url = VTJson::parse (answer.body)["url"].toString();

    if (answer.status != 200 || url.isEmpty())
        throw std::runtime_error (("cannot sign " + path + ": " + answer.body).toStdString());

    return url;
}

// Unlike signedUrl() this does not throw: a refused sign-in, or an answer without a token, gives
// an empty string.
juce::String DevService::signIn (const juce::String& email, const juce::String& password) const
{
    const auto body
        = "email=" + juce::URL::addEscapeChars (email, true) + "&password=" + juce::URL::addEscapeChars (password, true);
    const auto answer = send ("POST", "api/v3/users/auth/login", body, { "Content-Type: application/x-www-form-urlencoded" });
    return juce::JSON::parse (answer.body)["token"].toString();
}

DevService::Answer DevService::send (const juce::String& method, const juce::String& path, const juce::String& body,
                                     const juce::StringArray& headers) const
{
    Answer answer;
    // The test's own requests keep the application's rules too: no proxy from the environment on loopback.
    auto* curl = CurlRules::newEasyHandle();
    if (curl == nullptr)
        return answer;

    // Curl keeps only the pointer to the header list, so the list must live until the transfer is
    // over and is freed after it.
    std::string received;
    curl_slist* headerList = nullptr;
    for (const auto& header : headers)
        headerList = curl_slist_append (headerList, header.toRawUTF8());

    const auto url = baseUrl() + path;
    curl_easy_setopt (curl, CURLOPT_URL, url.toRawUTF8());
    // This replaces only the method's name; it is the post fields below that make curl send a
    // body.
    curl_easy_setopt (curl, CURLOPT_CUSTOMREQUEST, method.toRawUTF8());
    curl_easy_setopt (curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt (curl, CURLOPT_HTTPHEADER, headerList);
    if (body.isNotEmpty())
        curl_easy_setopt (curl, CURLOPT_COPYPOSTFIELDS, body.toRawUTF8());
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &received);

    // The status is read only after a completed transfer. Bytes received before a failure still
    // end up in the body.
    if (curl_easy_perform (curl) == CURLE_OK)
        curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &answer.status);

    answer.body = juce::String::fromUTF8 (received.data(), (int)received.size());
    curl_slist_free_all (headerList);
    curl_easy_cleanup (curl);
    return answer;
}
} // namespace vt::test
