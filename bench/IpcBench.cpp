// The two servers of bench/run-ipc:
//
//   vt_ipc_bench server <environment file> <email> <password>
//       signs in to the service whose environment file is given, starts the media library manager and the
//       plugin server on a free loopback port, signed in, and prints "port N" once the library's start-up has
//       ended. Serves until its standard input closes.
//   vt_ipc_bench echo <reply file>
//       a bare server on a free loopback port that answers every frame it reads with one frame holding the
//       file's text (the plugin server's own reply to GET_STATE), written as the plugin server writes its
//       replies (one write each, no delay): the transport and the framing without any work. Prints "port N";
//       serves until its standard input closes.
//   vt_ipc_bench json <reply file>
//       a plain C++ server with a common JSON library (nlohmann::ordered_json, from Debian): parses every
//       request frame, builds the reply of the same members and values (the state from the file's "body", copied
//       for every reply as the plugin server builds it anew), writes it as text and sends it in one write. The
//       text is compact (no space after ':' and ','), a few dozen bytes shorter than the plugin server's.
//   vt_ipc_bench lean <reply file>
//       the lean reference: a plain C++ server without the framework or a JSON library, a thread per
//       connection, TCP_NODELAY, one send per reply. Each request is parsed by a small hand-written JSON parser;
//       the reply is written from a tree made once from the file's text by a plain serialiser with the
//       application's escaping and spacing, its "requestHash" set to the request's "hash": the same reply
//       bytes as the plugin server's (only the 64-bit "hash" identifiers differ).
//
// HOME (and the XDG folders) should point at an empty folder: the library and the settings go there.
#include "BenchSession.h"
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "core/VTJson.h"
#include "ipc/IpcFrameReader.h"
#include "ipc/VTIpcServer.h"
#include "library/MediaLibManager.h"
#include "library/UserInfoManager.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace
{
std::atomic<bool> inputClosed { false };

void watchInput()
{
    std::thread ([] {
        std::string line;
        while (std::getline (std::cin, line)) { }
        inputClosed = true;

        // The plugin server's message loop waits for events, as the application's does: stopped from here.
        if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
            messages->stopDispatchLoop();
    }).detach();
}

int fail (const char* what)
{
    std::fprintf (stderr, "vt_ipc_bench: %s\n", what);
    return 1;
}

int runServer (const juce::File& environment, const juce::String& email, const juce::String& password)
{
    std::unique_ptr<juce::PropertiesFile> settings;

    if (!bench::signIn (environment, email, password, settings))
        return fail ("cannot sign in");

    const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Velkora");
    FoldersManager::getInstance()->setUserFolders (email, "LocalEnvironment", root.getFullPathName());
    UserInfoManager::getInstance();

    auto* manager = MediaLibManager::getInstance();
    bench::runUntil ([manager] { return bench::startupEnded (*manager); }, 60000);

    {
        VTIpcServer server;

        if (!server.beginWaitingForSocket (0))
            return fail ("cannot listen");

        server.setSignedIn (true);
        std::printf ("port %d\n", server.getBoundPort());
        std::fflush (stdout);
        // The message loop runs as the application's does, asleep until something comes, not woken every
        // millisecond to look at the input (which on a loaded machine took as much processor as the server's
        // connections).
        if (!inputClosed)
            juce::MessageManager::getInstance()->runDispatchLoop();
    }

    MediaLibManager::deleteInstance();
    UserInfoManager::deleteInstance();
    return 0;
}

void serveEcho (int handle, const std::string& replyFrame)
{
    const int on = 1;
    ::setsockopt (handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));
    IpcFrameReader frames;
    std::vector<char> buffer (65536);
    bool open = true;

    // Like the plugin server, one write per reply.
    while (open)
    {
        const auto got = ::recv (handle, buffer.data(), buffer.size(), 0);

        if (got <= 0)
            break;

        frames.feed (buffer.data(), (size_t)got,
                     [&] (juce::MemoryBlock&&)
                     {
                         if (open && ::send (handle, replyFrame.data(), replyFrame.size(), MSG_NOSIGNAL) != (ssize_t)replyFrame.size())
                             open = false;
                     });
    }

    ::close (handle);
}

