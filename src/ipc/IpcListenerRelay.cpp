/*
 * Forwards listener callbacks to a plugin connection for as long as it is attached. Each override
 * goes through with(), which holds the read lock during the call, so callbacks can run side by
 * side while detach() waits for them. After detaching, they do nothing.
 */
#include "ipc/IpcListenerRelay.h"

#include "ipc/IpcServer.h"

void IpcListenerRelay::taskFinished (std::shared_ptr<VTServerTask> task)
{
    // Capturing by reference is enough, because with() runs the function before it returns; the
    // parameter keeps the task alive meanwhile.
    with ([&] (IpcServer& c) { c.taskFinished (task); });
}

void IpcListenerRelay::taskAborted (std::shared_ptr<VTServerTask> task)
{
    with ([&] (IpcServer& c) { c.taskAborted (task); });
}

void IpcListenerRelay::VTMediaLibFileProgressChanged (VTMediaLibFile* item)
{
    with ([&] (IpcServer& c) { c.VTMediaLibFileProgressChanged (item); });
}

void IpcListenerRelay::downloadPackProgressChanged (VTSoundPack* pack)
{
    with ([&] (IpcServer& c) { c.downloadPackProgressChanged (pack); });
}

void IpcListenerRelay::onlineStateChanged (bool isOnline)
{
    with ([&] (IpcServer& c) { c.onlineStateChanged (isOnline); });
}

void IpcListenerRelay::folderChanged (FoldersManager::FolderType type)
{
    with ([&] (IpcServer& c) { c.folderChanged (type); });
}

void IpcListenerRelay::currentUserChanged()
{
    with ([&] (IpcServer& c) { c.currentUserChanged(); });
}

void IpcListenerRelay::filesChanged (juce::Array<VTMediaLibFile*> items)
{
    // The array holds plain pointers, so the relay neither owns the items nor extends their life.
    with ([&] (IpcServer& c) { c.filesChanged (items); });
}

void IpcListenerRelay::downloadStarted (juce::Array<VTMediaLibFile*> items)
{
    with ([&] (IpcServer& c) { c.downloadStarted (items); });
}

void IpcListenerRelay::downloadFinished (juce::Array<VTMediaLibFile*> items)
{
    with ([&] (IpcServer& c) { c.downloadFinished (items); });
}
