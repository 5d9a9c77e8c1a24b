#pragma once

// The independent plugin client (tools/ipcclient/ipc_client.py) as a child process that the tests command line
// by line: each command is a JSON object, each answer one JSON line. While a test waits for an answer the
// message loop runs, so that the server's work on the message thread goes on.
#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <thread>

namespace vt::test
{
class IpcClientProcess
{
public:
    /** Starts the client against the port; throws std::runtime_error when it cannot be started. */
    explicit IpcClientProcess (int port);

    /** Closes its input (the client then ends) and waits for it. */
    ~IpcClientProcess();

    /** Sends one command and returns its answer; an object {"ok": false, "error": "no answer"} when none came
        within the time (the client's own timeouts are shorter). */
    juce::var call (const juce::var& command, int timeoutMs = 20000);

    /** The same, waiting for as long as the work moves on: no answer once the progress mark has stood still for
        stallMs (see runMessageLoopWhileProgressing). */
    juce::var call (const juce::var& command, const ProgressMark& progress, int stallMs);

    /** The processor time the client has used so far (processorTicksOf). */
    juce::int64 processorTicks() const { return processorTicksOf (pid); }

    /** Shorthands for the commands. */
    juce::var connect (const juce::String& name = "a");
    juce::var send (int type, juce::int64 hash, const juce::var& body = {}, const juce::String& name = "a");
    juce::var sendWithoutHash (int type, const juce::var& body = {}, const juce::String& name = "a");
    juce::var sendPayload (const juce::String& text, const juce::String& name = "a");
    juce::var sendBytes (const juce::String& hex, const juce::String& name = "a");
    juce::var recv (double timeoutSeconds = 5.0, const juce::String& name = "a");
    /** The next message of the type answering the hash; pushes passed over are listed under "skipped". */
    juce::var recvReply (int type, juce::int64 requestHash, double timeoutSeconds = 10.0, const juce::String& name = "a");
    juce::var recvType (int type, double timeoutSeconds = 10.0, const juce::String& name = "a");
    /** Every message arriving within the time, under "messages". */
    juce::var collect (double seconds, const juce::String& name = "a");
    bool closedByServer (double timeoutSeconds, const juce::String& name = "a");
    juce::var close (const juce::String& name = "a");

private:
    void readAnswers();

    int pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::thread reader;
    juce::CriticalSection lock;
    std::deque<juce::String> answers;
};

/** A JSON object from key-value pairs. */
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> entries);

/** A JSON array. */
juce::var array (std::initializer_list<juce::var> elements);
} // namespace vt::test
