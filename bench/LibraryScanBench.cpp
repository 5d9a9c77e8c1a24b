// The library scan's per-file work over a generated library, timed inside the program.
//
//   vt_library_scan_bench prepare <library> <records>   records every file (identity, size, time, fingerprint)
//   vt_library_scan_bench layers <records>              one pass of the scan's file checks over the records:
//                                                       a status query per file, a fingerprint for each file
//                                                       whose time or size changed; rewrites the records
//
// Prints "<mode>_ms <milliseconds>", "files <n>" and "hashed <n>".
#include "core/FileStatus.h"
#include "core/Fingerprint.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
struct Record
{
    juce::String path;
    juce::int64 inode = 0, size = 0, modifiedMs = 0;
    juce::String hash;
};

std::vector<Record> readRecords (const juce::File& file)
{
    std::vector<Record> records;
    juce::StringArray lines;
    file.readLines (lines);

    for (auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, "\t", {});

        if (fields.size() != 5)
            continue;

        records.push_back (
            { fields[4], fields[0].getLargeIntValue(), fields[1].getLargeIntValue(), fields[2].getLargeIntValue(), fields[3] });
    }

    return records;
}

bool writeRecords (const juce::File& file, const std::vector<Record>& records)
{
    juce::MemoryOutputStream out;

    for (auto& record : records)
        out << juce::String (record.inode) << "\t" << juce::String (record.size) << "\t" << juce::String (record.modifiedMs)
            << "\t" << record.hash << "\t" << record.path << "\n";

    return file.replaceWithData (out.getData(), out.getDataSize());
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

int prepare (const juce::File& library, const juce::File& recordsFile)
{
    std::vector<Record> records;

    for (const auto& entry : juce::RangedDirectoryIterator (library, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto status = FileStatus::of (file);
        records.push_back ({ file.getFullPathName(), status.inode, status.size, status.modifiedMs, Fingerprint::ofFile (file) });
    }

    std::printf ("files %d\n", (int)records.size());
    return writeRecords (recordsFile, records) ? 0 : 1;
}

int layers (const juce::File& recordsFile)
{
    auto records = readRecords (recordsFile);
    int hashed = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto& record : records)
    {
        const auto status = FileStatus::of (juce::File (record.path));

        if (status.modifiedMs == record.modifiedMs && status.size == record.size)
            continue;

        const auto digest = Fingerprint::ofFile (juce::File (record.path));
        ++hashed;

        if (digest != record.hash)
            record.hash = digest;

        record.modifiedMs = status.modifiedMs;
        record.size = status.size;
    }

    const auto elapsed = millisecondsSince (start);
    std::printf ("layers_ms %.1f\nfiles %d\nhashed %d\n", elapsed, (int)records.size(), hashed);
    return writeRecords (recordsFile, records) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode = argc > 1 ? argv[1] : "";

    if (mode == "prepare" && argc == 4)
        return prepare (juce::File (argv[2]), juce::File (argv[3]));

    if (mode == "layers" && argc == 3)
        return layers (juce::File (argv[2]));

    std::fprintf (stderr, "usage: %s prepare <library> <records> | layers <records>\n", argv[0]);
    return 2;
}
