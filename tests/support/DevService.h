#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vt::test
{
/** The local service emulator (tools/devservice) as a real process on a free loopback port, started in
    test mode on a fresh data folder and stopped when this object goes. */
class DevService
{
public:
    /** Starts the emulator and waits (bounded) until it answers; throws std::runtime_error when it does not.
        `catalogue` ("full", "small" or "none") replaces the test mode's small demo library. */
    explicit DevService (const char* catalogue = nullptr);
    ~DevService();

    static constexpr const char* demoEmail = "demo@velkora.example";
    static constexpr const char* demoPassword = "harbex-demo";
    static constexpr const char* editorEmail = "editor@velkora.example";
    static constexpr const char* editorPassword = "harbex-editor";

    int port() const { return m_port; }
    /** The emulator's process id (for processorTicksOf: a wait on its work lasts while it works). */
    int pid() const { return m_pid; }
    /** "http://127.0.0.1:<port>/" */
    juce::String baseUrl() const;
    /** The API base URL, ending in a slash. */
    juce::String apiUrl() const;
    juce::File dataFolder() const { return m_dataFolder; }
    /** The environment configuration the emulator wrote for the application. */
    juce::File environmentFile() const;

    /** Copies the environment into the properties folder's "Environments" folder, selects it in the
        settings ("SelectedEnvironment") and returns the installed file. */
    juce::File installEnvironment (juce::PropertiesFile& settings) const;

    /** Makes matching requests fail; see tools/devservice/faults.py for the rule's members. */
    void injectFault (const juce::var& rule) const;
    void clearFaults() const;
    /** Lets the answers held so far by "answer_held" rules go. */
    void releaseHeldAnswers() const;

    /** The requests the emulator received since the start or the last forgetRequests(), oldest first. */
    juce::Array<juce::var> recentRequests() const;
    void forgetRequests() const;

    /** The absolute signed address of a file route path such as "files/gen/10/a" (see
        tools/devservice/signing.py), valid for `lifetimeSeconds`; further query parameters may be appended
        with "&". Throws std::runtime_error when the emulator refuses. */
    juce::String signedUrl (const juce::String& path, int lifetimeSeconds = 3600) const;

    /** Signs a demo account in through the API and returns its bearer token. */
    juce::String signIn (const juce::String& email = demoEmail, const juce::String& password = demoPassword) const;

    /** A plain request to the emulator: status and body. */
    struct Answer
    {
        long status = 0;
        juce::String body;
    };
    Answer send (const juce::String& method, const juce::String& path, const juce::String& body = {},
                 const juce::StringArray& headers = {}) const;

private:
    juce::File m_dataFolder;
    juce::ChildProcess m_process;
    int m_port = 0;
    int m_pid = 0;
};
} // namespace vt::test
