#include "model/DownloadMediaFileTask.h"

#include "core/VTLogger.h"
#include "model/UpDownThread.h"
#include "model/VTMediaLibFile.h"
#include "server/VTServerTask.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
/** Writes a closed file's data through to the disk (by a descriptor of its own, which syncs the same file). */
bool syncToDisk (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return false;

    const bool synced = ::fsync (fd) == 0;
    return ::close (fd) == 0 && synced;
}

const juce::String temporaryExtension (".vtdown");

/** The name of the n-th candidate for the temporary sibling: "kick.wav.vtdown", then "kick.wav(2).vtdown"... */
juce::File temporarySibling (const juce::File& target, int n)
{
    const auto name = target.getFileName() + (n <= 1 ? juce::String() : "(" + juce::String (n) + ")") + temporaryExtension;
    return target.getSiblingFile (name);
}

/** The n-th candidate as builds before this one named it: "kick.wav (2).vtdown". */
juce::File earlierTemporarySibling (const juce::File& target, int n)
{
    return target.getSiblingFile (target.getFileName() + " (" + juce::String (n) + ")" + temporaryExtension);
}

/** The temporary files of the transfers of this process, by full path: each from the moment its transfer has
    chosen the name until the transfer is destroyed. A temporary file not listed here is stale (left by a
    process that was killed) and may go. */
std::mutex reservedLock;

std::set<std::string>& reservedNames()
{
    static std::set<std::string> names;
    return names;
}

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

/** Removes the entry when it is a stale temporary file: a regular file that no transfer of this process has
    reserved. Links, folders and anything else stay. Called with reservedLock held, so that no transfer takes
    the name meanwhile. True when removed. */
bool removeIfStale (const std::string& path)
{
    struct stat info;

    if (reservedNames().count (path) > 0 || ::lstat (path.c_str(), &info) != 0 || !S_ISREG (info.st_mode))
        return false;

    return ::unlink (path.c_str()) == 0;
}

/** Removes the stale temporary files of the target: its candidates in turn, up to the first name that is free.
    The names are looked at without the lock (other transfers choose and create theirs meanwhile); only a name
    that is there takes it, and is removed only if no transfer has reserved it by then. With `present`, the
    temporary names of the target's folder read beforehand, a name is there when it is among them. */
void removeStaleSiblings (const juce::File& target, const std::unordered_set<std::string>* present = nullptr)
{
    // The folder held no temporary file at all: nothing to look at.
    if (present != nullptr && present->empty())
        return;

    for (const auto& candidate : { temporarySibling, earlierTemporarySibling })
    {
        for (int n = 1; n < 1000; ++n)
        {
            const auto file = candidate (target, n);
            const auto path = pathOf (file);
            struct stat info;

            if (present != nullptr ? present->count (file.getFileName().toStdString()) == 0 : ::lstat (path.c_str(), &info) != 0)
            {
                // The earlier builds' names start at 2.
                if (n > 1)
                    break;

                continue;
            }

            const std::lock_guard<std::mutex> lock (reservedLock);
            removeIfStale (path);
        }
    }
}

/** The names in the folder that end like a temporary file's; empty when it cannot be read. */
std::unordered_set<std::string> temporaryNamesIn (const juce::File& folder, bool& present)
{
    std::unordered_set<std::string> names;
    const auto extension = temporaryExtension.toStdString();
    DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    present = dir != nullptr;

    if (dir == nullptr)
        return names;

    while (const auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);

        if (name.size() > extension.size() && name.compare (name.size() - extension.size(), std::string::npos, extension) == 0)
            names.insert (name);
    }

    ::closedir (dir);
    return names;
}

/** True when something (a file, a folder, a link, even a dangling one) has this name. */
bool nameTaken (const juce::File& f)
{
    struct stat info;
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0;
}

/** The first candidate that no entry has and no transfer of this process has reserved. With `present`, the
    temporary names of the target's folder read beforehand, only a name among them is looked for on disk (a name
    taken since then fails to be created and the next one is taken, see createTemporaryFile). */
