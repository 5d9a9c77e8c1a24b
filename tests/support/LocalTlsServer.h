#pragma once

#include <juce_core/juce_core.h>

namespace vt::test
{
/** nginx on a free loopback port, speaking HTTP/2 over TLS with a throwaway self-signed certificate made
    for 127.0.0.1, as one process (no master, no daemon) that goes with this object. Everything (certificate,
    configuration, logs) lives in a fresh temporary folder. Needs the nginx and openssl programs. */
class LocalTlsServer
{
public:
    /** Starts nginx with the given directives inside its server block (locations and the like) and waits
        (bounded) until it accepts connections; throws std::runtime_error when it cannot. */
    explicit LocalTlsServer (const juce::String& serverDirectives);
    ~LocalTlsServer();

    int port() const { return m_port; }
    /** "https://127.0.0.1:<port>/" */
    juce::String baseUrl() const;
    /** The PEM file of the certificate, for clients that verify the server against it. */
    juce::File certificateFile() const { return m_folder.getChildFile ("cert.pem"); }

private:
    juce::File m_folder;
    juce::ChildProcess m_process;
    int m_port = 0;

    JUCE_DECLARE_NON_COPYABLE (LocalTlsServer)
};
} // namespace vt::test
