/*
 * Turns each call of a test into one JSON line on the standard input of a Python child and one
 * JSON line read back from its standard output. The constructor makes two pipes, forks and starts
 * a reader thread, which cuts the output into lines and queues them under a lock; call() takes the
 * front of that queue while the message loop runs. The other command methods only build a command
 * object and pass it to call(). Answers carry no number here and belong to commands by their order
 * alone, so one command is sent at a time.
 */
#include "ipc/IpcClientProcess.h"

#include "core/VTJson.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace vt::test
{
IpcClientProcess::IpcClientProcess (int port)
{
    int input[2], output[2];

    // Close-on-exec keeps these ends out of other programs started meanwhile: an inherited write
    // end would hold the client's input open after the destructor closed it. The copies made by
    // dup2 lose the flag, so the client keeps descriptors 0 and 1.
    if (::pipe2 (input, O_CLOEXEC) != 0 || ::pipe2 (output, O_CLOEXEC) != 0)
        throw std::runtime_error ("no pipes for the plugin client");

    // Both strings are built before the fork, since the child of a process with several threads
    // should not allocate memory before it executes the new program.
    const auto script = getSourceRoot().getChildFile ("tools/ipcclient/ipc_client.py").getFullPathName().toStdString();
    const auto portText = std::to_string (port);
    pid = ::fork();

    // In the child the pipes become standard input and output. The exit code 127 is reached only
    // if execl fails, and _exit leaves the parent's exit handlers and buffers alone.
    if (pid == 0)
    {
        ::dup2 (input[0], 0);
        ::dup2 (output[1], 1);
        ::close (input[0]);
        ::close (input[1]);
        ::close (output[0]);
        ::close (output[1]);
        ::execl (VT_PYTHON, VT_PYTHON, script.c_str(), "--port", portText.c_str(), "commands", (char*)nullptr);
        ::_exit (127);
    }

    ::close (input[0]);
    ::close (output[1]);

    if (pid < 0)
        throw std::runtime_error ("the plugin client could not be started");

    toChild = input[1];
    fromChild = output[0];
    // The thread starts last, when fromChild is set and nothing more can throw.
    reader = std::thread ([this] { readAnswers(); });
}

IpcClientProcess::~IpcClientProcess()
{
    ::close (toChild);
    int status = 0;

    // WNOHANG makes each check return at once. If the client has not ended when the wait gives up,
    // it is killed and then collected with a blocking waitpid, so no zombie is left.
    if (!waitUntil ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; }, 10000))
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }

    // The reader returns once the ended client's output reports its end, so the join comes after
    // the wait, and the descriptor it reads from is closed only after the join.
    reader.join();
    ::close (fromChild);
}

void IpcClientProcess::readAnswers()
{
    // Kept across reads, because one read may end in the middle of a line or bring several lines.
    std::string line;
    char buffer[4096];

    for (;;)
    {
        const auto got = ::read (fromChild, buffer, sizeof (buffer));

        // Both the end of the output (0) and an error (-1) end the thread; a last line without its
        // newline is dropped.
        if (got <= 0)
            return;

        for (ssize_t i = 0; i < got; ++i)
        {
            if (buffer[i] != '\n')
            {
                line.push_back (buffer[i]);
                continue;
            }

            const juce::ScopedLock sl (lock);
            answers.push_back (juce::String::fromUTF8 (line.data(), (int)line.size()));
            line.clear();
        }
    }
}

juce::var IpcClientProcess::call (const juce::var& command, int timeoutMs)
{
    // An empty mark never changes, so the stall limit works as a plain limit on the whole wait.
    return call (command, [] { return juce::String(); }, timeoutMs);
}