void appendHeader (std::string& frame, std::uint32_t length)
{
    for (const auto number : { IpcCommon::MAGIC, length })
        for (int shift = 0; shift < 32; shift += 8)
            frame.push_back ((char)((number >> shift) & 0xff));
}

void serveJson (int handle, const nlohmann::ordered_json& state)
{
    const int on = 1;
    ::setsockopt (handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));
    IpcFrameReader frames;
    std::vector<char> buffer (65536);
    bool open = true;
    std::int64_t replies = 0;

    while (open)
    {
        const auto got = ::recv (handle, buffer.data(), buffer.size(), 0);

        if (got <= 0)
            break;

        frames.feed (buffer.data(), (size_t)got,
                     [&] (juce::MemoryBlock&& payload)
                     {
                         const auto* text = static_cast<const char*> (payload.getData());
                         const auto request = nlohmann::ordered_json::parse (text, text + payload.getSize(), nullptr, false);

                         if (!open || !request.is_object() || request.value ("type", 0) != 9)
                             return;

                         nlohmann::ordered_json reply;
                         reply["type"] = 9;
                         reply["requestHash"] = request.value ("hash", (std::int64_t)0);
                         reply["body"] = state;
                         reply["hash"] = ++replies;
                         const auto json = reply.dump();
                         std::string frame;
                         frame.reserve (IpcCommon::HEADER_SIZE + json.size());
                         appendHeader (frame, (std::uint32_t)json.size());
                         frame += json;

                         if (::send (handle, frame.data(), frame.size(), MSG_NOSIGNAL) != (ssize_t)frame.size())
                             open = false;
                     });
    }

    ::close (handle);
}

//==============================================================================
// The lean server: no framework and no JSON library, a small hand-written parser for the requests and a plain
// serialiser for the replies, written from a tree made once from the reply's text.
namespace lean
{
struct Value
{
    enum class Kind
    {
        null,
        boolean,
        number,
        string,
        array,
        object
    };

    Kind kind = Kind::null;
    bool flag = false;
    std::string text; // a number's text as written, or a string's UTF-8 characters
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;

    const Value* member (std::string_view name) const
    {
        for (const auto& [key, value] : members)
            if (key == name)
                return &value;

        return nullptr;
    }

    Value* member (std::string_view name) { return const_cast<Value*> (std::as_const (*this).member (name)); }
};

class Parser
{
public:
    Parser (const char* text, size_t size) : p (text), end (text + size) {}

    /** The one value of the text; false when the text is not JSON. */
    bool parse (Value& out)
    {
        return value (out, 0) && (skipSpace(), p == end);
    }

private:
    const char* p;
    const char* end;

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    bool literal (const char* word, size_t length)
    {
        if ((size_t)(end - p) < length || std::memcmp (p, word, length) != 0)
            return false;

        p += length;
        return true;
    }

    bool value (Value& out, int depth)
    {
        if (depth > 64)
            return false;

        skipSpace();

        if (p == end)
            return false;

        switch (*p)
        {
            case '{': return object (out, depth);
            case '[': return array (out, depth);
            case '"': out.kind = Value::Kind::string; return string (out.text);
            case 't': out.kind = Value::Kind::boolean; out.flag = true; return literal ("true", 4);
            case 'f': out.kind = Value::Kind::boolean; return literal ("false", 5);
            case 'n': out.kind = Value::Kind::null; return literal ("null", 4);
            default: return number (out);
        }
    }

