/*
 * Reassembles length-prefixed frames from a byte stream. Each feed continues where the last one
 * stopped, filling first the header and then the payload, so the fill counters carry a partial
 * frame between calls.
 */
#include "ipc/IpcFrameReader.h"

#include <cstring>

namespace
{
std::uint32_t readLittleEndian (const unsigned char* bytes)
{
    // Each byte is widened before its shift; AD FF 00 00 gives 0xFFAD.
    return (std::uint32_t)bytes[0] | ((std::uint32_t)bytes[1] << 8) | ((std::uint32_t)bytes[2] << 16)
         | ((std::uint32_t)bytes[3] << 24);
}
} // namespace

IpcFrameReader::IpcFrameReader (std::uint32_t magicNumber, std::uint32_t maximumLength)
    : magic (magicNumber), maxLength (maximumLength)
{
}

IpcFrameReader::State IpcFrameReader::feed (const void* data, size_t size,
                                            const std::function<void (juce::MemoryBlock&&)>& onPayload)
{
    auto* bytes = static_cast<const unsigned char*> (data);

    while (size > 0 && state == State::Reading)
    {
        if (!inPayload)
        {
            // If 3 header bytes came earlier and 10 arrive now, 5 complete the header and 5 are
            // left for the payload.
            const size_t take = juce::jmin (size, IpcCommon::HEADER_SIZE - headerFill);
            std::memcpy (header + headerFill, bytes, take);
            headerFill += take;
            bytes += take;
            size -= take;

            if (headerFill < IpcCommon::HEADER_SIZE)
                break;

            headerFill = 0;

            if (readLittleEndian (header) != magic)
            {
                state = State::BadMagic;
                break;
            }

            const auto length = readLittleEndian (header + 4);

            if (length > maxLength)
            {
                refusedLength = length;
                state = State::TooLong;
                break;
            }

            // Without this, an empty frame would go on to deliver an empty payload.
            if (length == 0)
                continue;

            payload.setSize (length, false);
            payloadFill = 0;
            inPayload = true;
        }

        // When the chunk ended with the header, this takes 0 bytes and the payload waits for the
        // next feed.
        const size_t take = juce::jmin (size, payload.getSize() - payloadFill);
        std::memcpy (static_cast<char*> (payload.getData()) + payloadFill, bytes, take);
        payloadFill += take;
        bytes += take;
        size -= take;

        if (payloadFill == payload.getSize())
        {
            // The reader's state is cleared and the buffer swapped out before the callback, so the
            // payload belongs to the receiver and the next frame starts with a fresh block.
            inPayload = false;
            juce::MemoryBlock whole;
            whole.swapWith (payload);
            onPayload (std::move (whole));
        }
    }

    return state;
}
