// Feeds the plugin server's frame reader and its reading of requests with frames mutated from a set of seeds:
// valid requests of every type, split at random places, with bytes flipped, inserted, removed, lengths
// changed and bodies swapped. Nothing may crash, overflow or allocate without bound (AddressSanitizer's
// allocation limit aborts). Deterministic for a seed.
//
//     vt_ipc_fuzz [--iterations N] [--seconds S] [--seed X]
#include "ipc/IpcFrameReader.h"
#include "ipc/IpcMessage.h"
#include "ipc/IpcRequestArguments.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Besides ordinary requests, the seeds hold values at the edges: the largest 64-bit id, a pack id
// one above the int range, arguments of the wrong kind, top-level values that aren't objects, a
// type too large for a double and half of a surrogate pair.
const char* const seeds[] = {
    R"({"type":1,"hash":11,"body":{"filterModel":{"mediaType":3,"page":2,"name":"kick","tags":[{"id":4,"type":1}]}}})",
    R"({"type":2,"hash":12,"body":{"filterModel":{"tags":[3,"7",{"id":2}],"tempoMin":90,"key":"Am","loadRemainingFilters":false}}})",
    R"({"type":3,"hash":13})",
    R"({"type":4,"hash":14,"body":{"filesIds":[1,2,3],"previousCancelIds":["1,2"],"cancelId":"1,2,3"}})",
    R"({"type":6,"hash":15,"body":{"packId":-8,"packType":1}})",
    R"({"type":7,"hash":16,"body":{"packId":4,"packType":0,"isFavorite":true}})",
    R"({"type":8,"hash":17,"body":{"files":[{"isSoundSource":true,"filename":"a.zbs"},{"id":5,"local":true}]}})",
    R"({"type":9,"hash":18})",
    R"({"type":13,"hash":19,"body":{"cancelId":12}})",
    R"({"type":14,"hash":20,"body":{"filesIds":[9223372036854775807,-1]}})",
    R"({"type":16,"hash":21,"body":{"packId":2147483648,"packType":2}})",
    R"({"type":19,"hash":22,"body":{"packId":"x","packType":[]}})",
    R"([1,2,3])",
    R"(null)",
    R"({"type":1e400,"hash":"\ud800"})",
};

void put32 (std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back ((char)((value >> shift) & 0xff));
}

// The header built here fits its payload. Wrong lengths and magic numbers come only from mutate.
std::string frameOf (const std::string& payload)
{
    std::string frame;
    put32 (frame, IpcCommon::MAGIC);
    put32 (frame, (std::uint32_t)payload.size());
    return frame + payload;
}

/** What the server does with a payload before it reaches the library: parse it and read every argument. */
void readRequest (const juce::MemoryBlock& payload)
{
    // The results are thrown away because only running the code matters: a crash or a sanitizer's
    // abort is the verdict. The calls run even for INVALID messages, so the readers must cope with
    // a body of any shape.
    auto message = IpcMessage::parse (payload);
    const auto body = message.getBody();
    (void)IpcMessage::isRequestType (message.type);
    (void)IpcMessage::isUniquePerType (message.type);
    (void)IpcRequestArguments::packIdOf (body);
    (void)IpcRequestArguments::packFilterOf (body);
    (void)IpcRequestArguments::mediaFilterOf (body);
    (void)IpcRequestArguments::idsOf (body, "filesIds");
    (void)IpcRequestArguments::textsOf (body, "previousCancelIds");
    (void)body.getProperty ("cancelId", {}).isString();

    // The body is sent back in a reply, so the JSON writer meets the mutated values as well.
    IpcMessage reply (message.type, nullptr, message.hash);
    reply.setBody (body);
    (void)reply.toJson();
}

std::string mutate (std::string data, std::mt19937_64& random)
{
    // One to six changes build on each other, so a later one may hit bytes that an earlier one
    // inserted.
    const int steps = 1 + (int)(random() % 6);

    for (int i = 0; i < steps; ++i)
    {
        // Erasing can empty the data, and a remainder by zero is undefined, hence the 0. Inserting
        // at 0 still works then, while the cases that overwrite or erase test for emptiness
        // themselves.
        const auto position = data.empty() ? 0 : random() % data.size();

        switch (random() % 7)
        {
            case 0: if (!data.empty()) data[position] = (char)(random() & 0xff); break;
            case 1: data.insert (position, 1, (char)(random() & 0xff)); break;
            case 2: if (!data.empty()) data.erase (position, 1 + random() % 8); break;
            // One JSON character is repeated up to 64 times, which gives deep nesting when it is a
            // bracket.
            case 3: data.insert (position, std::string (1 + random() % 64, "[{\"1,:}]"[random() % 8])); break;
            // The seed is added without a header, so the lengths announced before it no longer fit
            // the bytes that follow.
            case 4: data = data.substr (0, position) + seeds[random() % std::size (seeds)]; break;
            // Bytes 4 to 7 are the first frame's length, as long as no earlier step has shifted
            // them. A random 32-bit value is nearly always above the reader's limit of 65536.
            case 5: if (data.size() >= 8) { const auto v = (std::uint32_t)random(); std::memcpy (&data[4], &v, 4); } break;
            default: data += frameOf (seeds[random() % std::size (seeds)]); break;
        }
    }

    return data;
}
} // namespace

int main (int argc, char** argv)
{
    long long iterations = 20000;
    double seconds = 0.0;
    std::uint64_t seed = 20261214;

    // Options are read in pairs. An unknown name is skipped together with its value, and a last
    // option without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--iterations") == 0)
            iterations = std::atoll (argv[i + 1]);
        else if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--seed") == 0)
            seed = std::strtoull (argv[i + 1], nullptr, 10);
    }

    // All choices draw from this one generator in turn, so an added or removed draw changes every
    // later stream of a given seed.
    std::mt19937_64 random (seed);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    long long done = 0, payloads = 0, refused = 0;

    // A positive time replaces the iteration count. The number of streams then depends on the
    // machine's speed, but not their content.
    for (; seconds > 0.0 ? juce::Time::getMillisecondCounterHiRes() - start < seconds * 1000.0 : done < iterations; ++done)
    {
        std::string stream;
        const int frames = 1 + (int)(random() % 4);

        for (int f = 0; f < frames; ++f)
            stream += frameOf (seeds[random() % std::size (seeds)]);

        // About a quarter of the streams stay unchanged, so whole requests reach readRequest
        // regularly.
        if (random() % 4 != 0)
            stream = mutate (stream, random);

        // Fed in chunks of random sizes, as a socket hands them over.
        IpcFrameReader reader (IpcCommon::MAGIC, 1 << 16);
        size_t offset = 0;

        // Once the reader has stopped, the rest of the stream is dropped, and the next stream
        // starts with a new reader.
        while (offset < stream.size() && reader.getState() == IpcFrameReader::State::Reading)
        {
            // One to 97 bytes, cut to what is left. A chunk is never empty, so the loop always
            // advances, and those under eight bytes split a header.
            const size_t chunk = juce::jmin<size_t> (stream.size() - offset, 1 + random() % 97);
            reader.feed (stream.data() + offset, chunk,
                         [&] (juce::MemoryBlock&& payload)
                         {
                             ++payloads;
                             readRequest (payload);
                         });
            offset += chunk;
        }

        // This counts streams, not frames. A stream that merely ends inside a frame leaves the
        // reader in Reading and isn't counted.
        refused += reader.getState() != IpcFrameReader::State::Reading ? 1 : 0;
    }

    std::printf ("%lld streams, %lld payloads read, %lld streams stopped by a bad header\n", done, payloads, refused);
    return 0;
}
