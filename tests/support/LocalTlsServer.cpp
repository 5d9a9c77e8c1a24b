/*
 * Makes a short-lived certificate with openssl, writes an nginx configuration around the caller's
 * directives and runs nginx on it as a child process. The constructor does this in a fixed order,
 * since the configuration names the certificate files and the port, and it returns only once the
 * port accepts connections. A step that fails throws instead. The destructor ends the process.
 */
#include "support/LocalTlsServer.h"

#include "support/TestEnvironment.h"

#include <stdexcept>

namespace vt::test
{
namespace
{
juce::String program (const juce::String& name)
{
    // The sbin folders are searched too, as an ordinary user's PATH often leaves them out; the
    // first folder that has the file wins.
    for (const auto* folder : { "/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin" })
        if (const auto file = juce::File (folder).getChildFile (name); file.existsAsFile())
            return file.getFullPathName();

    // A bare name leaves the search to PATH when the program is started.
    return name;
}

int freeLoopbackPort()
{
    // Port 0 makes the system pick a free port. The listener closes on return, which frees the
    // port for nginx to bind.
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    return socket.getBoundPort();
}

void fail (const juce::String& what)
{
    throw std::runtime_error (what.toStdString());
}
} // namespace

LocalTlsServer::LocalTlsServer (const juce::String& serverDirectives)
{
    m_folder = makeTempFolder ("tls-server");
    const auto path = [this] (const char* name) { return m_folder.getChildFile (name).getFullPathName(); };
    // nginx makes body, proxy and the other folders itself, but not the folder above them.
    m_folder.getChildFile ("temp").createDirectory();

    juce::ChildProcess openssl;
    // The address is also given as a subjectAltName, where clients that verify an IP address look
    // for it. -nodes leaves the key unencrypted, so nginx needs no passphrase.
    const juce::StringArray certificate { program ("openssl"),
                                          "req",
                                          "-x509",
                                          "-newkey",
                                          "ec",
                                          "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1",
                                          "-nodes",
                                          "-days",
                                          "1",
                                          "-subj",
                                          "/CN=127.0.0.1",
                                          "-addext",
                                          "subjectAltName=IP:127.0.0.1",
                                          "-keyout",
                                          path ("key.pem"),
                                          "-out",
                                          path ("cert.pem") };

    if (!openssl.start (certificate, juce::ChildProcess::wantStdErr) || !openssl.waitForProcessToFinish (30000)
        || openssl.getExitCode() != 0)
        fail ("cannot make a certificate with openssl");

    m_port = freeLoopbackPort();
    const auto temp = path ("temp");
    juce::String config;
    // With both off, nginx stays the very process that m_process started; a daemon would fork away
    // from it, out of reach of isRunning() and kill(). The temp paths replace built-in ones that
    // an ordinary user may be unable to write.
    config << "master_process off;\n"
           << "daemon off;\n"
           << "worker_processes 1;\n"
           << "error_log " << path ("error.log") << " warn;\n"
           << "pid " << path ("nginx.pid") << ";\n"
           << "events { worker_connections 64; }\n"
           << "http {\n"
           << "    access_log off;\n"
           << "    client_body_temp_path " << temp << "/body;\n"
           << "    proxy_temp_path " << temp << "/proxy;\n"
           << "    fastcgi_temp_path " << temp << "/fastcgi;\n"
           << "    uwsgi_temp_path " << temp << "/uwsgi;\n"
           << "    scgi_temp_path " << temp << "/scgi;\n"
           << "    server {\n"
           << "        listen 127.0.0.1:" << m_port << " ssl http2;\n"
           << "        ssl_certificate " << path ("cert.pem") << ";\n"
           << "        ssl_certificate_key " << path ("key.pem") << ";\n"
           << serverDirectives << "\n"
           << "    }\n"
           << "}\n";
    m_folder.getChildFile ("nginx.conf").replaceWithText (config);

    // -e sends errors that come before the configuration is read to the same log, which the
    // failure message below quotes.
    const juce::StringArray command { program ("nginx"),          "-c", path ("nginx.conf"), "-p",
                                      m_folder.getFullPathName(), "-e", path ("error.log") };

    if (!m_process.start (command, 0))
        fail ("cannot start nginx");

    // A process that has ended also stops the wait, so a bad directive fails at once and not after
    // 20 s. That is why isRunning() is asked again below.
    const bool listening = waitUntil (
        [this]
        {
            juce::StreamingSocket probe;
            return !m_process.isRunning() || probe.connect ("127.0.0.1", m_port, 200);
        },
        20000);

    if (!listening || !m_process.isRunning())
        fail ("nginx did not start: " + m_folder.getChildFile ("error.log").loadFileAsString());
}

LocalTlsServer::~LocalTlsServer()
{
    m_process.kill();
    m_process.waitForProcessToFinish (5000);
}

juce::String LocalTlsServer::baseUrl() const
{
    return "https://127.0.0.1:" + juce::String (m_port) + "/";
}
} // namespace vt::test