juce::File firstFreeSibling (const juce::File& target, const std::unordered_set<std::string>* present = nullptr)
{
    for (int n = 1;; ++n)
    {
        auto candidate = temporarySibling (target, n);

        if (reservedNames().count (pathOf (candidate)) > 0)
            continue;

        if (present != nullptr && present->count (candidate.getFileName().toStdString()) == 0)
            return candidate;

        if (!nameTaken (candidate))
            return candidate;
    }
}

bool isSuccessStatus (int status) noexcept
{
    return status >= 200 && status <= 299;
}
} // namespace

//==============================================================================
DownloadMediaFileTask::Folders::Folder& DownloadMediaFileTask::Folders::get (const juce::File& folder)
{
    const auto key = pathOf (folder);

    if (const auto found = m_folders.find (key); found != m_folders.end())
        return found->second;

    auto& made = m_folders[key];
    made.temporaryNames = temporaryNamesIn (folder, made.present);
    return made;
}

//==============================================================================
DownloadMediaFileTask::DownloadMediaFileTask (const juce::String& url, VTMediaLibFile* file, VTServerTask* parentTask,
                                              FinishedFunction onFinished)
    : m_parentTask (parentTask), m_file (file), m_onFinished (std::move (onFinished))
{
    m_url = url;
    readItem (file);

    if (file != nullptr)
        m_targetFile = file->getItemAsFile();

    if (m_targetFile != juce::File())
    {
        m_targetFile.getParentDirectory().createDirectory();

        // The target is downloaded again: what a killed process left of an earlier download goes first.
        removeStaleSiblings (m_targetFile);
        chooseTemporaryName();
    }
}

DownloadMediaFileTask::DownloadMediaFileTask (const juce::String& url, VTMediaLibFile* file, const juce::File& target,
                                              Folders& folders, VTServerTask* parentTask, FinishedFunction onFinished)
    : m_parentTask (parentTask), m_file (file), m_onFinished (std::move (onFinished))
{
    m_url = url;
    readItem (file);
    m_targetFile = file != nullptr ? target : juce::File();

    if (m_targetFile != juce::File())
    {
        const auto parent = m_targetFile.getParentDirectory();
        auto& folder = folders.get (parent);

        if (!folder.present)
            folder.present = parent.createDirectory().wasOk();

        removeStaleSiblings (m_targetFile, &folder.temporaryNames);
        chooseTemporaryName (&folder.temporaryNames);
    }
}

void DownloadMediaFileTask::readItem (VTMediaLibFile* file)
{
    if (file == nullptr)
        return;

    // A list load may be refreshing the item meanwhile: its size and digest are read from a copy.
    const auto d = file->snapshot();
    m_totalDataSize = d.size;
    m_expectedSize = juce::jmax ((juce::int64)0, d.size);

    if (const auto hash = d.hash.toLowerCase(); Fingerprint::isWellFormed (hash))
        m_expectedHash = hash;
}

void DownloadMediaFileTask::chooseTemporaryName (const std::unordered_set<std::string>* present)
{
    const std::lock_guard<std::mutex> lock (reservedLock);
    m_tempFile = firstFreeSibling (m_targetFile, present);
    reservedNames().insert (pathOf (m_tempFile));
}

DownloadMediaFileTask::~DownloadMediaFileTask()
{
    closeTemporaryFile (false);
    discardTemporaryFile();

    if (m_tempFile != juce::File())
    {
        const std::lock_guard<std::mutex> lock (reservedLock);
        reservedNames().erase (pathOf (m_tempFile));
    }
}

int DownloadMediaFileTask::removeStaleTemporaryFiles (const juce::File& folder)
{
    namespace fs = std::filesystem;

    if (folder.getFullPathName().isEmpty())
        return 0;

    int removed = 0;
    std::error_code error;
    fs::recursive_directory_iterator walk (fs::u8path (pathOf (folder)), fs::directory_options::skip_permission_denied, error);

    // Links are not followed (the walk's default), and hidden folders (the library's own ".misc") are left out.
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment (error))
    {
        const auto name = walk->path().filename().string();

        if (!name.empty() && name[0] == '.')
        {
            std::error_code kindError;

            if (walk->is_directory (kindError))
                walk.disable_recursion_pending();

            continue;
        }

        if (name.size() <= (size_t)temporaryExtension.length()
            || name.compare (name.size() - (size_t)temporaryExtension.length(), std::string::npos,
                             temporaryExtension.toStdString())
                != 0)
            continue;

        const std::lock_guard<std::mutex> lock (reservedLock);

        if (removeIfStale (walk->path().string()))
            ++removed;
    }

    return removed;
}

