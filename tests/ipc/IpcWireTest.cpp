// The parts of the plugin protocol that need no server: frames, messages, addresses, the peer's owner and the
// reading of request arguments.
#include "core/VTJson.h"
#include "ipc/IpcClientProcess.h"
#include "ipc/IpcCommon.h"
#include "ipc/IpcFrameReader.h"
#include "ipc/IpcMessage.h"
#include "ipc/IpcPeerCheck.h"
#include "ipc/IpcRequestArguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using vt::test::array;
using vt::test::object;

namespace
{
/** How many reads of files this thread has made so far, as the kernel counts them; the read that fetches the
    count is counted from the next call on. */
long long fileReadsOfThisThread()
{
    // A single read into a fixed buffer is what makes a call cost exactly one counted read. A loop
    // reading to the end of the file would add further reads and upset the difference the caller
    // checks.
    char text[1024];
    const int handle = ::open ("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    const auto got = handle >= 0 ? ::read (handle, text, sizeof (text) - 1) : -1;

    if (handle >= 0)
        ::close (handle);

    // A failed open or read leaves -1 here, which becomes 0. The text is then empty and the search
    // below finds nothing.
    text[std::max<ssize_t> (got, 0)] = 0;
    const auto* count = std::strstr (text, "syscr: ");
    // The 7 skips the label "syscr: " itself. When the count can't be had, the result is -1 every
    // time, so two calls differ by 0 and a check for a difference of 1 fails instead of passing
    // unnoticed.
    return count != nullptr ? std::atoll (count + 7) : -1;
}

// The length is a parameter of its own, so a test can announce a size that the payload doesn't
// have.
std::string frameOf (std::uint32_t magic, const std::string& payload, std::uint32_t length)
{
    std::string frame;

    // The header is eight bytes, the magic number and then the length, each with its lowest byte
    // first. 0xFFAE, for example, goes out as AE FF 00 00.
    for (const auto number : { magic, length })
        for (int shift = 0; shift < 32; shift += 8)
            frame.push_back ((char)((number >> shift) & 0xff));

    return frame + payload;
}

std::string frameOf (const std::string& payload)
{
    return frameOf (IpcCommon::MAGIC, payload, (std::uint32_t)payload.size());
}

// Feeding goes on to the end of the stream whatever state the reader is in. A stopped reader is
// thus handed the frames behind the bad one too, and must not deliver them.
std::vector<std::string> readAll (IpcFrameReader& reader, const std::string& stream, size_t chunkSize)
{
    std::vector<std::string> payloads;

    // The last chunk is cut to what is left: 24 bytes in chunks of 7 are fed as 7, 7, 7 and 3.
    for (size_t offset = 0; offset < stream.size(); offset += chunkSize)
        reader.feed (stream.data() + offset, juce::jmin (chunkSize, stream.size() - offset),
                     [&] (juce::MemoryBlock&& payload) { payloads.push_back (payload.toString().toStdString()); });

    return payloads;
}

juce::MemoryBlock payloadOf (const juce::String& text)
{
    // The byte count leaves out the terminating zero, so the block holds the text alone, as a
    // frame's payload does.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

//==============================================================================
TEST (IpcFrameReaderTest, CutsFramesHoweverTheBytesArrive)
{
    // Four frames go in but three payloads are expected, because the empty frame is consumed
    // without a call of the handler. The last payload is longer than the 4096-byte chunks, so it
    // has to be collected over many calls.
    const auto stream = frameOf ("{\"type\":9}") + frameOf ("") + frameOf ("second") + frameOf (std::string (70000, 'x'));

    // The sizes are picked around the eight-byte header: 1 and 3 split it, 8 ends the first chunk
    // right behind it, 9 takes one payload byte along, and the last passes all frames in one call.
    for (const size_t chunk : { (size_t)1, (size_t)3, (size_t)8, (size_t)9, (size_t)4096, stream.size() })
    {
        IpcFrameReader reader;
        const auto payloads = readAll (reader, stream, chunk);
        // This has to be an ASSERT, because the lines below index the list.
        ASSERT_EQ (payloads.size(), 3u) << "chunks of " << chunk;
        EXPECT_EQ (payloads[0], "{\"type\":9}");
        EXPECT_EQ (payloads[1], "second");
        EXPECT_EQ (payloads[2].size(), 70000u);
        EXPECT_EQ (reader.getState(), IpcFrameReader::State::Reading);
    }
}

TEST (IpcFrameReaderTest, ABadMagicNumberOrAnOverlongFrameStopsTheReader)
{
    struct Case
    {
        const char* what;
        std::string stream;
        IpcFrameReader::State state;
    };

    // Each bad frame stands between two good ones. "one" must still be delivered and "three" must
    // not, so the reader doesn't search for the next magic number after an error. The overlong
    // frames come without their payload, so the header alone has to decide. With 0xFFFFFFFF,
    // adding the eight header bytes in 32 bits would wrap to 7 and slip under a limit.
    const Case cases[] = {
        { "bad magic", frameOf ("one") + frameOf (0xFFAE, "two", 3) + frameOf ("three"), IpcFrameReader::State::BadMagic },
        { "overlong", frameOf ("one") + frameOf (IpcCommon::MAGIC, "", IpcCommon::MAX_FRAME_LENGTH + 1) + frameOf ("three"),
          IpcFrameReader::State::TooLong },
        { "announced 4 GiB", frameOf ("one") + frameOf (IpcCommon::MAGIC, "", 0xFFFFFFFFu), IpcFrameReader::State::TooLong },
    };

    for (const auto& c : cases)
    {
        IpcFrameReader reader;
        // The first frame takes 11 bytes, so chunks of 5 split the bad header: its bytes 11 to 18
        // arrive in the third and fourth chunk.
        const auto payloads = readAll (reader, c.stream, 5);
        EXPECT_EQ (payloads, std::vector<std::string> { "one" }) << c.what;
        EXPECT_EQ (reader.getState(), c.state) << c.what;
    }

    // The limit counts payload bytes and is inclusive: 16 bytes pass a limit of 16, although the
    // whole frame is 24 bytes long.
    IpcFrameReader exactLimit (IpcCommon::MAGIC, 16);
    EXPECT_EQ (readAll (exactLimit, frameOf (std::string (16, 'a')), 7).size(), 1u);
}

//==============================================================================
TEST (IpcMessageTest, WritesTheKeysInTheirOrderAndHashesTheObjectsText)
{
    IpcMessage withoutBody (IpcMessage::CANCEL_DOWNLOAD, nullptr, 77);
    // JUCE's text for an object holds its address, so the hash differs from one object to the
    // next. It can only be compared with a computed value, not with a constant.
    EXPECT_EQ (withoutBody.hash, withoutBody.object.toString().hashCode64());
    EXPECT_TRUE (withoutBody.object.toString().startsWith ("Object 0x"));

    // JUCE keeps properties in the order they were added, so reading the text back and asking by
    // index checks the order in which the keys were written.
    const auto plain = VTJson::parse (withoutBody.toJson());
    EXPECT_EQ (plain.getDynamicObject()->getProperties().getName (0).toString(), "type");
    EXPECT_EQ (plain.getDynamicObject()->getProperties().getName (1).toString(), "requestHash");
    EXPECT_EQ (plain.getDynamicObject()->getProperties().getName (2).toString(), "hash");
    // Three keys mean that a missing body is left out altogether, not written as null.
    EXPECT_EQ (plain.getDynamicObject()->getProperties().size(), 3);
    EXPECT_EQ ((juce::int64)plain["requestHash"], 77);

    IpcMessage reply (IpcMessage::GET_STATE, nullptr, -5);
    reply.setBody (object ({ { "b", 0.1 }, { "a", juce::var() } }));
    // Checked again after the body is set: the hash must belong to the object the message holds at
    // that point.
    EXPECT_EQ (reply.hash, reply.object.toString().hashCode64());
    const auto text = reply.toJson();
    // The body belongs between "requestHash" and "hash". Inside it, "b" stays ahead of "a", so
    // keys aren't sorted, and a key with an empty value is written as null instead of being
    // dropped.
    EXPECT_EQ (text, "{\"type\": 9, \"requestHash\": -5, \"body\": {\"b\": 0.1, \"a\": null}, \"hash\": " + juce::String (reply.hash) + "}");
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST (IpcMessageTest, ReadsRequestsAndTakesAnythingElseForNothing)
{
    struct Case
    {
        const char* text;
        IpcMessage::MessageType type;
        juce::int64 hash;
    };

    // 9007199254740993 is 2^53 + 1, which a double can't hold, so the hash must not pass through
    // one. A type of 9.7 is cut to 9. 4294967305 is 2^32 + 9 and would turn into the valid type 9
    // if it were narrowed before the range check. Hashes beyond 64 bits become 0, while an unknown
    // type such as 20 still keeps its readable hash.
    const Case cases[] = {
        { R"({"type": 9, "hash": 9007199254740993, "requestHash": 4})", IpcMessage::GET_STATE, 9007199254740993LL },
        { R"({"type": 13})", IpcMessage::CANCEL_DOWNLOAD, 0 },
        { R"({"type": 20, "hash": 1})", IpcMessage::INVALID, 1 },
        { R"({"type": 9.7, "hash": 1e400})", IpcMessage::GET_STATE, 0 },
        { R"({"type": 4294967305, "hash": -1e19})", IpcMessage::INVALID, 0 },
        { R"({"type": 0, "hash": 1})", IpcMessage::INVALID, 1 },
        { R"([1, 2])", IpcMessage::INVALID, 0 },
        { "null", IpcMessage::INVALID, 0 },
        { "{\"type\": 9", IpcMessage::INVALID, 0 },
        { "", IpcMessage::INVALID, 0 },
    };

    for (const auto& c : cases)
    {
        // Broken JSON, empty input and JSON that isn't an object all come back as an INVALID
        // message with hash 0, so a caller has to look at the type and not wait for an error.
        const auto message = IpcMessage::parse (payloadOf (c.text));
        EXPECT_EQ (message.type, c.type) << c.text;
        EXPECT_EQ (message.hash, c.hash) << c.text;
    }

    // The loop runs one step past each end of the valid types 1 to 19, so 0 and 20 must be refused
    // as well.
    for (int type = 0; type <= 20; ++type)
    {
        // These five numbers are inside the valid range but are not requests. A new type that
        // clients may not send has to be added here too.
        const bool push = type == 5 || type == 10 || type == 11 || type == 12 || type == 17;
        EXPECT_EQ (IpcMessage::isRequestType (type), type >= 1 && type <= 19 && !push) << type;
        EXPECT_EQ (IpcMessage::isUniquePerType ((IpcMessage::MessageType)type), type == 2 || type == 3) << type;
    }
}

//==============================================================================
TEST (IpcRequestArgumentsTest, NumbersOutsideTheirRangeReadAsZero)
{
    struct Case
    {
        juce::var value;
        juce::int64 wide;
        int narrow;
    };

    // Fractions are cut toward zero, so -2.9 gives -2. 2147483648 is one more than an int holds:
    // plain narrowing would typically give -2147483648, so the expected 0 shows that the range is
    // checked first. 1.0e19 is past the 64-bit limit of about 9.22e18 and is 0 in both widths, as
    // are infinity and NaN.
    const Case cases[] = {
        { 7, 7, 7 },
        { "12", 12, 12 },
        { 2.9, 2, 2 },
        { -2.9, -2, -2 },
        { (juce::int64)1 << 40, (juce::int64)1 << 40, 0 },
        { 1.0e19, 0, 0 },
        { -1.0e19, 0, 0 },
        { std::numeric_limits<double>::infinity(), 0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 0, 0 },
        { 2147483648.0, 2147483648LL, 0 },
        { juce::var(), 0, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (IpcRequestArguments::integerOf (c.value), c.wide) << c.value.toString();
        EXPECT_EQ (IpcRequestArguments::smallIntegerOf (c.value), c.narrow) << c.value.toString();
    }

    // The media filter keeps its shape; only numbers no 32-bit field can hold become 0.
    const auto filter = IpcRequestArguments::mediaFilterOf (VTJson::parse (
        R"({"filterModel": {"page": 2.5, "tempoMax": 1e300, "name": "x", "tags": [{"id": -1e12}, {"id": 4}]}})"));
    // The result is the inner object without its "filterModel" wrapper. Comparing the whole text
    // shows that 2.5 stays a fraction, that numbers nested in arrays are reached too, and that
    // keys and order are untouched.
    EXPECT_EQ (juce::JSON::toString (filter, true), R"({"page": 2.5, "tempoMax": 0, "name": "x", "tags": [{"id": 0}, {"id": 4}]})");
}

TEST (IpcRequestArgumentsTest, ThePackFilterTakesThePresentKeysAndNeverThePageSize)
{
    const auto body = object ({ { "filterModel", object ({ { "tags", array ({ 3, "7", object ({ { "id", 2 } }) }) },
                                                            { "numPerPage", 5 },
                                                            { "pageSize", 5 },
                                                            { "tempoMin", 90 },
                                                            { "key", "Am" },
                                                            { "mediaType", 4 },
                                                            { "loadRemainingFilters", false } }) } });
    const auto filter = IpcRequestArguments::packFilterOf (body);
    // A tag given as text is converted, but one given as an object becomes 0 and keeps its place.
    // Its "id" of 2 is not looked up.
    EXPECT_EQ (filter.tags, juce::Array<int> ({ 3, 7, 0 }));
    // The body asks for 5 under both names, and the fixed 40 stays.
    EXPECT_EQ (filter.pageSize, 40);
    EXPECT_EQ (filter.tempoMin, 90);
    // Keys missing from the body keep their defaults: here 300, and 1 for the page below.
    EXPECT_EQ (filter.tempoMax, 300);
    EXPECT_EQ (filter.key, "Am");
    EXPECT_EQ ((int)filter.mediaType, 4);
    EXPECT_EQ (filter.page, 1);
    EXPECT_FALSE (filter.loadRemainingFilters);
    EXPECT_FALSE (filter.abortPrevious);

    // A filter that isn't an object counts as one without keys. The default of
    // loadRemainingFilters is true, which shows that the false above was really read from the
    // body.
    const auto defaults = IpcRequestArguments::packFilterOf (object ({ { "filterModel", "not an object" } }));
    EXPECT_EQ (defaults.name, "");
    EXPECT_TRUE (defaults.tags.isEmpty());
    EXPECT_TRUE (defaults.loadRemainingFilters);
    EXPECT_FALSE (defaults.abortPrevious);

    const auto id = IpcRequestArguments::packIdOf (object ({ { "packId", (juce::int64)-8 }, { "packType", 1 } }));
    EXPECT_EQ (id.id, -8);
    EXPECT_EQ (id.type, PackType::Pack);
    // Ids keep their full 64 bits: 2^40 survives here, whereas smallIntegerOf makes it 0.
    EXPECT_EQ (IpcRequestArguments::idsOf (object ({ { "filesIds", array ({ 1, (juce::int64)1 << 40, "3" }) } }), "filesIds"),
               juce::Array<juce::int64> ({ 1, (juce::int64)1 << 40, 3 }));
}

//==============================================================================
TEST (IpcCommonTest, OnlyLoopbackAddressesAreListenedOn)
{
    struct Case
    {
        const char* setting;
        const char* chosen;
    };

    const Case cases[] = {
        { "127.0.0.1", "127.0.0.1" }, { "127.1.2.3", "127.1.2.3" }, { "localhost", "127.0.0.1" }, { "", "127.0.0.1" },
        { "0.0.0.0", "127.0.0.1" },   { "192.168.1.4", "127.0.0.1" }, { "127.0.0.256", "127.0.0.1" }, { "127.0.0", "127.0.0.1" },
        { "::", "127.0.0.1" },        { "example.org", "127.0.0.1" }, { " 127.0.0.1", "127.0.0.1" },
        // Leading zeros: the plain form is listened on.
        { "127.000.000.001", "127.0.0.1" }, { "127.0.0.01", "127.0.0.1" }, { "0127.0.0.1", "127.0.0.1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (IpcCommon::chooseListenHost (c.setting), c.chosen) << c.setting;
}

//==============================================================================
TEST (IpcPeerCheckTest, FindsTheOwnerOfThePeersSocketInTheKernelsTable)
{
    // 127.0.0.1:40000 -> 127.0.0.1:1337 owned by 1001, and the server's own end owned by 1000.
    const juce::String table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:0539 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1 0 100 0 0 10 0\n"
        "   1: 0100007F:9C40 0100007F:0539 01 00000000:00000000 00:00000000 00000000  1001        0 2 1 0 20 4 30 10 -1\n"
        "   2: 0100007F:0539 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 3 1 0 20 4 30 10 -1\n"
        "   3: 0100007F:9C41 0100007F:0539 06 00000000:00000000 03:00000000 00000000     0        0 0 3 0\n";
    const IpcPeerCheck::Endpoint peer { 0x7F000001, 40000 }, server { 0x7F000001, 1337 };
    // The first endpoint is the local side of the wanted row. Both sides must match, since each
    // connection within one machine has two rows with the ends swapped.
    EXPECT_EQ (IpcPeerCheck::findOwner (table, peer, server), std::optional<juce::uint32> (1001));
    EXPECT_EQ (IpcPeerCheck::findOwner (table, server, peer), std::optional<juce::uint32> (1000));
    // A connection that is closed and waits out its time counts for nobody.
    EXPECT_FALSE (IpcPeerCheck::findOwner (table, { 0x7F000001, 40001 }, server).has_value());

    const juce::String table6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid\n"
        "   0: 0000000000000000FFFF00000100007F:9C40 0000000000000000FFFF00000100007F:0539 01 00000000:00000000 00:00000000 00000000  1002 0 7\n";
    EXPECT_EQ (IpcPeerCheck::findOwner (table6, peer, server), std::optional<juce::uint32> (1002));
    // Fields that aren't hex numbers give no owner.
    EXPECT_FALSE (IpcPeerCheck::findOwner (juce::String ("garbage\n1: zz:zz yy:yy"), peer, server).has_value());
}

TEST (IpcPeerCheckTest, APeerOfThisProcessIsOfTheSameUser)
{
    const int listener = ::socket (AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the kernel picks a free one. getsockname has to fetch it before the
    // client can connect.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ASSERT_EQ (::bind (listener, (sockaddr*)&address, sizeof (address)), 0);
    ASSERT_EQ (::listen (listener, 1), 0);
    socklen_t length = sizeof (address);
    ::getsockname (listener, (sockaddr*)&address, &length);

    const int client = ::socket (AF_INET, SOCK_STREAM, 0);
    // Connecting before accept doesn't block, because the kernel completes the handshake into the
    // listener's queue. One thread can therefore play both ends.
    ASSERT_EQ (::connect (client, (sockaddr*)&address, sizeof (address)), 0);
    const int accepted = ::accept (listener, nullptr, nullptr);
    ASSERT_GE (accepted, 0);

    // The question is asked on the server's end but concerns the owner of the client's end. This
    // process owns both, so its own user id is the answer.
    EXPECT_EQ (IpcPeerCheck::peerUserId (accepted), std::optional<juce::uint32> ((juce::uint32)getuid()));

    // The same answer from the kernel's diagnostics and from the table's text form.
    sockaddr_in peer {}, self {};
    socklen_t peerLength = sizeof (peer), selfLength = sizeof (self);
    ::getpeername (accepted, (sockaddr*)&peer, &peerLength);
    ::getsockname (accepted, (sockaddr*)&self, &selfLength);
    // Socket addresses are in network byte order and have to be turned into the host order that
    // Endpoint uses.
    const IpcPeerCheck::Endpoint peerEnd { ntohl (peer.sin_addr.s_addr), ntohs (peer.sin_port) };
    const IpcPeerCheck::Endpoint selfEnd { ntohl (self.sin_addr.s_addr), ntohs (self.sin_port) };
    EXPECT_EQ (IpcPeerCheck::askKernel (peerEnd, selfEnd), std::optional<juce::uint32> ((juce::uint32)getuid()));
    EXPECT_EQ (IpcPeerCheck::findOwner (juce::File ("/proc/net/tcp").loadFileAsString(), peerEnd, selfEnd),
               std::optional<juce::uint32> ((juce::uint32)getuid()));
    // The peer's end is right but the server's port is wrong, so nothing may match. The choice
    // between 1 and 2 makes sure the port differs from the real one.
    EXPECT_FALSE (IpcPeerCheck::askKernel (peerEnd, { selfEnd.address, selfEnd.port == 1 ? 2 : 1 }).has_value());
    EXPECT_TRUE (IpcPeerCheck::isSameUser (accepted));

    for (const int handle : { accepted, client, listener })
        ::close (handle);
}

TEST (IpcPeerCheckTest, APeerThatHasClosedHasNoOwnerForCertainWithoutReadingTheTables)
{
    // One listener serves both rounds, while each round makes its own connection.
    const int listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ASSERT_EQ (::bind (listener, (sockaddr*)&address, sizeof (address)), 0);
    ASSERT_EQ (::listen (listener, 1), 0);
    socklen_t length = sizeof (address);
    ::getsockname (listener, (sockaddr*)&address, &length);

    // Closed before it is checked, or reset: the kernel keeps a closed end as a waiting entry, owned by nobody it
    // can name, and a reset one not at all. Either is decided without the tables' text form, which a busy
    // machine's many waiting entries make long to read: this thread reads no file meanwhile.
    for (const bool reset : { false, true })
    {
        const int client = ::socket (AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ (::connect (client, (sockaddr*)&address, sizeof (address)), 0);
        const int accepted = ::accept (listener, nullptr, nullptr);
        ASSERT_GE (accepted, 0);

        if (reset)
        {
            // Lingering switched on with a time of zero makes close reset the connection instead
            // of ending it in the normal way. It must be set before the close.
            const linger abort { 1, 0 };
            ::setsockopt (client, SOL_SOCKET, SO_LINGER, &abort, sizeof (abort));
        }

        ::close (client);

        // Twenty tries, 10 ms apart, cover about 200 ms, so the answer has to hold right after the
        // close and also once the kernel has moved on.
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            // If this returns n, its own read raises the count to n + 1. The second call returns
            // exactly that when the check between them reads nothing, and more when it does.
            const auto before = fileReadsOfThisThread();
            EXPECT_FALSE (IpcPeerCheck::peerUserId (accepted).has_value()) << "reset " << reset << ", attempt " << attempt;
            // The one read is that of the count itself.
            EXPECT_EQ (fileReadsOfThisThread() - before, 1) << "reset " << reset << ", attempt " << attempt;
            ::usleep (10000);
        }

        // A peer whose owner can't be told is treated as a different user.
        EXPECT_FALSE (IpcPeerCheck::isSameUser (accepted));
        ::close (accepted);
    }

    ::close (listener);
}
