/*
 * Serves one connected plugin over a socket: a reader thread cuts the incoming bytes into frames
 * and handles them as requests, while replies and pushed updates are written by whichever thread
 * has them. connectionMade() sends the first state and starts the reader. Requests that arrive
 * before init() or before sign-in wait in a bounded queue, and release() returns the connection to
 * that queueing state after answering what is pending. Tasks and services call back through the
 * relay, which the destructor detaches before it takes anything apart. Where locks nest,
 * processLock is taken before queueLock or soundLoadLock, and sendLock keeps frames from mixing on
 * the socket.
 */
#include "ipc/IpcServer.h"

#include "core/JsonLineWriter.h"
#include "core/VTLogger.h"
#include "ipc/IpcListenerRelay.h"
#include "ipc/VTIpcServer.h"
#include "library/MediaLibManager.h"
#include "library/UserInfoManager.h"
#include "server/OnlineChecker.h"

#include <cerrno>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
/** The room a thread's frame buffer keeps for its next message; a bigger message's room is given back. */
constexpr size_t keptFrameRoom = 64 * 1024;
} // namespace

// Runs the connection's read loop on a thread of its own. It holds a plain reference, so the
// connection must outlive it; the destructor waits for the thread before any member goes.
class IpcServer::ReaderThread : public juce::Thread
{
public:
    explicit ReaderThread (IpcServer& c) : juce::Thread ("IPC connection"), connection (c) { }
    void run() override { connection.readLoop(); }

private:
    IpcServer& connection;
};