juce::var IpcClientProcess::call (const juce::var& command, const ProgressMark& progress, int stallMs)
{
    // The second argument keeps the JSON on one line, so the added newline is the only one and
    // marks the end of the command.
    const auto text = (juce::JSON::toString (command, true) + "\n").toStdString();

    // After a short or failed write no answer could be expected, so an error object is returned
    // without waiting.
    if (::write (toChild, text.data(), text.size()) != (ssize_t)text.size())
        return object ({ { "ok", false }, { "error", "the client does not take commands" } });

    juce::String answer;
    const bool arrived = runMessageLoopWhileProgressing (
        [&]
        {
            // The condition runs on the waiting thread while the reader may be adding a line, so
            // both take the lock.
            const juce::ScopedLock sl (lock);

            if (answers.empty())
                return false;

            answer = answers.front();
            answers.pop_front();
            return true;
        },
        progress, stallMs);

    if (!arrived)
        return object ({ { "ok", false }, { "error", "no answer" } });

    return VTJson::parse (answer);
}

juce::var IpcClientProcess::connect (const juce::String& name)
{
    return call (object ({ { "op", "connect" }, { "name", name } }));
}

juce::var IpcClientProcess::send (int type, juce::int64 hash, const juce::var& body, const juce::String& name)
{
    auto command = object ({ { "op", "send" }, { "name", name }, { "type", type }, { "hash", hash } });

    // A void body leaves the key out altogether instead of sending null.
    if (!body.isVoid())
        command.getDynamicObject()->setProperty ("body", body);

    return call (command);
}

juce::var IpcClientProcess::sendWithoutHash (int type, const juce::var& body, const juce::String& name)
{
    auto command = object ({ { "op", "send" }, { "name", name }, { "type", type } });

    if (!body.isVoid())
        command.getDynamicObject()->setProperty ("body", body);

    return call (command);
}

juce::var IpcClientProcess::sendPayload (const juce::String& text, const juce::String& name)
{
    return call (object ({ { "op", "send_payload" }, { "name", name }, { "text", text } }));
}

juce::var IpcClientProcess::sendBytes (const juce::String& hex, const juce::String& name)
{
    return call (object ({ { "op", "send_bytes" }, { "name", name }, { "hex", hex } }));
}

juce::var IpcClientProcess::recv (double timeoutSeconds, const juce::String& name)
{
    return call (object ({ { "op", "recv" }, { "name", name }, { "timeout", timeoutSeconds } }));
}

juce::var IpcClientProcess::recvReply (int type, juce::int64 requestHash, double timeoutSeconds, const juce::String& name)
{
    return call (object ({ { "op", "recv_until" }, { "name", name }, { "type", type }, { "requestHash", requestHash },
                           { "timeout", timeoutSeconds } }));
}

juce::var IpcClientProcess::recvType (int type, double timeoutSeconds, const juce::String& name)
{
    return call (object ({ { "op", "recv_until" }, { "name", name }, { "type", type }, { "timeout", timeoutSeconds } }));
}

juce::var IpcClientProcess::collect (double seconds, const juce::String& name)
{
    return call (object ({ { "op", "collect" }, { "name", name }, { "timeout", seconds } }));
}

bool IpcClientProcess::closedByServer (double timeoutSeconds, const juce::String& name)
{
    // An answer without "closed", such as the error object of a timeout, converts to false and so
    // counts as still open.
    return (bool)call (object ({ { "op", "closed" }, { "name", name }, { "timeout", timeoutSeconds } }))["closed"];
}

juce::var IpcClientProcess::close (const juce::String& name)
{
    return call (object ({ { "op", "close" }, { "name", name } }));
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    // The var takes over the reference-counted object, so nobody deletes it by hand. A key given
    // twice keeps its last value.
    auto* result = new juce::DynamicObject();

    for (const auto& entry : entries)
        result->setProperty (entry.first, entry.second);

    return juce::var (result);
}

juce::var array (std::initializer_list<juce::var> elements)
{
    juce::Array<juce::var> result;

    for (const auto& element : elements)
        result.add (element);

    return juce::var (result);
}
} // namespace vt::test
