#include "model/DownloadMediaFileTask.h"

#include "core/VTLogger.h"
#include "model/UpDownThread.h"
#include "model/VTMediaLibFile.h"
#include "server/VTServerTask.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

/** The name of the n-th candidate for the temporary sibling: "kick.wav.vtdown", then "kick.wav (2).vtdown"... */
juce::File temporarySibling (const juce::File& target, int n)
{
    const auto name = target.getFileName() + (n <= 1 ? juce::String() : " (" + juce::String (n) + ")") + ".vtdown";
    return target.getSiblingFile (name);
}

/** True when something (a file, a folder, a link, even a dangling one) has this name. */
bool nameTaken (const juce::File& f)
{
    struct stat info;
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0;
}

juce::File firstFreeSibling (const juce::File& target, int from = 1)
{
    for (int n = juce::jmax (1, from);; ++n)
        if (auto candidate = temporarySibling (target, n); !nameTaken (candidate))
            return candidate;
}

bool isSuccessStatus (int status) noexcept
{
    return status >= 200 && status <= 299;
}
} // namespace

//==============================================================================
DownloadMediaFileTask::DownloadMediaFileTask (const juce::String& url, VTMediaLibFile* file, VTServerTask* parentTask,
                                              FinishedFunction onFinished)
    : m_parentTask (parentTask), m_file (file), m_onFinished (std::move (onFinished))
{
    m_url = url;

    if (file != nullptr)
    {
        m_targetFile = file->getItemAsFile();
        m_totalDataSize = file->m_size;
    }

    if (m_targetFile != juce::File())
    {
        m_targetFile.getParentDirectory().createDirectory();
        m_tempFile = firstFreeSibling (m_targetFile);
    }
}

DownloadMediaFileTask::~DownloadMediaFileTask()
{
    closeTemporaryFile (false);
    discardTemporaryFile();
}

//==============================================================================
void DownloadMediaFileTask::startCallback()
{
    closeTemporaryFile (false);
    discardTemporaryFile();

    m_writeFailed = false;
    m_lastStatus = 0;
    m_lastReported = 0.0;

    if (!createTemporaryFile())
        VTLogger::writeToLog ("DownloadMediaFileTask: cannot create a temporary file for " + m_targetFile.getFullPathName(),
                              LogLevel::Error);
}

bool DownloadMediaFileTask::createTemporaryFile()
{
    if (m_targetFile == juce::File())
        return false;

    // O_EXCL with O_NOFOLLOW: the file is always a new one of ours, never a file or link already there.
    // A name taken meanwhile moves on to the next free one.
    for (int attempt = 0, n = 1; attempt < 100; ++attempt, ++n)
    {
        auto candidate = temporarySibling (m_targetFile, n);

        if (nameTaken (candidate))
            continue;

        const int fd
            = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (fd >= 0)
        {
            m_fd = fd;
            m_tempFile = candidate;
            m_created = true;
            return true;
        }

        if (errno != EEXIST && errno != ELOOP)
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

        bytes += written;
        size -= (size_t)written;
    }

    return true;
}

void DownloadMediaFileTask::headerCallback (char* data, size_t size)
{
    // Every status line ("HTTP/1.1 200 OK", "HTTP/2 200"); the last one is the answer's.
    const juce::String line (data, size);

    if (line.startsWith ("HTTP/"))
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

void DownloadMediaFileTask::finishCallback()
{
    m_transferred = !m_failed && isSuccessStatus (m_lastStatus) && m_created && m_fd >= 0;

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