//==============================================================================
void DownloadMediaFileTask::startCallback()
{
    closeTemporaryFile (false);
    discardTemporaryFile();

    m_writeFailed = false;
    m_lastStatus = 0;
    m_lastReported = 0.0;
    m_digest = std::make_unique<Fingerprint::Builder>();
    m_bytesWritten = 0;

    if (!createTemporaryFile())
        VTLogger::writeToLog ("DownloadMediaFileTask: cannot create a temporary file for " + m_targetFile.getFullPathName(),
                              LogLevel::Error);
}

bool DownloadMediaFileTask::createTemporaryFile()
{
    if (m_targetFile == juce::File())
        return false;

    // O_EXCL with O_NOFOLLOW: the file is always a new one of ours, never a file or link already there. A
    // name taken (by anything, a dangling link too) fails with EEXIST and moves on to the next one, as does a
    // name another transfer has reserved. The name this transfer has reserved is opened without the lock (no
    // other transfer takes or removes it); another name is reserved under the lock before it is opened, and
    // given up again when it cannot be.
    for (int attempt = 0, n = 1; attempt < 100; ++attempt, ++n)
    {
        auto candidate = temporarySibling (m_targetFile, n);
        const bool ours = candidate == m_tempFile;

        if (!ours)
        {
            const std::lock_guard<std::mutex> lock (reservedLock);

            if (!reservedNames().insert (pathOf (candidate)).second)
                continue;
        }

        const int fd
            = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        const int openError = errno;

        if (fd >= 0)
        {
            m_fd = fd;

            if (!ours)
            {
                const std::lock_guard<std::mutex> lock (reservedLock);
                reservedNames().erase (pathOf (m_tempFile));
                m_tempFile = candidate;
            }

            m_created = true;
            return true;
        }

        if (!ours)
        {
            const std::lock_guard<std::mutex> lock (reservedLock);
            reservedNames().erase (pathOf (candidate));
        }

        if (openError != EEXIST && openError != ELOOP)
            return false;
    }

    return false;
}

bool DownloadMediaFileTask::writeCallback (void* data, size_t size)
{
    if (m_fd < 0 || m_writeFailed)
    {
        m_writeFailed = true;
        return false;
    }

    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = ::write (m_fd, bytes, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            m_writeFailed = true;
            return false;
        }

        if (m_digest != nullptr)
            m_digest->update (bytes, (size_t)written);

        m_bytesWritten += (unsigned long long)written;
        bytes += written;
        size -= (size_t)written;
    }

    return true;
}

void DownloadMediaFileTask::headerCallback (char* data, size_t size)
{
    // Every status line ("HTTP/1.1 200 OK", "HTTP/2 200"); the last one is the answer's. The other lines are
    // not looked at.
    if (size < 5 || std::memcmp (data, "HTTP/", 5) != 0)
        return;

    const juce::String line (data, size);
    m_lastStatus = line.fromFirstOccurrenceOf (" ", false, false).trimStart().getIntValue();
}

bool DownloadMediaFileTask::cancelCallback()
{
    return m_parentTask != nullptr && (m_parentTask->m_aborted || m_parentTask->shouldExit());
}

//==============================================================================
void DownloadMediaFileTask::progressCallback (double total, double now)
{
    if (const auto step = TransferSteps::nextStep (total, now, m_lastReported); step > 0)
        count ((long long)step, true);
}

void DownloadMediaFileTask::progress (DownloadFileTask*, long long bytes)
{
    count (bytes, false);
}

