#pragma once

#include "core/FoldersManager.h"
#include "core/VTMap.h"
#include "ipc/IpcFrameReader.h"
#include "ipc/IpcMessage.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "server/VTServerTask.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <set>

class JsonLineWriter;
class VTIpcServer;
class IpcListenerRelay;

/** One connected plugin: reads its frames on a thread of its own, handles each request (IpcRequests.cpp),
    keeps the replies that wait for a background task, and sends replies and pushes as framed JSON.

    Requests that arrive while nobody is signed in, or before the connection has been initialised for the
    signed-in user, wait in a queue (at most IpcCommon::MAX_QUEUED_REQUESTS, IpcCommon::MAX_QUEUED_BYTES, and
    the server's share of IpcCommon::MAX_ALL_QUEUED_BYTES) and are handled, oldest first, on the reader thread
    once it is initialised. Sign-out releases the connection's registrations with the user's services; the next
    sign-in initialises it again.

    Sound loads run one at a time per connection: a load that arrives while one runs asks that one to stop
    and waits for it to end; a later load takes the waiting one's place, which is answered at once.

    Every service, task, item and pack hears the connection through a listener relay, never the connection
    itself: the relay outlives the connection, and once the connection is going no callback, reply or push
    reaches it (see IpcListenerRelay). */
class IpcServer
{
public:
    /** Takes over the connected socket; reading starts with startReading. */
    IpcServer (VTIpcServer& owner, int socketHandle);

    /** Closes the socket, stops the reader thread and removes every registration of the connection. Waiting
        requests are not answered. Message thread. */
    ~IpcServer();

    /** Registers with the user's services, sends the folders and the user, then has the reader thread handle
        the queued requests oldest first. Does nothing when already initialised. */
    void init();

    /** Sign-out: removes the registrations made by init and on items and packs; requests are queued until the
        next init. Message thread, before the user's services are deleted. */
    void release();

    /** Handles one received payload (IpcRequests.cpp). */
    void processMessage (const juce::MemoryBlock& payload);

    /** Sets the message's "hash" and writes it as one frame under the send lock; false when nothing or not the
        whole frame could be written (no socket yet, peer gone, send timed out). */
    bool sendIpcMessage (const IpcMessage& message);

    /** Takes the reply that waits for the task out of the pending requests; empty when there is none. */
    std::shared_ptr<IpcMessage> removeMessageAndReturn (std::shared_ptr<VTServerTask> task);

    /** Called once the connection is among the server's connections: sends the folders while a user is signed
        in, then the online state, and starts the reader thread. */
    void connectionMade();

    bool isInitialised() const;
    int getQueuedCount() const;
    size_t getQueuedBytes() const;
    int getPendingCount() const;
    /** True while a sound load of this connection runs or waits. */
    bool hasSoundLoad() const;

    /** How many times the body of the state reply has been written as text: once, and again only after the
        folders, the user's profile or the library's update date changed. */
    int getStateBodyWrites() const noexcept { return stateReply.bodyWrites.load(); }

    //==============================================================================
    // What the relay hands on (the services' listener callbacks).
    void taskFinished (std::shared_ptr<VTServerTask> task);
    void taskAborted (std::shared_ptr<VTServerTask> task);
    void VTMediaLibFileProgressChanged (VTMediaLibFile* item);
    void downloadPackProgressChanged (VTSoundPack* pack);
    void onlineStateChanged (bool isOnline);
    void folderChanged (FoldersManager::FolderType type);
    void currentUserChanged();
    void filesChanged (juce::Array<VTMediaLibFile*> items);
    void downloadStarted (juce::Array<VTMediaLibFile*> items);
    void downloadFinished (juce::Array<VTMediaLibFile*> items);

private:
    class ReaderThread;

    /** The calling thread's writer, emptied but for the room of a frame header: the message's JSON goes after
        it, and sendFrame sends the whole. */
    static JsonLineWriter& startFrame();
    bool sendFrame (JsonLineWriter& writer);
    /** Fills in the frame header in the first IpcCommon::HEADER_SIZE bytes of `frame` (the JSON text follows
        them) and sends the frame whole, in one call while the peer keeps reading, under the send lock. */
    bool sendFrame (std::string& frame);

