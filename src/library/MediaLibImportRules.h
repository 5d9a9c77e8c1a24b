#pragma once

#include "core/FileStatus.h"
#include "model/VTTime.h"

#include <juce_core/juce_core.h>

/** The parts of importing local files that stand on their own: which files a folder brings, the record of a
    new local item, and the texts the import shows. */
namespace MediaLibImportRules
{
/** The denominator of an import's progress: the number of files plus, for each of them that is a folder, the
    number of its direct entries (files and folders, hidden ones included). */
int progressTotal (const juce::Array<juce::File>& files);

/** "Importing N file", with "s" when N is 2 or more. */
juce::String importingMessage (int count);

/** Every file below the folder at any depth, in the file system's order, folder by folder. Hidden files and
    hidden folders (with what they hold) are left out. Links are followed only to what exists inside treeRoot
    (links leading out of the tree or nowhere are skipped), and each folder is read once, so a link cycle cannot
    loop. */
juce::Array<juce::File> filesBelow (const juce::File& folder, const juce::File& treeRoot);

/** The folder's direct entries, files and folders, without the hidden ones, in the file system's order;
    links to what lies outside treeRoot, or to nothing, are skipped. */
juce::Array<juce::File> entriesOf (const juce::File& folder, const juce::File& treeRoot);

/** The record of a new local item made from a file, property by property in this order: "id" (one blank),
    "local", "type" ("folder" or "file"), "filename", "owner", "size", "localSize", "fullPath", "created",
    "modified", "localModifiedTime", "factory", "localId", "key", "style" (an array of {"style_id": id}, or
    void when there are no ids), "tempo", "synced". A file whose status cannot be read gives "file", sizes 0,
    "localId" 0 and the time 0. */
juce::var offlineRecord (const juce::File& file, int ownerId, const juce::String& key, const juce::Array<int>& styleIds,
                         int tempo, bool parentSynced, VTTime now);
} // namespace MediaLibImportRules
