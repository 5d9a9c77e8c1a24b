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

/** The bytes of requests one connection keeps while nobody is signed in, and all connections together; a
    request beyond either closes its connection. */
constexpr size_t MAX_QUEUED_BYTES = 8u * 1024u * 1024u;
constexpr size_t MAX_ALL_QUEUED_BYTES = 32u * 1024u * 1024u;

/** A connection that has sent no whole frame this long after it was made, or that has left a frame unfinished
    this long, is closed: silent connections would otherwise hold the places of the connection limit. */
constexpr int SILENCE_LIMIT_MS = 15000;

/** Connections served at once; further ones are closed at once. */
constexpr int MAX_CONNECTIONS = 32;

/** A send that cannot hand its frame to the system within this time gives up and closes the connection, so
    that a peer that stops reading cannot hold up the thread that sends to it. */
constexpr int SEND_TIMEOUT_MS = 5000;

/** True for an IPv4 address of the loopback network (127.0.0.0/8) written as dotted text, or "localhost". */
bool isLoopbackHost (const juce::String& host);

/** The address to listen on for the setting's value: a loopback address in its plain dotted form ("127.000.0.01"
    becomes "127.0.0.1"), otherwise (an empty text, which would mean every interface, included) the default,
    with a log line saying so. */
juce::String chooseListenHost (const juce::String& setting);
} // namespace IpcCommon