//==============================================================================
IpcServer::IpcServer (VTIpcServer& server, int handle)
    : owner (server), socketHandle (handle), relay (std::make_shared<IpcListenerRelay> (this)),
      reader (std::make_unique<ReaderThread> (*this)), wakeHandle (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

IpcServer::~IpcServer()
{
    // Set before the shutdown: from now on sends return false, newly read frames are dropped and
    // the read loop ends without calling lost(). The shutdown then wakes a poll on the socket,
    // whether it waits to read or to write.
    shuttingDown = true;
    ::shutdown (socketHandle, SHUT_RDWR);

    // From here on no callback, reply or push enters this connection; those under way have ended.
    relay->detach();
    // The exit flag goes up before the wake, so the loop finds it set when its poll returns. A
    // timeout of -1 waits as long as the request in hand takes, because the thread must not be
    // killed while it holds locks.
    reader->signalThreadShouldExit();
    wakeReader();
    reader->stopThread (-1);
    // Done after the reader has ended, since its loop may have reported the connection as lost
    // just before shuttingDown was set.
    owner.forgetLostConnection (this);

    removeRegistrations();

    {
        const juce::ScopedReadLock sl (pendingRequests.getLock());

        // The tasks may live on elsewhere, so they must drop the relay. Unlike release(), this
        // sends no replies.
        for (auto& entry : pendingRequests.getMap())
            entry.first->removeListener (relay.get());
    }

    {
        const juce::ScopedLock sl (queueLock);
        queue.clear();
        // The queued bytes were reserved from room that the owner shares among connections;
        // without this the other connections would have less room for good.
        owner.releaseQueuedBytes (queuedBytes);
        queuedBytes = 0;
    }

    {
        const juce::ScopedLock sl (soundLoadLock);
        waitingSoundLoad.reset();

        if (runningSoundLoad != nullptr)
            runningSoundLoad->removeListener (relay.get());

        runningSoundLoad.reset();
    }

    // The handles are closed only after the reader has stopped. Closed earlier, their numbers
    // could be given to other files while the loop still polls them.
    if (wakeHandle >= 0)
        ::close (wakeHandle);

    ::close (socketHandle);
    owner.retireRelay (relay);
}

//==============================================================================
void IpcServer::connectionMade()
{
    // Must come before the pushes below, because sending is refused while attached is false.
    attached = true;

    if (owner.isSignedIn())
        folderChanged (FoldersManager::FolderType::ROOT);

    onlineStateChanged (OnlineChecker::getInstance()->isOnline());
    // Started last, so the state pushed above goes out before the reply to any request the reader
    // handles.
    reader->startThread();
}

// Each turn does the waiting work, polls for up to 100 ms, checks the silence limit and then reads
// one chunk, which may hold part of a frame or several. Every way out of the loop ends in lost(),
// unless the destructor is already at work.
void IpcServer::readLoop()
{
    std::vector<char> buffer (65536);
    const auto connectedAt = juce::Time::getMillisecondCounter();
    auto frameBegunAt = connectedAt;
    bool anyFrame = false;

    while (!reader->threadShouldExit())
    {
        handleWaitingWork();

        pollfd handles[2] = { { socketHandle, POLLIN, 0 }, { wakeHandle, POLLIN, 0 } };
        // If the eventfd could not be made, only the socket is polled. The 100 ms timeout then
        // bounds how long queued work and the exit flag go unnoticed.
        const int ready = ::poll (handles, wakeHandle >= 0 ? 2 : 1, 100);

        if (ready < 0 && errno != EINTR)
            break;

        if (wakeHandle >= 0 && (handles[1].revents & POLLIN) != 0)
        {
            // Reading sets the eventfd's counter back to zero, so several wakes count as one. Left
            // unread, it would make each later poll return at once.
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read (wakeHandle, &count, sizeof (count));
        }

        // A connection that says nothing, or stops half-way through a frame, holds a place of the limit.
        const auto now = juce::Time::getMillisecondCounter();
        // Raised to at least 1 before the cast, as a negative limit would turn into a huge
        // unsigned one.
        const auto limit = (juce::uint32)juce::jmax (1, owner.getSilenceLimit());

        // The unsigned differences stay right when the 32-bit millisecond counter wraps: from
        // 4294967290 to 10 gives 16. A connection that has sent a whole frame and now rests
        // between frames is not closed here, however long it is quiet.
        if ((!anyFrame && now - connectedAt > limit) || (frames.isInsideFrame() && now - frameBegunAt > limit))
        {
            VTLogger::writeToLog ("Plugin connection closed: no whole frame within " + juce::String (limit) + " ms", Error);
            break;
        }

        // A hang-up or an error passes through to recv, which reports the end of the stream and so
        // ends the loop.
        if (ready <= 0 || (handles[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;

        const auto received = ::recv (socketHandle, buffer.data(), buffer.size(), MSG_DONTWAIT);

        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;

        if (received <= 0)
            break;

        const bool wasInsideFrame = frames.isInsideFrame();
        // Once a message is refused, the other frames completed by the same chunk are dropped too,
        // since the connection is about to close.
        bool keep = true;
        bool gotFrame = false;
        const auto state = frames.feed (buffer.data(), (size_t)received,
                                        [&] (juce::MemoryBlock&& payload)
                                        {
                                            gotFrame = true;

                                            if (keep)
                                                keep = messageReceived (std::move (payload));
                                        });

        anyFrame = anyFrame || gotFrame;

        // The clock restarts only when the unfinished frame began in this chunk. A frame that
        // arrives in three pieces keeps the time of the first, so sending it byte by byte does not
        // extend the limit.
        if (frames.isInsideFrame() && (gotFrame || !wasInsideFrame))
            frameBegunAt = now;

        if (!keep)
        {
            VTLogger::writeToLog ("Plugin connection closed: more than " + juce::String (IpcCommon::MAX_QUEUED_REQUESTS)
                                      + " requests or " + juce::String ((juce::int64)IpcCommon::MAX_QUEUED_BYTES)
                                      + " bytes of them waiting for sign-in, or all connections' room for them taken",
                                  Error);
            break;
        }

        if (state == IpcFrameReader::State::BadMagic)
        {
            VTLogger::writeToLog ("Plugin connection closed: a frame without the protocol's magic number", Error);
            break;
        }

        if (state == IpcFrameReader::State::TooLong)
        {
            VTLogger::writeToLog ("Plugin connection closed: a frame announced " + juce::String (frames.getRefusedLength())
                                      + " bytes, more than the limit of " + juce::String (IpcCommon::MAX_FRAME_LENGTH),
                                  Error);
            break;
        }
    }

    if (!shuttingDown)
        lost();
}

// Can be called from any thread. The write's result may be ignored: the handle does not block, and
// a write refused because the counter is full means that a wake is already waiting.
void IpcServer::wakeReader()
{
    if (wakeHandle >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeHandle, &one, sizeof (one));
    }
}

void IpcServer::handleQueuedRequests()
{
    // Oldest first, each under the process lock as a request read now would be.
    for (;;)
    {
        // Taken anew for every request, so that release() can step in between two of them when the
        // caller does not hold the lock already. The conditions are checked again each time for
        // that reason.
        const juce::ScopedLock pl (processLock);
        juce::MemoryBlock payload;

        {
            const juce::ScopedLock ql (queueLock);

            if (!initialised || !owner.isSignedIn() || queue.empty())
                break;

            // The payload is moved out and queueLock let go before processing, so the queue's
            // counters can be read while a request runs. The size is taken after the swap, when
            // payload holds the message.
            payload.swapWith (queue.front());
            queue.pop_front();
            queuedBytes -= payload.getSize();
            owner.releaseQueuedBytes (payload.getSize());
        }

        processMessage (payload);
    }
}

// Runs on the reader thread at every turn of its loop. At most one sound load runs and one waits;
// the waiting one is taken here once the running one has ended.
void IpcServer::handleWaitingWork()
{
    handleQueuedRequests();

    const juce::ScopedLock pl (processLock);
    std::optional<WaitingLoad> next;

    {
        const juce::ScopedLock sl (soundLoadLock);

        // Once its job has returned, the thread of the load before only ends.
        if (runningSoundLoad != nullptr && runningSoundLoad->m_ended)
            runningSoundLoad.reset();

        if (runningSoundLoad != nullptr || !waitingSoundLoad.has_value())
            return;

        // Takes the load and leaves the slot empty in one step under the lock, so it cannot be
        // started here and answered by release() as well.
        next.swap (waitingSoundLoad);
    }

    // Sign-in or initialisation may have ended since the load was put aside. It then gets an
    // answer without being started, so the plugin is not left waiting for its request hash.
    if (isInitialised() && owner.isSignedIn())
        startSoundLoad (next->body, next->requestHash);
    else
        answerUnstartedSoundLoad (next->requestHash);
}

// Only shuts the socket down. The handle stays open until the destructor, because another thread
// may be sending on it.
void IpcServer::lost()
{
    ::shutdown (socketHandle, SHUT_RDWR);
    owner.connectionLost (this);
}

// Returns false only when the message cannot be queued within the limits, which makes the read
// loop close the connection.
bool IpcServer::messageReceived (juce::MemoryBlock&& payload)
{
    // Dropped, but reported as kept, so that a normal shutdown is not logged as an overfull queue.
    if (shuttingDown || reader->threadShouldExit())
        return true;

    const juce::ScopedLock pl (processLock);

    {
        const juce::ScopedLock ql (queueLock);

        if (!owner.isSignedIn() || !initialised)
        {
            const auto size = payload.getSize();

            // The shared room is asked for last, so a message that breaks this connection's own
            // limits reserves nothing from it. For example, with the queue already at
            // MAX_QUEUED_REQUESTS, reserveQueuedBytes() is not called.
            if ((int)queue.size() >= IpcCommon::MAX_QUEUED_REQUESTS || queuedBytes + size > IpcCommon::MAX_QUEUED_BYTES
                || !owner.reserveQueuedBytes (size))
                return false;

            queuedBytes += size;
            queue.push_back (std::move (payload));
            return true;
        }
    }

    // This is the reader thread: requests that waited for sign-in go first.
    handleQueuedRequests();
    processMessage (payload);
    return true;
}

//==============================================================================
void IpcServer::init()
{
    // Held to the end, so no request is processed while the listeners are only partly registered.
    // A second call finds initialised set and changes nothing.
    const juce::ScopedLock pl (processLock);

    {
        const juce::ScopedLock ql (queueLock);

        if (initialised)
            return;
    }

    // Listeners are added before the folders and user are sent. A change in between may be sent
    // twice, but is not missed.
    OnlineChecker::getInstance()->addListener (relay.get());
    FoldersManager::getInstance()->addListener (relay.get());
    UserInfoManager::getInstance()->addListener (relay.get());

    if (auto* manager = MediaLibManager::getInstance())
        manager->addListener (relay.get());

    folderChanged (FoldersManager::FolderType::ROOT);
    currentUserChanged();

    {
        // Set last: until then requests go on queueing, so their replies follow the first folder
        // and user updates.
        const juce::ScopedLock ql (queueLock);
        initialised = true;
    }

    // The queued requests are read and handled on the reader thread, never on the caller's (the message thread).
    wakeReader();
}

void IpcServer::release()
{
    // Waits for a request in progress to finish. Once initialised is false, later requests queue
    // until the next init().
    const juce::ScopedLock pl (processLock);

    {
        const juce::ScopedLock ql (queueLock);
        initialised = false;
    }

    removeRegistrations();

    // The replies still waiting are built now, while what they read still exists: the user's services and
    // their tasks go next.
    std::vector<std::shared_ptr<IpcMessage>> replies;

    {
        const juce::ScopedWriteLock sl (pendingRequests.getLock());

        // Emptying the map under the write lock claims the replies: a task that finishes
        // afterwards finds no entry and sends no second answer. Building and sending wait until
        // the lock is released, so a slow peer does not block the map.
        for (auto& entry : pendingRequests.getMap())
        {
            entry.first->removeListener (relay.get());
            replies.push_back (entry.second);
        }

        pendingRequests.getMap().clear();
    }

    for (auto& reply : replies)
    {
        // A message without a builder is sent with the content it already has.
        if (reply->builder)
            reply->builder (*reply, {});

        sendIpcMessage (*reply);
    }

    // A sound load that waits is answered as well; the one that ran has been.
    std::optional<WaitingLoad> waiting;

    {
        const juce::ScopedLock sl (soundLoadLock);
        waiting.swap (waitingSoundLoad);

        if (runningSoundLoad != nullptr)
            runningSoundLoad->removeListener (relay.get());

        runningSoundLoad.reset();
    }

    if (waiting.has_value())
        answerUnstartedSoundLoad (waiting->requestHash);
}

// Used by both release() and the destructor, so it may run twice. The lookups that do not create a
// singleton keep a late call from bringing back a service that is already gone.
void IpcServer::removeRegistrations()
{
    auto* listener = relay.get();
    OnlineChecker::removeListenerWithoutCreating (listener);
    FoldersManager::removeListenerWithoutCreating (listener);
    UserInfoManager::removeListenerWithoutCreating (listener);

    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
    {
        manager->removeListener (listener);

        // Items that a pack download registered the connection with are not known one by one: every item of the
        // library lets go of it.
        if (listensToItems.exchange (false))
        {
            const juce::ScopedLock sl (manager->m_files.getLock());

            for (auto* item : manager->m_files)
                item->removeListener (listener);
        }
    }

    listensToItems = false;
    std::set<std::shared_ptr<VTSoundPack>> packs;

    {
        // The set is taken under the lock and the listeners are removed after it, so packsLock is
        // not held while calling into a pack. The local shared pointers keep the packs alive
        // meanwhile.
        const juce::ScopedLock sl (packsLock);
        packs.swap (listenedPacks);
    }

    for (auto& pack : packs)
        pack->removeListener (listener);
}

bool IpcServer::isInitialised() const
{
    const juce::ScopedLock ql (queueLock);
    return initialised;
}

int IpcServer::getQueuedCount() const
{
    const juce::ScopedLock ql (queueLock);
    return (int)queue.size();
}

size_t IpcServer::getQueuedBytes() const
{
    const juce::ScopedLock ql (queueLock);
    return queuedBytes;
}

// A load whose job has ended still counts until handleWaitingWork() or release() drops it.
bool IpcServer::hasSoundLoad() const
{
    const juce::ScopedLock sl (soundLoadLock);
    return runningSoundLoad != nullptr || waitingSoundLoad.has_value();
}

int IpcServer::getPendingCount() const
{
    const juce::ScopedReadLock sl (pendingRequests.getLock());
    return (int)pendingRequests.getMap().size();
}

//==============================================================================
bool IpcServer::sendIpcMessage (const IpcMessage& message)
{
    if (!attached || shuttingDown)
        return false;

    auto object = message.object;

    // The var shares its object with the message, so the hash is set on the message's own object
    // and not on a separate copy.
    if (auto* dynamicObject = object.getDynamicObject())
        dynamicObject->setProperty (IpcMessage::hashKey, message.hash);

    // The framework's one-line JSON text as JsonLineWriter writes it.
    auto& writer = startFrame();
    writer.value (object);
    return sendFrame (writer);
}

// Leaves HEADER_SIZE bytes free at the front, which sendFrame() fills in once the length is known.
// The writer is shared by all frames of a thread, so a frame must be sent before the same thread
// starts another.
JsonLineWriter& IpcServer::startFrame()
{
    // One writer per thread, its text used again for the next frame.
    thread_local JsonLineWriter writer;
    writer.restart (IpcCommon::HEADER_SIZE);
    return writer;
}

bool IpcServer::sendFrame (JsonLineWriter& writer)
{
    const bool sent = sendFrame (writer.text());
    // A big frame's room is given back rather than kept by the thread.
    writer.shrinkPast (keptFrameRoom);
    return sent;
}

// Returns true only once the socket has taken every byte, which does not mean that the plugin has
// read them.
bool IpcServer::sendFrame (std::string& frame)
{
    if (!attached || shuttingDown || frame.size() < IpcCommon::HEADER_SIZE)
        return false;

    // The header: magic and length, little-endian.
    const auto length = (std::uint32_t)(frame.size() - IpcCommon::HEADER_SIZE);

    for (int i = 0; i < 4; ++i)
    {
        // Bytes 0 to 3 take the magic number and bytes 4 to 7 the length without the header,
        // lowest byte first. A text of 300 bytes (0x12c) gives 2c 01 00 00.
        frame[(size_t)i] = (char)((IpcCommon::MAGIC >> (8 * i)) & 0xff);
        frame[(size_t)(4 + i)] = (char)((length >> (8 * i)) & 0xff);
    }

    // Held for the whole frame, since a frame can need several sends and another thread's bytes
    // must not land between them. A slow peer therefore also holds up the other senders until the
    // deadline.
    const juce::ScopedLock sl (sendLock);
    std::optional<juce::uint32> deadline;
    size_t sent = 0;

    // The whole frame must be taken within the time limit, however little the peer reads now and then.
    while (sent < frame.size())
    {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // process. MSG_DONTWAIT leaves all waiting to the poll below, where the deadline applies.
        const auto written = ::send (socketHandle, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (written > 0)
        {
            sent += (size_t)written;
            continue;
        }

        if (written < 0 && errno == EINTR)
            continue;

        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // The clock is read only once the peer falls behind: most frames go at once.
            const auto now = juce::Time::getMillisecondCounter();

            if (!deadline.has_value())
                deadline = now + (juce::uint32)IpcCommon::SEND_TIMEOUT_MS;

            pollfd writable { socketHandle, POLLOUT, 0 };

            // Waits only for the time left: if 400 ms remain, the poll lasts at most 400. A
            // timed-out poll also goes round again, for one more try at sending before the
            // deadline check fails.
            if (now < *deadline && (::poll (&writable, 1, (int)(*deadline - now)) >= 0 || errno == EINTR))
                continue;

            // Part of the frame may already be out, so no other frame could follow it on this
            // stream. The shutdown also wakes the reader, whose loop then ends and reports the
            // loss.
            VTLogger::writeToLog ("Plugin connection closed: the plugin has not read for "
                                      + juce::String (IpcCommon::SEND_TIMEOUT_MS) + " ms",
                                  Error);
            ::shutdown (socketHandle, SHUT_RDWR);
        }

        return false;
    }

    return true;
}

// Claims the reply that belongs to a task: the one caller that erases the entry gets the message,
// all others get null. The first look needs only the read lock, so a task without an entry never
// asks for the write lock.
std::shared_ptr<IpcMessage> IpcServer::removeMessageAndReturn (std::shared_ptr<VTServerTask> task)
{
    std::shared_ptr<IpcMessage> message;

    {
        const juce::ScopedReadLock sl (pendingRequests.getLock());
        const auto found = pendingRequests.getMap().find (task);

        if (found == pendingRequests.getMap().end() || found->second == nullptr)
            return {};

        message = found->second;
    }

    // The map was unlocked for a moment, so the entry is searched again and compared with the
    // message seen before.
    const juce::ScopedWriteLock sl (pendingRequests.getLock());
    const auto found = pendingRequests.getMap().find (task);

    // Another thread took it meanwhile: that thread answers.
    if (found == pendingRequests.getMap().end() || found->second != message)
        return {};

    pendingRequests.getMap().erase (found);
    return message;
}

//==============================================================================
void IpcServer::taskFinished (std::shared_ptr<VTServerTask> task)
{
    // A task reports its end once for this connection. The reply is sent only if
    // removeMessageAndReturn() hands it over, as release() may have answered already.
    task->removeListener (relay.get());

    if (auto message = removeMessageAndReturn (task))
    {
        if (message->builder)
            message->builder (*message, {});

        sendIpcMessage (*message);
    }

    // A sound load that waits for this one may start now.
    bool wasSoundLoad = false;

    {
        const juce::ScopedLock sl (soundLoadLock);
        wasSoundLoad = task == runningSoundLoad;
    }

    // If m_ended is not set yet when the reader looks, the load stays in place and the next turn
    // of the loop, at most about 100 ms later when idle, looks again.
    if (wasSoundLoad)
        wakeReader();
}

void IpcServer::taskAborted (std::shared_ptr<VTServerTask> task)
{
    task->removeListener (relay.get());

    if (auto message = removeMessageAndReturn (task))
    {
        // Answered from a thread of its own: the abort may come from a request being handled on the reader
        // thread, under the pending requests' lock.
        auto keeper = relay;
        // The detached thread can outlive the connection, so it captures the relay and the message
        // but not this. It reaches the connection through the relay, which lets nothing in after
        // detach().
        std::thread (
            [keeper, message]
            {
                keeper->with (
                    [&] (IpcServer& connection)
                    {
                        if (message->builder)
                            message->builder (*message, {});

                        connection.sendIpcMessage (*message);
                    });
            })
            .detach();
    }
}

//==============================================================================
void IpcServer::sendItemProgress (VTMediaLibFile* item)
{
    IpcMessage message (IpcMessage::PROGRESS_UPDATE, nullptr, 0);
    auto* body = new juce::DynamicObject();
    const auto progress = item->getProgress();
    body->setProperty ("fileId", item->getLookupId());
    body->setProperty ("progress", (double)progress);

    // The sign of the progress decides what is sent: 0.4 sends just the id and the number, while 0
    // or a negative value adds the cancel id and the item's full data.
    if (progress <= 0.0f)
    {
        body->setProperty ("cancelId", item->m_cancelId.get());
        body->setProperty ("fileData", item->getData());
    }

    // A negative value marks the end of the transfer, so the relay stops listening to this item.
    if (progress < 0.0f)
        item->removeListener (relay.get());

    message.setBody (juce::var (body));
    sendIpcMessage (message);
}

void IpcServer::VTMediaLibFileProgressChanged (VTMediaLibFile* item)
{
    sendItemProgress (item);
}

void IpcServer::downloadPackProgressChanged (VTSoundPack* pack)
{
    IpcMessage message (IpcMessage::PROGRESS_UPDATE, nullptr, 0);
    auto* body = new juce::DynamicObject();
    const float progress = pack->getProgress();
    // The key is made from the id and the offline flag together, so the id alone does not identify
    // a pack to the plugin.
    body->setProperty ("packId", (int)SoundPackId::keyOf (pack->id, pack->offline));
    body->setProperty ("packType", (int)pack->type);
    body->setProperty ("progress", (double)progress);

    if (progress < 0.0f)
    {
        pack->removeListener (relay.get());

        {
            const juce::ScopedLock sl (packsLock);

            // The set is ordered by shared pointer while the callback brings a raw one, so the
            // entry is found by comparing addresses one by one.
            for (auto it = listenedPacks.begin(); it != listenedPacks.end(); ++it)
                if (it->get() == pack)
                {
                    listenedPacks.erase (it);
                    break;
                }
        }

        body->setProperty ("packData", pack->getData());
    }

    message.setBody (juce::var (body));
    sendIpcMessage (message);
}

void IpcServer::onlineStateChanged (bool isOnline)
{
    IpcMessage message (IpcMessage::ONLINE_STATUS, nullptr, 0);
    auto* body = new juce::DynamicObject();
    body->setProperty ("isOnline", isOnline);
    message.setBody (juce::var (body));
    sendIpcMessage (message);
}

// The folder type is ignored: every call sends the complete folder data, so the ROOT passed by
// connectionMade() and init() does not narrow it.
void IpcServer::folderChanged (FoldersManager::FolderType)
{
    IpcMessage message (IpcMessage::FOLDERS_UPDATE, nullptr, 0);
    auto* body = new juce::DynamicObject();
    body->setProperty ("foldersManager", FoldersManager::getInstance()->getData());
    message.setBody (juce::var (body));
    sendIpcMessage (message);
}

void IpcServer::currentUserChanged()
{
    IpcMessage message (IpcMessage::USER_UPDATE, nullptr, 0);
    auto* body = new juce::DynamicObject();
    body->setProperty ("currentUser", UserInfoManager::getInstance()->getCurrentUser()->getData());
    message.setBody (juce::var (body));
    sendIpcMessage (message);
}

void IpcServer::filesChanged (juce::Array<VTMediaLibFile*> items)
{
    IpcMessage message (IpcMessage::FILES_UPDATE, nullptr, 0);
    auto* body = new juce::DynamicObject();
    // Becomes an array with the first append; for an empty list it stays a void value.
    juce::var files;

    for (auto* item : items)
        files.append (item->getData());

    body->setProperty ("files", files);
    message.setBody (juce::var (body));
    sendIpcMessage (message);
}

void IpcServer::downloadStarted (juce::Array<VTMediaLibFile*> items)
{
    for (auto* item : items)
    {
        // Set before the relay is added, so that a removeRegistrations() that runs after the
        // addListener() call knows it has to search the library.
        listensToItems = true;
        item->addListener (relay.get());
        sendItemProgress (item);
    }
}

void IpcServer::downloadFinished (juce::Array<VTMediaLibFile*> items)
{
    // Sends the final state of each item; where the progress is negative, this also ends the
    // listening that downloadStarted() began.
    for (auto* item : items)
        sendItemProgress (item);
}
