#pragma once

#include "core/FoldersManager.h"
#include "library/IMediaLibManager.h"
#include "library/UserInfoManager.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "server/OnlineChecker.h"
#include "server/VTServerTask.h"

#include <juce_core/juce_core.h>

class IpcServer;

/** What the services, tasks, items and packs call in place of a plugin connection. Listener lists may call a
    listener once more just after it has removed itself (see AsyncListenerList), and replies run on threads of
    their own: the relay is the small object they reach, and it hands a call on only while its connection is
    there. The connection detaches it first thing when it goes, which waits for calls under way; the server
    keeps the relay a while longer for callers that had already read it from a list. */
class IpcListenerRelay : public VTServerTask::Listener,
                         public VTMediaLibFile::Listener,
                         public VTSoundPack::Listener,
                         public OnlineChecker::Listener,
                         public FoldersManager::Listener,
                         public UserInfoManager::Listener,
                         public IMediaLibManager::Listener
{
public:
    explicit IpcListenerRelay (IpcServer* c) : connection (c) { }

    /** Calls the function with the connection unless it has gone; the connection stays meanwhile. */
    template <typename Function> void with (Function&& function)
    {
        const juce::ScopedReadLock sl (lock);

        if (connection != nullptr)
            function (*connection);
    }

    /** Whether the connection is still there. */
    bool isAttached() const
    {
        const juce::ScopedReadLock sl (lock);
        return connection != nullptr;
    }

    /** No call reaches the connection any more once this returns. */
    void detach()
    {
        const juce::ScopedWriteLock sl (lock);
        connection = nullptr;
    }

    void taskFinished (std::shared_ptr<VTServerTask> task) override;
    void taskAborted (std::shared_ptr<VTServerTask> task) override;
    void VTMediaLibFileProgressChanged (VTMediaLibFile* item) override;
    void downloadPackProgressChanged (VTSoundPack* pack) override;
    void onlineStateChanged (bool isOnline) override;
    void folderChanged (FoldersManager::FolderType type) override;
    void currentUserChanged() override;
    void filesChanged (juce::Array<VTMediaLibFile*> items) override;
    void downloadStarted (juce::Array<VTMediaLibFile*> items) override;
    void downloadFinished (juce::Array<VTMediaLibFile*> items) override;

private:
    mutable juce::ReadWriteLock lock;
    IpcServer* connection;
};