void DownloadMediaFileTask::count (long long bytes, bool fromOwnTransfer)
{
    if (bytes == 0)
        return;

    if (fromOwnTransfer && m_parentTask != nullptr)
        m_parentTask->addProcessedDataSize ((unsigned long long)bytes, true);

    if (bytes > 0)
    {
        m_processedDataSize += (unsigned long long)bytes;

        if (fromOwnTransfer)
            m_ownBytes += (unsigned long long)bytes;
    }
    else
    {
        const auto back = (unsigned long long)(-bytes);
        auto current = m_processedDataSize.load();

        while (!m_processedDataSize.compare_exchange_weak (current, current > back ? current - back : 0))
        {
        }
    }

    const auto total = (double)m_totalDataSize;
    const auto fraction = total > 0.0 ? (double)m_processedDataSize.load() / total : 0.0;
    m_progress = juce::jlimit (0.0, 1.0, fraction);

    for (int i = m_listeners.size(); --i >= 0;)
        if (auto* listener = m_listeners[i])
            listener->progress (this, bytes);

    if (m_file != nullptr)
        m_file->setProgress ((float)m_progress, juce::sendNotificationAsync);
}

void DownloadMediaFileTask::takeBackCountedBytes()
{
    const auto own = m_ownBytes.exchange (0);

    if (own == 0)
        return;

    if (m_parentTask != nullptr)
        m_parentTask->removeProcessedDataSize (own, true);

    count (-(long long)own, false);
}

//==============================================================================
void DownloadMediaFileTask::closeTemporaryFile (bool keepData, bool sync)
{
    if (m_fd < 0)
        return;

    if (keepData && sync && ::fsync (m_fd) != 0)
        m_writeFailed = true;

    if (::close (m_fd) != 0 && keepData)
        m_writeFailed = true;

    m_fd = -1;
}

void DownloadMediaFileTask::discardTemporaryFile()
{
    if (m_created)
        ::unlink (m_tempFile.getFullPathName().toRawUTF8());

    m_created = false;
}

bool DownloadMediaFileTask::isTheServicesFile()
{
    m_receivedDigest = m_digest != nullptr ? m_digest->finish() : juce::String();

    const bool sizeMatches = m_expectedSize <= 0 || m_bytesWritten == (unsigned long long)m_expectedSize;
    const bool hashMatches = m_expectedHash.isEmpty() || m_receivedDigest == m_expectedHash;

    if (sizeMatches && hashMatches)
        return true;

    VTLogger::writeToLog ("DownloadMediaFileTask: what arrived for " + m_targetFile.getFullPathName()
                              + " is not the service's file (" + juce::String (m_bytesWritten) + " bytes, SHA-256 "
                              + m_receivedDigest + "; the service gives "
                              + (m_expectedSize > 0 ? juce::String (m_expectedSize) + " bytes" : juce::String ("no size")) + ", "
                              + (m_expectedHash.isNotEmpty() ? "SHA-256 " + m_expectedHash : juce::String ("no hash")) + ")",
                          LogLevel::Error);
    return false;
}

void DownloadMediaFileTask::finishCallback()
{
    m_transferred
        = !m_failed && isSuccessStatus (m_lastStatus) && m_created && m_fd >= 0 && !m_writeFailed && isTheServicesFile();

    if (m_handOver == nullptr)
    {
        closeTemporaryFile (m_transferred, true);
        completeOnDisk();
        return;
    }

    // Closed at once, so that a transfer waiting for its completion holds no descriptor; its bytes reach the
    // disk where it is completed.
    closeTemporaryFile (m_transferred, false);
    m_syncPending = m_transferred;
    m_handOver (this);
}

void DownloadMediaFileTask::completeOnDisk()
{
    if (std::exchange (m_syncPending, false) && !syncToDisk (m_tempFile))
        m_writeFailed = true;

    bool inPlace = false;

    if (m_transferred && !m_writeFailed)
    {
        // rename replaces the item's file in one step; the old file stays whole until then.
        inPlace = std::rename (m_tempFile.getFullPathName().toRawUTF8(), m_targetFile.getFullPathName().toRawUTF8()) == 0;

        if (inPlace)
            m_created = false;
        else
            VTLogger::writeToLog ("DownloadMediaFileTask: cannot move the download into " + m_targetFile.getFullPathName(),
                                  LogLevel::Error);
    }

    if (!inPlace)
    {
        discardTemporaryFile();
        m_failed = true;
        takeBackCountedBytes();
    }

    if (m_onFinished)
        m_onFinished (this, m_file);
}
