// Runs the file-name analysis over a list of names, the way bench/run-tags compares it with GNU grep.
//
//   vt_tag_bench tags <vocabulary file> <names file>    every tag found, one per line, on stdout
//   vt_tag_bench tempo <names file>                     every tempo found, one per line, on stdout
//
// Both files hold one entry per line (UTF-8). The names are read in blocks and analysed one by one. The
// time of each step goes to stderr as "<step> <milliseconds>" lines: the vocabulary (reading it, adding
// every tag, building the matcher) and the analysis (reading the names, analysing them, writing the output).
#include "library/MediaFileAnalyzer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** Calls onLine (juce::String) for each non-empty line of the file, reading it in blocks, the way
    names reach the library one at a time. False when the file cannot be opened. */
template <typename Callback> bool forEachLine (const char* path, Callback&& onLine)
{
    std::FILE* file = std::fopen (path, "rb");

    if (file == nullptr)
        return false;

    std::vector<char> buffer (1 << 16);
    size_t kept = 0;

    for (;;)
    {
        const auto got = std::fread (buffer.data() + kept, 1, buffer.size() - kept, file);
        const auto size = kept + got;
        const char* line = buffer.data();
        const char* end = buffer.data() + size;

        for (const char* p; line < end && (p = static_cast<const char*> (std::memchr (line, '\n', (size_t)(end - line)))) != nullptr;)
        {
            if (p > line)
                onLine (juce::String::fromUTF8 (line, (int)(p - line)));

            line = p + 1;
        }

        kept = (size_t)(end - line);

        if (got == 0)
        {
            if (kept > 0)
                onLine (juce::String::fromUTF8 (line, (int)kept));

            break;
        }

        std::memmove (buffer.data(), line, kept);

        if (kept == buffer.size())
            buffer.resize (buffer.size() * 2);
    }

    std::fclose (file);
    return true;
}

/** Collects the output in one buffer and writes it in large blocks. */
class Output
{
public:
    ~Output() { flush(); }

    void line (const char* text, size_t size)
    {
        m_buffer.append (text, size);
        m_buffer += '\n';

        if (m_buffer.size() > (1 << 16))
            flush();
    }

    void flush()
    {
        std::fwrite (m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
    }

private:
    std::string m_buffer;
};
} // namespace

int main (int argc, char** argv)
{
    const bool tags = argc == 4 && std::strcmp (argv[1], "tags") == 0;
    const bool tempo = argc == 3 && std::strcmp (argv[1], "tempo") == 0;

    if (!tags && !tempo)
    {
        std::fputs ("usage: vt_tag_bench tags <vocabulary file> <names file>\n"
                    "       vt_tag_bench tempo <names file>\n",
                    stderr);
        return 2;
    }

    Output output;
    size_t names = 0, found = 0;
    bool readable = true;

    if (tags)
    {
        auto start = Clock::now();
        MediaFileAnalyzer analyzer;
        readable = forEachLine (argv[2], [&analyzer] (const juce::String& tag) { analyzer.addTag (tag); });
        analyzer.extractTags ({}); // builds the matcher, as the first search of the library would
        std::fprintf (stderr, "vocabulary %.1f\n", millisecondsSince (start));

        start = Clock::now();
        readable = readable
            && forEachLine (argv[3],
                            [&] (const juce::String& name)
                            {
                                ++names;

                                for (const auto& tag : analyzer.extractTags (name))
                                {
                                    const auto* text = tag.toRawUTF8();
                                    output.line (text, std::strlen (text));
                                    ++found;
                                }
                            });
        output.flush();
        std::fprintf (stderr, "analysis %.1f\n", millisecondsSince (start));
    }
    else
    {
        const auto start = Clock::now();
        readable = forEachLine (argv[2],
                                [&] (const juce::String& name)
                                {
                                    ++names;

                                    if (const auto value = MediaFileAnalyzer::extractTempo (name); value >= 0)
                                    {
                                        char text[16];
                                        output.line (text, (size_t)std::snprintf (text, sizeof (text), "%d", value));
                                        ++found;
                                    }
                                });
        output.flush();
        std::fprintf (stderr, "analysis %.1f\n", millisecondsSince (start));
    }

    std::fprintf (stderr, "names %zu found %zu\n", names, found);
    return readable ? 0 : 1;
}
