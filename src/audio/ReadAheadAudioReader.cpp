#include "audio/ReadAheadAudioReader.h"

#include <chrono>
#include <cstring>

ReadAheadAudioReader::ReadAheadAudioReader (juce::AudioFormatReader* source, juce::TimeSliceThread& thread, int framesAhead,
                                            int blockFrames)
    : juce::AudioFormatReader (nullptr, source->getFormatName())
    , m_source (source)
    , m_thread (thread)
    , m_blockFrames (juce::jmax (64, blockFrames))
    , m_ring ((int)source->numChannels, juce::jmax (framesAhead, m_blockFrames))
    , m_block ((int)source->numChannels, m_blockFrames)
{
    sampleRate = source->sampleRate;
    lengthInSamples = source->lengthInSamples;
    numChannels = source->numChannels;
    metadataValues = source->metadataValues;
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

ReadAheadAudioReader::~ReadAheadAudioReader()
{
    // Waits while the thread is inside this client's slice.
    m_thread.removeTimeSliceClient (this);
}

void ReadAheadAudioReader::startReadingAhead()
{
    if (!m_started.exchange (true))
        m_thread.addTimeSliceClient (this);
}

void ReadAheadAudioReader::setReadTimeout (int milliseconds) noexcept
{
    const std::lock_guard<std::mutex> lock (m_mutex);
    m_timeoutMs = juce::jmax (0, milliseconds);
}

int ReadAheadAudioReader::copyHeld (int* const* destChannels, int numDestChannels, int offset, juce::int64 start, int count)
{
    const auto from = start - m_heldStart;

    if (from < 0 || from >= m_held)
        return 0;

    const int frames = juce::jmin (count, m_held - (int)from);
    const int capacity = m_ring.getNumSamples();
    const int ringStart = (int)((m_heldStart + from) % capacity);
    const int first = juce::jmin (frames, capacity - ringStart);

    for (int ch = 0; ch < numDestChannels; ++ch)
    {
        if (destChannels[ch] == nullptr)
            continue;

        auto* dest = reinterpret_cast<float*> (destChannels[ch]) + offset;

        if (ch >= m_ring.getNumChannels())
        {
            juce::FloatVectorOperations::clear (dest, frames);
            continue;
        }

        std::memcpy (dest, m_ring.getReadPointer (ch, ringStart), sizeof (float) * (size_t)first);

        if (frames > first)
            std::memcpy (dest + first, m_ring.getReadPointer (ch, 0), sizeof (float) * (size_t)(frames - first));
    }

    return frames;
}

bool ReadAheadAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                        juce::int64 startSampleInFile, int numSamples)
{
    const auto clearFrom = [&] (int offset, int count)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch]) + offset, count);
    };

    // Past the end: silence, and nothing to wait for.
    const int inside = (int)juce::jlimit ((juce::int64)0, (juce::int64)numSamples, lengthInSamples - startSampleInFile);

    if (inside < numSamples)
        clearFrom (startOffsetInDestBuffer + inside, numSamples - inside);

    if (inside <= 0)
        return true;

    startReadingAhead();
    std::unique_lock<std::mutex> lock (m_mutex);
    bool moved = false;

    if (startSampleInFile < m_heldStart || startSampleInFile > m_heldStart + m_held)
    {
        // A seek: the ring starts again where the player reads now.
        m_heldStart = startSampleInFile;
        m_held = 0;
        ++m_generation;
        moved = true;
    }

    m_readPosition = startSampleInFile;

    if (moved || startSampleInFile + inside > m_heldStart + m_held)
    {
        lock.unlock();
        m_thread.moveToFrontOfQueue (this);
        m_thread.notify();
        lock.lock();
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (m_timeoutMs);
    int done = 0;

    for (;;)
    {
        const int copied
            = copyHeld (destChannels, numDestChannels, startOffsetInDestBuffer + done, startSampleInFile + done, inside - done);
        done += copied;

        if (done >= inside)
            break;

        if (copied > 0)
        {
            // What has been copied may make room in the ring for the rest of a read larger than the ring.
            m_readPosition = startSampleInFile + done;
            lock.unlock();
            m_thread.notify();
            lock.lock();
            continue;
        }

        // Nothing new: wait for the next block (the thread tells under the lock, so no block goes unheard).
        if (m_decoded.wait_until (lock, deadline) == std::cv_status::timeout)
            break;
    }

    if (done < inside)
        done += copyHeld (destChannels, numDestChannels, startOffsetInDestBuffer + done, startSampleInFile + done, inside - done);

    // What has been read may be dropped from the ring.
    m_readPosition = startSampleInFile + done;
    lock.unlock();

    if (done < inside)
        clearFrom (startOffsetInDestBuffer + done, inside - done);

    return done >= inside;
}

bool ReadAheadAudioReader::fillOneBlock (bool onlyFirst)
{
    const std::lock_guard<std::mutex> sourceLock (m_sourceMutex);
    juce::int64 position = 0;
    int frames = 0;
    juce::uint64 generation = 0;

    {
        const std::lock_guard<std::mutex> lock (m_mutex);

        // Frames the player has read are dropped; a read position outside the ring starts it again there.
        if (m_readPosition < m_heldStart || m_readPosition > m_heldStart + m_held)
        {
            m_heldStart = m_readPosition;
            m_held = 0;
            ++m_generation;
        }
        else
        {
            m_held -= (int)(m_readPosition - m_heldStart);
            m_heldStart = m_readPosition;
        }

        position = m_heldStart + m_held;
        frames = (int)juce::jmin ((juce::int64)m_blockFrames, (juce::int64) (m_ring.getNumSamples() - m_held),
                                  lengthInSamples - position);
        generation = m_generation;

        if (frames <= 0 || (onlyFirst && m_held > 0))
            return false;
    }

    // Decoding, which may wait for the network, happens outside the lock. What the source cannot read it gives
    // as silence, which plays like any other block.
    m_source->read (&m_block, 0, frames, position, true, true);

    const std::lock_guard<std::mutex> lock (m_mutex);

    if (generation == m_generation && position == m_heldStart + m_held)
    {
        const int capacity = m_ring.getNumSamples();
        const int ringStart = (int)(position % capacity);
        const int first = juce::jmin (frames, capacity - ringStart);

        for (int ch = 0; ch < m_ring.getNumChannels(); ++ch)
        {
            m_ring.copyFrom (ch, ringStart, m_block, ch, 0, first);

            if (frames > first)
                m_ring.copyFrom (ch, 0, m_block, ch, first, frames - first);
        }

        m_held += frames;
    }

    m_decoded.notify_all();
    return true;
}

int ReadAheadAudioReader::useTimeSlice()
{
    return fillOneBlock (false) ? 0 : 20;
}

void ReadAheadAudioReader::prime()
{
    // Before the thread starts, so that the first block never waits for a thread of low priority.
    fillOneBlock (true);
    startReadingAhead();
}
