#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** What the plugin server and its connections share: the listen address and port, the frame's magic number
    and the limits that keep one peer from exhausting the application. */
namespace IpcCommon
{
/** The default listen address: the loopback interface only. */
extern const juce::String HOST_NAME;

/** The default listen port (setting "IpcPort"). */
constexpr int DEFAULT_PORT = 1337;

/** The first four bytes of every frame, little-endian (AD FF 00 00). */
constexpr std::uint32_t MAGIC = 0xFFAD;

/** The size of a frame's header: the magic number and the payload length. */
constexpr size_t HEADER_SIZE = 8;

/** The longest payload a peer may announce; a longer announcement closes the connection before anything is
    allocated for it. The plugin's largest request, a list of item ids, stays far below it. */
constexpr std::uint32_t MAX_FRAME_LENGTH = 4u * 1024u * 1024u;

/** Requests a connection keeps while nobody is signed in; further ones close the connection. */
constexpr int MAX_QUEUED_REQUESTS = 256;

/** Connections served at once; further ones are closed at once. */
constexpr int MAX_CONNECTIONS = 32;

/** A send that cannot hand its frame to the system within this time gives up and closes the connection, so
    that a peer that stops reading cannot hold up the thread that sends to it. */
constexpr int SEND_TIMEOUT_MS = 5000;

/** True for an IPv4 address of the loopback network (127.0.0.0/8) written as dotted text, or "localhost". */
bool isLoopbackHost (const juce::String& host);

/** The address to listen on for the setting's value: the value when it is a loopback address, otherwise (an
    empty text, which would mean every interface, included) the default, with a log line saying so. */
juce::String chooseListenHost (const juce::String& setting);
} // namespace IpcCommon