    bool number (Value& out)
    {
        const char* start = p;

        if (p < end && *p == '-')
            ++p;

        while (p < end && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-'))
            ++p;

        if (p == start || (p == start + 1 && *start == '-'))
            return false;

        out.kind = Value::Kind::number;
        out.text.assign (start, p);
        return true;
    }

    static void appendUtf8 (std::string& out, std::uint32_t c)
    {
        if (c < 0x80)
            out += (char)c;
        else if (c < 0x800)
            out += { (char)(0xc0 | (c >> 6)), (char)(0x80 | (c & 0x3f)) };
        else if (c < 0x10000)
            out += { (char)(0xe0 | (c >> 12)), (char)(0x80 | ((c >> 6) & 0x3f)), (char)(0x80 | (c & 0x3f)) };
        else
            out += { (char)(0xf0 | (c >> 18)), (char)(0x80 | ((c >> 12) & 0x3f)), (char)(0x80 | ((c >> 6) & 0x3f)),
                     (char)(0x80 | (c & 0x3f)) };
    }

    bool hex4 (std::uint32_t& unit)
    {
        if (end - p < 4)
            return false;

        unit = 0;

        for (int i = 0; i < 4; ++i, ++p)
        {
            const char c = *p;
            unit <<= 4;

            if (c >= '0' && c <= '9')
                unit |= (std::uint32_t)(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= (std::uint32_t)(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= (std::uint32_t)(c - 'A' + 10);
            else
                return false;
        }

        return true;
    }

    bool string (std::string& out)
    {
        ++p; // the opening quote
        out.clear();

        while (p < end)
        {
            const char* run = p;

            while (p < end && *p != '"' && *p != '\\')
                ++p;

            out.append (run, p);

            if (p == end)
                return false;

            if (*p++ == '"')
                return true;

            if (p == end)
                return false;

            switch (*p++)
            {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                {
                    std::uint32_t unit = 0;

                    if (!hex4 (unit))
                        return false;

                    if (unit >= 0xd800 && unit < 0xdc00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u')
                    {
                        p += 2;
                        std::uint32_t low = 0;

                        if (!hex4 (low))
                            return false;

                        unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                    }

                    appendUtf8 (out, unit);
                    break;
                }
                default: return false;
            }
        }

        return false;
    }

    bool array (Value& out, int depth)
    {
        ++p;
        out.kind = Value::Kind::array;
        skipSpace();

        if (p < end && *p == ']')
            return ++p, true;

        for (;;)
        {
            out.items.emplace_back();

            if (!value (out.items.back(), depth + 1))
                return false;

            skipSpace();

            if (p < end && *p == ',')
                ++p;
            else if (p < end && *p == ']')
                return ++p, true;
            else
                return false;
        }
    }

    bool object (Value& out, int depth)
    {
        ++p;
        out.kind = Value::Kind::object;
        skipSpace();

        if (p < end && *p == '}')
            return ++p, true;

        for (;;)
        {
            skipSpace();

            if (p == end || *p != '"')
                return false;

            out.members.emplace_back();
            auto& [key, member] = out.members.back();

            if (!string (key))
                return false;

            skipSpace();

            if (p == end || *p++ != ':' || !value (member, depth + 1))
                return false;

            skipSpace();

            if (p < end && *p == ',')
                ++p;
            else if (p < end && *p == '}')
                return ++p, true;
            else
                return false;
        }
    }
};

/** Writes a string's characters escaped as the application's writer escapes them: printable ASCII as it is,
    the usual short escapes, everything else as \u escapes of UTF-16 units. */
void appendEscaped (std::string& out, const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    const auto hex = [&out] (std::uint32_t unit)
    {
        const char escape[] = { '\\', 'u', digits[(unit >> 12) & 15], digits[(unit >> 8) & 15], digits[(unit >> 4) & 15],
                                digits[unit & 15] };
        out.append (escape, sizeof (escape));
    };
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const auto* end = p + text.size();

    while (p < end)
    {
        const auto* run = p;

        while (p < end && *p >= 32 && *p < 127 && *p != '"' && *p != '\\')
            ++p;

        out.append (reinterpret_cast<const char*> (run), (size_t)(p - run));

        if (p == end)
            return;

        const auto byte = *p;

        if (byte < 0x80)
        {
            ++p;

            switch (byte)
            {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\a': out += "\\a"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                case '\n': out += "\\n"; break;
                default: hex (byte); break;
            }

            continue;
        }

        // A UTF-8 sequence (the text was parsed from JSON, so it is well formed).
        const int extra = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : 1;
        std::uint32_t c = byte & (0x3fu >> extra);
        ++p;

        for (int i = 0; i < extra && p < end; ++i)
            c = (c << 6) | (*p++ & 0x3fu);

        if (c >= 0x10000)
        {
            hex (0xd800 + ((c - 0x10000) >> 10));
            hex (0xdc00 + ((c - 0x10000) & 0x3ff));
        }
        else
        {
            hex (c);
        }
    }
}

void write (const Value& value, std::string& out)
{
    switch (value.kind)
    {
        case Value::Kind::null: out += "null"; break;
        case Value::Kind::boolean: out += value.flag ? "true" : "false"; break;
        case Value::Kind::number: out += value.text; break;
        case Value::Kind::string:
            out += '"';
            appendEscaped (out, value.text);
            out += '"';
            break;
        case Value::Kind::array:
            out += '[';

            for (size_t i = 0; i < value.items.size(); ++i)
            {
                if (i > 0)
                    out += ", ";

                write (value.items[i], out);
            }

            out += ']';
            break;
        case Value::Kind::object:
            out += '{';

            for (size_t i = 0; i < value.members.size(); ++i)
            {
                if (i > 0)
                    out += ", ";

                out += '"';
                appendEscaped (out, value.members[i].first);
                out += "\": ";
                write (value.members[i].second, out);
            }

            out += '}';
            break;
    }
}

/** Reads frames (magic and length, little-endian, then the payload) from the connection and answers every
    GET_STATE request with the reply tree, its "requestHash" set to the request's "hash", in one send. */
void serve (int handle, Value reply)
{
    const int on = 1;
    ::setsockopt (handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));
    auto* requestHash = reply.member ("requestHash");
    auto* hash = reply.member ("hash");
    std::vector<char> buffer (65536);
    std::string pending, frame;
    std::uint64_t replies = 0;
    bool open = requestHash != nullptr && hash != nullptr;

    const auto readWord = [] (const char* bytes)
    {
        const auto* u = reinterpret_cast<const unsigned char*> (bytes);
        return (std::uint32_t)u[0] | ((std::uint32_t)u[1] << 8) | ((std::uint32_t)u[2] << 16) | ((std::uint32_t)u[3] << 24);
    };

    while (open)
    {
        const auto got = ::recv (handle, buffer.data(), buffer.size(), 0);

        if (got <= 0)
            break;

        pending.append (buffer.data(), (size_t)got);
        size_t at = 0;

        while (open && pending.size() - at >= IpcCommon::HEADER_SIZE)
        {
            if (readWord (pending.data() + at) != IpcCommon::MAGIC)
            {
                open = false;
                break;
            }

            const auto length = readWord (pending.data() + at + 4);

            if (length > IpcCommon::MAX_FRAME_LENGTH)
            {
                open = false;
                break;
            }

            if (pending.size() - at - IpcCommon::HEADER_SIZE < length)
                break;

            Value request;
            Parser parser (pending.data() + at + IpcCommon::HEADER_SIZE, length);
            at += IpcCommon::HEADER_SIZE + length;

            if (!parser.parse (request) || request.kind != Value::Kind::object)
                continue;

            const auto* type = request.member ("type");
            const auto* answered = request.member ("hash");

            if (type == nullptr || type->kind != Value::Kind::number || type->text != "9")
                continue;

            requestHash->text = answered != nullptr && answered->kind == Value::Kind::number ? answered->text : "0";
            // A 64-bit identifier per reply, as long as the application's.
            hash->text = std::to_string ((std::int64_t)(++replies * 0x9e3779b97f4a7c15ull));

            frame.clear();
            frame.append (IpcCommon::HEADER_SIZE, '\0');
            write (reply, frame);
            const auto size = (std::uint32_t)(frame.size() - IpcCommon::HEADER_SIZE);

            for (int i = 0; i < 4; ++i)
            {
                frame[(size_t)i] = (char)((IpcCommon::MAGIC >> (8 * i)) & 0xff);
                frame[(size_t)(4 + i)] = (char)((size >> (8 * i)) & 0xff);
            }

            if (::send (handle, frame.data(), frame.size(), MSG_NOSIGNAL) != (ssize_t)frame.size())
                open = false;
        }

        pending.erase (0, at);
    }

    ::close (handle);
}
} // namespace lean

/** Listens on a free loopback port, prints it, and serves each connection on a thread of its own until the
    standard input closes. */
template <typename Serve> int listenAndServe (Serve serve)
{
    const int listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (::bind (listener, (sockaddr*)&address, sizeof (address)) != 0 || ::listen (listener, 128) != 0)
        return fail ("cannot listen");

    socklen_t length = sizeof (address);
    ::getsockname (listener, (sockaddr*)&address, &length);
    std::printf ("port %d\n", ntohs (address.sin_port));
    std::fflush (stdout);

    std::thread ([listener, serve] {
        for (;;)
        {
            const int handle = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

            if (handle < 0)
                return;

            std::thread (serve, handle).detach();
        }
    }).detach();

    while (!inputClosed)
        juce::Thread::sleep (50);

    return 0;
}

int runEcho (const juce::File& replyFile)
{
    const auto text = replyFile.loadFileAsString().trim().toStdString();
    std::string replyFrame;
    appendHeader (replyFrame, (std::uint32_t)text.size());
    replyFrame += text;
    return listenAndServe ([replyFrame] (int handle) { serveEcho (handle, replyFrame); });
}

int runJson (const juce::File& replyFile)
{
    const auto reply = nlohmann::ordered_json::parse (replyFile.loadFileAsString().toStdString(), nullptr, false);

    if (!reply.is_object() || !reply.contains ("body"))
        return fail ("no reply in the file");

    const auto state = reply["body"];
    return listenAndServe ([state] (int handle) { serveJson (handle, state); });
}

int runLean (const std::string& replyText)
{
    lean::Value reply;
    lean::Parser parser (replyText.data(), replyText.size());

    if (!parser.parse (reply) || reply.kind != lean::Value::Kind::object || reply.member ("requestHash") == nullptr
        || reply.member ("hash") == nullptr)
        return fail ("no reply in the file");

    return listenAndServe ([reply] (int handle) { lean::serve (handle, reply); });
}
} // namespace

int main (int argc, char** argv)
{
    watchInput();

    if (argc == 5 && juce::String (argv[1]) == "server")
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        return runServer (juce::File (juce::String::fromUTF8 (argv[2])), juce::String::fromUTF8 (argv[3]),
                          juce::String::fromUTF8 (argv[4]));
    }

    if (argc == 3 && juce::String (argv[1]) == "echo")
        return runEcho (juce::File (juce::String::fromUTF8 (argv[2])));

    if (argc == 3 && juce::String (argv[1]) == "json")
        return runJson (juce::File (juce::String::fromUTF8 (argv[2])));

    if (argc == 3 && juce::String (argv[1]) == "lean")
        return runLean (juce::File (juce::String::fromUTF8 (argv[2])).loadFileAsString().trim().toStdString());

    return fail ("usage: vt_ipc_bench server <environment file> <email> <password> | echo <reply file> | json <reply file>"
                 " | lean <reply file>");
}
