#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** One message of the plugin protocol: a JSON object with "type", "requestHash", "body" (when there is one)
    and "hash", built by the application (a reply or a push) or read from a received payload (a request). */
class IpcMessage
{
public:
    enum MessageType : int
    {
        INVALID = 0,
        LOAD_SOUNDS = 1,
        LOAD_PACKS = 2,
        LOAD_TAGS = 3,
        DOWNLOAD_FILES = 4,
        PROGRESS_UPDATE = 5,
        LOAD_PACK = 6,
        SET_PACK_FAVORITE = 7,
        TOGGLE_FILES_FAVORITE = 8,
        GET_STATE = 9,
        ONLINE_STATUS = 10,
        FOLDERS_UPDATE = 11,
        USER_UPDATE = 12,
        CANCEL_DOWNLOAD = 13,
        DELETE_FILES = 14,
        CHECK_FOR_UPDATES = 15,
        DOWNLOAD_PACK = 16,
        FILES_UPDATE = 17,
        SHOW_WINDOW = 18,
        CANCEL_PACK_DOWNLOAD = 19
    };

    /** Fills the body of a reply that waits for a task, once the task has ended; called with the message
        itself and a void value. */
    using ReplyBuilder = std::function<void (IpcMessage&, const juce::var&)>;

    /** A message to send: a new object with "type" and then "requestHash"; computes the hash. */
    IpcMessage (MessageType type, ReplyBuilder builder, juce::int64 requestHash);

    /** A received payload: the UTF-8 text parsed; type, hash and requestHash read from it (all 0, and the type
        INVALID, when it is no JSON object). */
    static IpcMessage parse (const juce::MemoryBlock& payload);

    /** Sets or replaces "body" and computes the hash again. */
    void setBody (const juce::var& body);

    /** The request's "body" (void when absent). */
    juce::var getBody() const { return object.getProperty (bodyKey, {}); }

    /** Sets "hash" on the object and writes it as one line of JSON (numbers with at most 15 decimal places). */
    juce::String toJson();

    /** True for the types of which a connection keeps one waiting request: a new one supersedes the earlier. */
    static bool isUniquePerType (const MessageType& type);

    /** True for the types a plugin may send (1 to 19 without the push types). */
    static bool isRequestType (int type);

    /** The identifier of a message whose object lives at the address (see the constructor). */
    static juce::int64 hashOfObjectAt (const void* address);

    /** The envelope's keys. */
    static const juce::Identifier typeKey, hashKey, requestHashKey, bodyKey;

    MessageType type = INVALID;
    juce::var object;
    ReplyBuilder builder;
    juce::int64 hash = 0;
    juce::int64 requestHash = 0;

private:
    IpcMessage() = default;
    void computeHash();
};
