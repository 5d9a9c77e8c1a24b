#include "audio/AudioStream.h"

#include "audio/PlayerCache.h"

#include <curl/curl.h>

AudioStream::AudioStream (PlayerCache* cache, const juce::String& url, const juce::String& key) : m_cache (cache), m_key (key)
{
    m_url = url;
}

AudioStream::~AudioStream()
{
    stopTimer();
    // The engine's thread may still be telling the waiters that the transfer has ended.
    const std::lock_guard<std::mutex> lock (m_newsLock);
}

void AudioStream::waitForNews() const
{
    std::unique_lock<std::mutex> lock (m_newsLock);
    m_news.wait_for (lock, std::chrono::milliseconds (1));
}

void AudioStream::tellWaiters()
{
    // Under the lock: a waiter that has just looked at the counters is already waiting when told, and the
    // stream is not destroyed while it is told (see finishCallback).
    const std::lock_guard<std::mutex> lock (m_newsLock);
    m_news.notify_all();
}

void AudioStream::waitForLength() const
{
    while (m_totalLength < 0 && !m_readerStop && !m_finished)
        waitForNews();
}

juce::int64 AudioStream::getTotalLength()
{
    waitForLength();
    return m_totalLength;
}

bool AudioStream::isExhausted()
{
    waitForLength();

    if (m_readerStop)
        return true;

    // Bytes still on their way are no end: a read waits for them. The end is the announced length, or what
    // had arrived when the transfer ended.
    const juce::int64 position = m_readPosition;
    const juce::int64 total = m_totalLength;
    return (total >= 0 && position >= total) || (m_finished && position >= m_bytesWritten);
}

int AudioStream::read (void* destination, int count)
{
    // The end is that of this read position only: a reader that seeks back (a format tried after another that
    // read to the end) reads on, and the readers are not told to stop for it.
    if (m_totalLength >= 0 && m_readPosition >= m_totalLength)
        return 0;

    waitForLength();
    const juce::int64 total = m_totalLength;

    if (total < 0 || count <= 0)
        return 0;

    const juce::int64 position = m_readPosition;
    const auto wanted = (int)juce::jmin ((juce::int64)count, total - position);

    // The bytes come from the engine's thread. A transfer that has ended without them (failed, cut short)
    // will never bring them: the read ends with what there is, as it does when readers are told to stop.
    while (m_bytesWritten - position < wanted && !m_readerStop && !m_finished)
        waitForNews();

    count = (int)juce::jmin ((juce::int64)wanted, m_bytesWritten - position);

    if (count <= 0 || (juce::int64)m_data.getSize() - position < count)
        return 0;

    memcpy (destination, static_cast<const char*> (m_data.getData()) + position, (size_t)count);
    m_readPosition = position + count;
    return count;
}

bool AudioStream::setPosition (juce::int64 position)
{
    if (position < 0 || position > m_bytesWritten)
        return false;

    m_readPosition = position;
    return true;
}

bool AudioStream::writeCallback (void* bytes, size_t count)
{
    const juce::int64 written = m_bytesWritten;

    // Past the announced length (or with none announced) the bytes are dropped; the transfer goes on.
    if (written + (juce::int64)count > (juce::int64)m_data.getSize())
        return true;

    memcpy (static_cast<char*> (m_data.getData()) + written, bytes, count);
    m_bytesWritten = written + (juce::int64)count;
    tellWaiters();
    return true;
}

void AudioStream::progressCallback (double, double)
{
    if (!m_pauseChange || m_totalLength <= 0 || m_bytesWritten <= 0)
        return;

    if (auto* handle = static_cast<CURL*> (getCurlHandle()))
        curl_easy_pause (handle, m_paused ? CURLPAUSE_RECV : CURLPAUSE_CONT);

    m_pauseChange = false;
}

void AudioStream::finishCallback()
{
    const bool stored = !m_failed && !m_cancelled;
    m_transferFailed = !stored;

    if (stored && m_cache != nullptr)
        m_cache->saveDataAsCache (m_data, m_key);

    // The last thing done: whoever sees the transfer finished may release the stream, and the destructor
    // waits for this lock.
    const std::lock_guard<std::mutex> lock (m_newsLock);
    m_finished = true;
    m_news.notify_all();
}

void AudioStream::headerCallback (char* line, size_t size)
{
    if (m_totalLength >= 0)
        return;

    juce::StringArray tokens;
    tokens.addTokens (juce::String::fromUTF8 (line, (int)strnlen (line, size)), " ", "\"");
    tokens.removeEmptyStrings();

    if (tokens.size() < 2 || !tokens[0].equalsIgnoreCase ("content-length:"))
        return;

    const auto length = tokens[1].getLargeIntValue();

    if (length > maxLength || length < 0)
    {
        // Announced lengths come from outside: nothing is set aside for one that no preview has.
        m_tooLarge = true;
        m_cancelled = true;
        return;
    }

    if ((juce::int64)m_data.getSize() < length)
        m_data.setSize ((size_t)length, true);

    m_totalLength = length;
    tellWaiters();
}

void AudioStream::setPaused (bool paused) noexcept
{
    m_paused = paused;
    m_pauseChange = true;
}

void AudioStream::resumeAfter (int delayMs)
{
    startTimer (delayMs);
}

void AudioStream::timerCallback()
{
    if (m_paused)
    {
        m_paused = false;
        m_pauseChange = true;
    }

    stopTimer();
}