    void readLoop();
    /** False when the payload cannot be kept (the queue is full): the connection then closes. */
    bool messageReceived (juce::MemoryBlock&& payload);
    /** Handles the queued requests once the connection is initialised, and starts a waiting sound load once
        the one before has ended; on the reader thread. */
    void handleWaitingWork();
    void handleQueuedRequests();
    /** Makes the reader thread look at its waiting work now. Any thread. */
    void wakeReader();
    void lost();
    void removeRegistrations();
    void sendItemProgress (VTMediaLibFile* item);

    // Request handling (IpcRequests.cpp).
    void supersede (IpcMessage::MessageType type);
    void waitForTask (std::shared_ptr<VTServerTask> task, IpcMessage::MessageType type, IpcMessage::ReplyBuilder builder,
                      juce::int64 requestHash);
    void replyAtOnce (IpcMessage::MessageType type, juce::int64 requestHash);
    void loadSounds (const juce::var& body, juce::int64 requestHash);
    void startSoundLoad (const juce::var& body, juce::int64 requestHash);
    /** Answers a sound load that never ran with an empty model. */
    void answerUnstartedSoundLoad (juce::int64 requestHash);
    void loadPacks (const juce::var& body, juce::int64 requestHash);
    void loadTags (juce::int64 requestHash);
    void downloadFiles (const juce::var& body, juce::int64 requestHash);
    void loadPack (const juce::var& body, juce::int64 requestHash);
    void setPackFavorite (const juce::var& body, juce::int64 requestHash);
    void toggleFilesFavorite (const juce::var& body, juce::int64 requestHash);
    void getState (juce::int64 requestHash);
    void cancelDownload (const juce::var& body, juce::int64 requestHash);
    void deleteFiles (const juce::var& body, juce::int64 requestHash);
    void downloadPack (const juce::var& body, juce::int64 requestHash);
    void cancelPackDownload (const juce::var& body, juce::int64 requestHash);

    VTIpcServer& owner;
    const int socketHandle;
    std::shared_ptr<IpcListenerRelay> relay;
    std::unique_ptr<ReaderThread> reader;
    IpcFrameReader frames;

    /** Held while one frame is written. */
    juce::CriticalSection sendLock;
    /** False until connectionMade: messages built before then reach nobody. */
    std::atomic<bool> attached { false };
    std::atomic<bool> shuttingDown { false };

    /** For every task started for a request of this connection, the reply that waits for it. */
    VTMap<std::shared_ptr<VTServerTask>, std::shared_ptr<IpcMessage>> pendingRequests;

    /** Held while a request is handled, by init and by release, so that sign-out never meets a request
        half-way. Recursive. */
    juce::CriticalSection processLock;
    /** Guards the queue and the initialised flag. */
    mutable juce::CriticalSection queueLock;
    std::deque<juce::MemoryBlock> queue;
    size_t queuedBytes = 0;
    bool initialised = false;

    /** Wakes the reader thread (an eventfd). */
    int wakeHandle = -1;

    /** The connection's sound load that runs, and the one that waits for it; under soundLoadLock. */
    mutable juce::CriticalSection soundLoadLock;
    std::shared_ptr<VTServerTask> runningSoundLoad;
    struct WaitingLoad
    {
        juce::var body;
        juce::int64 requestHash = 0;
    };
    std::optional<WaitingLoad> waitingSoundLoad;

    /** The state reply's body as text and what it was written from; on the reader thread, under processLock.
        Its address names every state reply of the connection (IpcMessage::hashOfObjectAt). */
    struct StateReply
    {
        /** The user's profile fields that VTUser::getData writes. */
        struct Profile
        {
            int id = 0, permissions = 0;
            juce::uint64 maxAvailableStorage = 0, uploadSpaceUsed = 0, mediaLibrarySpaceUsed = 0;
            juce::String email, name, firstName, lastName, aboutMe, image;

            bool operator== (const Profile& other) const;
        };

        juce::var folders;
        Profile profile;
        juce::int64 lastUpdateDate = 0;
        bool valid = false;
        std::string body;
        std::atomic<int> bodyWrites { 0 };
    };
    StateReply stateReply;

    /** Packs the connection listens to for a download it asked for. */
    juce::CriticalSection packsLock;
    std::set<std::shared_ptr<VTSoundPack>> listenedPacks;
    /** Set once the relay may have been added to a media item. */
    std::atomic<bool> listensToItems { false };

    JUCE_DECLARE_NON_COPYABLE (IpcServer)
};
