// Previews from the user's WAV recordings, and the check of which packs have downloaded sounds on the disk.
#include "library/LocalFilesManager.h"

#include "core/VTLogger.h"
#include "library/LibraryFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <set>
#include <unordered_map>

namespace
{
void logError (const juce::String& message)
{
    VTLogger::writeToLog (message, LogLevel::Error);
}

/** Converts the WAV recording into an Ogg Vorbis file at the target: written to a temporary sibling that
    replaces the target only once the whole recording has gone through, so that a failure leaves an older
    preview as it was. */
bool convertToPreview (const juce::File& recording, const juce::File& target)
{
    auto input = std::make_unique<juce::FileInputStream> (recording);

    if (!input->openedOk())
    {
        logError ("Failed to read file " + recording.getFullPathName());
        return false;
    }

    juce::WavAudioFormat wav;
    // The reader takes over the stream, and the true flag has it deleted even when the data is no
    // readable WAV, so release() leaks nothing on failure.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (input.release(), true));

    if (reader == nullptr)
    {
        logError ("Failed to read file " + recording.getFullPathName());
        return false;
    }

    // Declared before the output and the writer, so on an early return those are destroyed first
    // and close the file before this object deletes the temporary.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    std::unique_ptr<juce::OutputStream> output (temporary.getFile().createOutputStream (32768));
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (output != nullptr)
    {
        juce::OggVorbisAudioFormat ogg;
        // The writer takes the stream over only on success; on a null result it still belongs to
        // output, which is why release() waits for the check below.
        writer.reset (
            ogg.createWriterFor (output.get(), reader->sampleRate, reader->numChannels, (int)reader->bitsPerSample, {}, -1));

        if (writer != nullptr)
            output.release(); // the writer owns it now
    }

    if (writer == nullptr)
    {
        logError ("Failed to create output file");
        return false;
    }

    // Start 0 and length -1 copy the recording from its first sample to its end.
    if (!writer->writeFromAudioReader (*reader, 0, -1))
    {
        logError ("Failed to write to file");
        return false;
    }

    writer.reset(); // ends the stream and closes the file

    if (!temporary.overwriteTargetFileWithTemporary())
    {
        logError ("Failed to create output file");
        return false;
    }

    return true;
}
} // namespace

// Pairs recordings with downloaded items by comparing file name and title without regard to case,
// and returns the items that got a preview. A recording lands in failed when no item matched it or
// no conversion of it succeeded.
juce::Array<VTMediaLibFile*> LocalFilesManager::addPreviews (const juce::Array<juce::File>& files,
                                                             juce::Array<juce::File>& failed)
{
    juce::Array<VTMediaLibFile*> result;

    if (files.isEmpty())
        return result;

    // Of several recordings with the same name the last one wins: with a/Kick.wav and b/kick.wav
    // only the second can be used, and the first is reported as failed.
    std::unordered_map<juce::String, juce::File> recordings;

    for (const auto& file : files)
        recordings[file.getFileNameWithoutExtension().toLowerCase()] = file;

    juce::Array<VTMediaLibFile*> candidates;
    {
        // The list is copied so that the slow conversions below run without holding the lock.
        const juce::ScopedLock sl (m_downloadedLock);
        candidates = m_downloadedFiles;
    }

    std::set<juce::String> used;

    for (auto* item : candidates)
    {
        if (item == nullptr || !item->m_viewable || item->m_local)
            continue;

        const auto match = recordings.find (item->m_title.trim().toLowerCase());

        if (match == recordings.end())
            continue;

        // The preview goes beside the item's file, inside the user's folder; an item that is itself an
        // Ogg Vorbis file has no preview of its own to write.
        const auto itemFile = item->getItemAsFile();
        const auto preview = itemFile.withFileExtension (".ogg");

        if (itemFile == juce::File() || preview == itemFile || !LibraryFiles::liesInsideUserFolder (preview))
            continue;

        if (!convertToPreview (match->second, preview))
            continue;

        // Hashed only after the conversion has put the finished file in place, so the stored hash
        // describes the new preview.
        const auto previewHash = LibraryFiles::sha256Of (preview);
        item->updateFields ([&previewHash] (VTMediaLibFile::Data& d) { d.localPreviewHash = previewHash; });
        result.addIfNotAlreadyThere (item);
        // Several items may share a title and so one recording; a single success is enough to keep
        // it out of failed.
        used.insert (match->second.getFullPathName());
    }

    for (const auto& file : files)
        if (used.count (file.getFullPathName()) == 0)
            failed.add (file);

    return result;
}

// Tells whether at least one sound of the pack is on the disk and passes the filter. It does not
// stop at the first hit, because the keys and tags of every passing sound are added to the two
// output collections, which are not cleared here.
bool LocalFilesManager::checkPackForDownloadedSounds (int packId, PackType packType, std::shared_ptr<PackFilterModel> filter,
                                                      std::set<int>& tagKeys, juce::StringArray& keys)
{
    const auto filterTags = filter != nullptr ? filter->tags : juce::Array<int>();
    const auto filterKey = filter != nullptr ? filter->key : juce::String();
    const auto tempoMin = filter != nullptr ? filter->tempoMin : 40;
    const auto tempoMax = filter != nullptr ? filter->tempoMax : 300;
    const bool open = filterTags.isEmpty() && filterKey.isEmpty() && tempoMin == 40 && tempoMax == 300;
    // A range covering 40 to 300 counts as no tempo limit, so a sound with tempo 0 passes it; with
    // 90 to 120 the same sound is dropped, while 90 and 120 themselves pass.
    const bool anyTempo = tempoMin <= 40 && tempoMax >= 300;
    bool found = false;

    const juce::ScopedLock sl (m_downloadedLock);

    for (auto* item : m_downloadedFiles)
    {
        const bool member
            = packType == PackType::Pack ? item->m_packId == (juce::int64)packId : item->isInCollection ((juce::int64)packId);

        if (!member)
            continue;

        const auto file = item->getItemAsFile();

        if (file.getFullPathName().isEmpty() || !file.exists())
            continue;

        if (!open)
        {
            if (!filterTags.isEmpty())
            {
                if (item->m_tags.isEmpty())
                    continue;

                bool all = true;

                // The sound must carry every filter tag: for 3 and 7, a sound tagged 3, 7 and 9
                // passes and one tagged only 3 does not.
                for (const auto id : filterTags)
                {
                    bool has = false;

                    for (const auto& tag : item->m_tags)
                        has = has || (tag != nullptr && tag->getLookupId() == id);

                    all = all && has;
                }

                if (!all)
                    continue;
            }

            if (filterKey.isNotEmpty() && item->m_key != filterKey)
                continue;

            if (!anyTempo && (item->m_tempo < tempoMin || item->m_tempo > tempoMax))
                continue;
        }

        keys.addIfNotAlreadyThere (item->m_key);

        for (const auto& tag : item->m_tags)
            if (tag != nullptr)
                tagKeys.insert (tag->getLookupId());

        found = true;
    }

    return found;
}
