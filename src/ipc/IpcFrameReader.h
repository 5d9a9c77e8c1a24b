#pragma once

#include "ipc/IpcCommon.h"

#include <juce_core/juce_core.h>

#include <functional>

/** Cuts a byte stream into the payloads of its frames (magic number, length, payload; both numbers unsigned
    32-bit little-endian). Bytes may arrive in chunks of any size; a payload is handed on once it is whole.
    A frame of length 0 carries nothing and is skipped. The first frame with another magic number, or with an
    announced length above the limit, stops the reader for good: nothing after it is handed on, and no memory
    is set aside for an announced length before it has been checked. */
class IpcFrameReader
{
public:
    enum class State
    {
        Reading,
        BadMagic,
        TooLong
    };

    explicit IpcFrameReader (std::uint32_t magic = IpcCommon::MAGIC, std::uint32_t maxLength = IpcCommon::MAX_FRAME_LENGTH);

    /** Reads the bytes, calling `onPayload` for each whole payload in order; returns the state afterwards. Once
        the state is not Reading, further bytes are ignored. */
    State feed (const void* data, size_t size, const std::function<void (juce::MemoryBlock&&)>& onPayload);

    State getState() const noexcept { return state; }

    /** True while a frame has begun and its payload is not whole yet. */
    bool isInsideFrame() const noexcept { return headerFill > 0 || inPayload; }

    /** The length the stopping frame announced (for the log line of TooLong). */
    std::uint32_t getRefusedLength() const noexcept { return refusedLength; }

private:
    const std::uint32_t magic, maxLength;
    State state = State::Reading;
    unsigned char header[IpcCommon::HEADER_SIZE] {};
    size_t headerFill = 0;
    bool inPayload = false;
    juce::MemoryBlock payload;
    size_t payloadFill = 0;
    std::uint32_t refusedLength = 0;
};
