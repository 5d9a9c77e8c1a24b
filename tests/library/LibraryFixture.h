/*
 * Points the folder and database singletons at a temporary root before each test and drops them
 * afterwards, so that no test works on the folders of another. The writers build chains of names
 * for import code to follow: a preset's slots name sources, and a source's dispatch table names
 * samples. Samples and previews are plain text, since their names and sizes are what the tests
 * compare. A fixture that overrides SetUp has to call this one before it uses the folder getters.
 */
#pragma once

// A signed-in user with an empty library folder and a fresh connection cache for each test, and writers of
// the instrument's content files and of WAV recordings.
#include "core/FoldersManager.h"
#include "core/UserData.h"
#include "database/DBConnector.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace vt::test
{
struct LibraryFixture : ::testing::Test
{
    juce::File root;

    void SetUp() override
    {
        // Instances left from earlier work go first, so that the manager fetched below starts
        // without their folders or connections.
        DBConnector::deleteInstance();
        FoldersManager::deleteInstance();
        UserData::setEncryptionKey ("a test key of the user data");
        root = makeTempFolder ("library");
        FoldersManager::getInstance()->setUserFolders ("jo.doe@a.b", "DefaultEnvironment", root.getFullPathName());
    }

    void TearDown() override
    {
        DBConnector::deleteInstance();
        FoldersManager::deleteInstance();
        // The key is set through a static call and would outlive this fixture object, so it is
        // reset by hand.
        UserData::setEncryptionKey ({});
    }

    static juce::File folder (FoldersManager::FolderType type) { return FoldersManager::getFolder (type, true); }
    static juce::File userFolder() { return folder (FoldersManager::FolderType::CURRENT_USER); }
    static juce::File factorySources() { return folder (FoldersManager::FolderType::FACTORY_SOURCES); }
    static juce::File userSources() { return folder (FoldersManager::FolderType::USER_SOURCES); }
    static juce::File userPresets() { return folder (FoldersManager::FolderType::USER_PRESETS_INSTRUMENTS); }
    static juce::File misc() { return folder (FoldersManager::FolderType::MISC); }

    /** Writes a file, making its folder. */
    static juce::File write (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    /** A sound source "<base>.zbs" with its dispatch table naming the samples (written as small files
        unless listed as missing), and its preview unless withPreview is false. */
    static juce::File writeSoundSource (const juce::File& folder, const juce::String& base, const juce::String& displayName,
                                        const juce::StringArray& samples, bool withPreview = true,
                                        const juce::String& type = "Attack")
    {
        juce::String sampleElements;

        for (const auto& sample : samples)
        {
            // The uuid doubles as the file name without its extension: "s1" gives uuid="s1" here
            // and the file s1.zbw below. Every listed sample gets a file, so a test that wants one
            // missing deletes it afterwards.
            sampleElements << "<sample uuid=\"" << sample << "\" root=\"60\"/>";
            write (folder.getChildFile (sample + ".zbw"), "sample data of " + sample);
        }

        // The table is written even for an empty sample list, so a test of a source without a
        // table has to delete it.
        write (folder.getChildFile (base + ".zbd"),
               "<dispatch><profiles><profile><samples>" + sampleElements + "</samples></profile></profiles></dispatch>");

        if (withPreview)
            write (folder.getChildFile (base + ".ogg"), "preview of " + base);

        // The display name stands only in the header and the base only in the file name, which
        // lets tests tell which of the two the manager used. The texts go in unescaped, so they
        // must not hold XML special characters.
        return write (folder.getChildFile (base + ".zbs"),
                      "<?xml version=\"1.0\"?>\n<soundSource><fileHeader PresetName=\"" + displayName + "\" sourceType=\"" + type
                          + "\"/></soundSource>");
    }

    /** A preset "<base>.zbp" whose slots play the given sources (relative paths). */
    static juce::File writePreset (const juce::File& folder, const juce::String& base, const juce::String& title,
                                   const juce::StringArray& sources, bool withPreview = false)
    {
        juce::String slots;

        for (const auto& source : sources)
            slots << "<oscSlot soundSource=\"" << source << "\" type=\"wavetable\"/>";

        if (withPreview)
            write (folder.getChildFile (base + ".ogg"), "preview of " + base);

        return write (folder.getChildFile (base + ".zbp"),
                      "<preset><fileHeader PresetName=\"" + title + "\"/><oscSlots>" + slots + "</oscSlots></preset>");
    }

    /** A mono 16-bit WAV recording of a short sine tone. */
    static juce::File writeWav (const juce::File& file, double seconds = 0.25, double sampleRate = 22050.0)
    {
        file.getParentDirectory().createDirectory();
        // A JUCE file stream opens an existing file at its end, so an old recording would
        // otherwise stay in front of the new one.
        file.deleteFile();
        // The cast cuts off the fraction: 0.25 s at 22050 Hz is 5512.5, which gives 5512 samples.
        juce::AudioBuffer<float> buffer (1, (int)(seconds * sampleRate));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate));

        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
        EXPECT_NE (writer, nullptr);

        if (writer != nullptr)
        {
            // A writer that was created owns the stream and deletes it, so the unique_ptr must let
            // go to avoid a second delete. Without a writer the stream stays with the unique_ptr.
            // The writer is destroyed on return, which completes the file before the caller uses
            // it.
            stream.release();
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }

        return file;
    }
};
} // namespace vt::test
