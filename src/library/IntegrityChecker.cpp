/*
 * Walks the service's factory listing and compares each item with the local factory folders.
 * fixSoundsIntegrity fetches the pages and hands each object to the sound-source or the preset
 * check. The check files its findings by kind in an Issues map and collects the component ids that
 * a relink would send. report then shows the first kind found, in the order of the kinds table,
 * and passes its repair to runRepair if the user agrees. A failed listing or name look-up throws
 * and ends the pass, while a failed delete or relink request is ignored and the pass goes on.
 */
#include "library/IntegrityChecker.h"

#include "core/FoldersManager.h"
#include "core/RelativePath.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "library/BlockingAlerts.h"
#include "library/MediaLibManager.h"
#include "library/PackRequests.h"
#include "model/SoundFile.h"
#include "server/TaskQueue.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"

#include <map>
#include <set>
#include <vector>

namespace
{
// What runRepair does once the user has agreed; None marks a problem that is only shown and
// logged.
enum class Repair
{
    None,
    Delete,
    Download,
    Upload,
    Relink
};

/** One kind of problem: how it is reported, asked about and repaired. */
struct Kind
{
    // Key under which the checks file their entries in Issues. The row's place in the kinds array,
    // not this number, decides which kind is reported first.
    int issue;
    const char* header;
    // Stands between the item's title and the list of entries, so it can introduce that list.
    const char* tail;
    /** The information box shown first; none when empty. */
    const char* messageTitle;
    /** The confirmation; none when empty. Empty labels are the toolkit's own. */
    const char* confirmTitle;
    const char* confirmLabel;
    const char* declineLabel;
    Repair repair;
};

using Issues = std::map<int, juce::Array<juce::var>>;

// The kinds of a sound source, in the order in which the first one found is reported.
namespace Source
{
enum : int
{
    InvalidParent = 1,
    ReferenceIssue = 2,
    MissingCloudComponent = 3,
    MissingComponent = 4,
    MissingLocalComponent = 5,
    InvalidFileName = 6
};

// The order matters: ReferenceIssue stands last, so a relink is offered only when nothing else was
// found. At that point every local file except possibly the preview has an id in the collected
// list; relinking while a component is still missing would send an incomplete one.
const Kind kinds[] = {
    { InvalidFileName, "This preset has invalid file name: \n", "\n", "Invalid file name", "", "", "", Repair::None },
    { InvalidParent, "This source has invalid Parent: \n", "\n", "", "Invalid parent, delete it?", "Delete", "Ignore", Repair::Delete },
    { MissingComponent, "This source contain missed components: \n",
      "\n Please upload those components and try again or delete it \n", "Missed components", "", "", "", Repair::None },
    { MissingLocalComponent, "This source contain missed local components: \n", "\n Please re-download this sound source \n", "",
      "Missed local components, download them?", "Download", "Ignore", Repair::Download },
    { MissingCloudComponent, "This source contain missed cloud components which exist locally: \n", "\n", "Missed components",
      "Missed cloud components, re-upload it?", "Upload", "Ignore", Repair::Upload },
    { ReferenceIssue, "This preset contain invalid reference: \n", "\n To those sources: \n", "", "Reference issue, fix it?", "Fix",
      "Ignore", Repair::Relink },
};
} // namespace Source

// The kinds of a preset, in report order.
namespace Preset
{
// The numbers overlap with those of Source but mean other kinds: 3 is MissingSource here and
// MissingCloudComponent there. A preset's issues therefore have to be reported with this
// namespace's table.
enum : int
{
    ReferenceIssue = 1,
    MissingCloudSource = 2,
    MissingSource = 3,
    InvalidParent = 4,
    MissingLocalSource = 5,
    InvalidFileName = 7
};

// The relink comes last here too, for the same reason as in Source::kinds. Unlike there, something
// missing only on the disk outranks something missing everywhere.
const Kind kinds[] = {
    { InvalidFileName, "This preset has invalid file name: \n", "\n", "Invalid file name", "", "", "", Repair::None },
    { InvalidParent, "This preset has invalid Parent: \n", "\n", "", "Invalid parent, delete it?", "Delete", "Ignore", Repair::Delete },
    { MissingLocalSource, "This preset contain missed local sources: \n", "\n Please re-download this preset \n", "",
      "Missed local source, download them?", "", "", Repair::Download },
    { MissingSource, "This preset contain missed sources: \n", "\n Please upload those sources and try again or delete it \n",
      "Missed sources", "", "", "", Repair::None },
    { MissingCloudSource, "This preset contain missed cloud source which exist locally: \n", "\n", "Missed sources",
      "Missed cloud sources, re-upload it?", "Upload", "Ignore", Repair::Upload },
    { ReferenceIssue, "This preset contain invalid reference: \n", "\n To those sources: \n", "", "Reference issue, fix it?", "Fix",
      "Ignore", Repair::Relink },
};
} // namespace Preset

// Stands in for a file of which only the name is known; it carries the two properties that report
// prints for each entry.
juce::var unknownEntry (const juce::String& name)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("title", "unknown");
    object->setProperty ("filename", name);
    return juce::var (object);
}

juce::File folder (FoldersManager::FolderType type)
{
    return FoldersManager::getFolder (type, false);
}

/** The file of a listed name in a factory folder: only a plain name inside it names a file. */
juce::File factoryFile (FoldersManager::FolderType type, const juce::String& name)
{
    return PackRequests::plainChild (folder (type), name);
}

// False for a folder, and for the empty file that factoryFile gives for a name it does not accept.
bool isFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

// The reference points into the item's own array, so the item must outlive it. An item without a
// component array gives the static empty one, which callers can loop over without a test.
const juce::Array<juce::var>& componentsOf (const juce::var& item)
{
    static const juce::Array<juce::var> none;
    const auto* components = item["components"].getArray();
    return components != nullptr ? *components : none;
}

// Carries out one agreed repair. Delete and Relink send their request here and wait for it;
// Download and Upload are handed to the library manager.
void runRepair (Repair repair, const juce::var& item, const juce::File& localFile, const juce::Array<juce::int64>& componentIds)
{
    const auto id = item["id"].toString();

    switch (repair)
    {
        case Repair::Delete:
            // A failure is not reported; the exception stops here so that the pass can go on with
            // the next item.
            try
            {
                VTAPI::call (VTAPI::deleteSound, { id }, PackRequests::emptyParams(), nullptr);
            }
            catch (const VTHttp::HttpException&)
            {
            }
            break;

        case Repair::Relink:
        {
            // Sends the check's complete list, components that stay as well as newly found ones,
            // because an id left out would no longer belong to the item.
            VTAPI::Params params;

            for (auto componentId : componentIds)
                params.insert ({ "consists_of[]", { juce::String (componentId), TextPart } });

            try
            {
                VTAPI::call (VTAPI::editSound, { id }, params, nullptr);
            }
            catch (const VTHttp::HttpException&)
            {
            }
            break;
        }

        case Repair::Download:
        case Repair::Upload:
        {
            // Without a file there is no name to search by. The checks file such an item as having
            // an invalid file name, which is reported first and has no repair.
            if (localFile == juce::File())
                break;

            auto* media = MediaLibManager::getInstance();

            // The search uses the sound's own file name, so the sound item itself is handed over
            // rather than its single components. When the library does not know the name, nothing
            // happens.
            if (auto* libraryItem = media->findFileByName (localFile.getFileName()))
            {
                if (repair == Repair::Download)
                    media->downloadFilesAsync ({ libraryItem }, {});
                else
                    media->uploadFiles ({ libraryItem });
            }
            break;
        }

        case Repair::None:
        default: break;
    }
}

/** Reports the first kind that has entries, in the order of `kinds`, and repairs it when the user agrees. */
template <size_t N>
void report (const Kind (&kinds)[N], const Issues& issues, const juce::var& item, const juce::File& localFile,
             const juce::Array<juce::int64>& componentIds)
{
    // Only one kind is reported for an item. With both an invalid parent and a missing component,
    // the user is asked about the parent alone; the component comes up in a later check if the
    // item is still there.
    for (const auto& kind : kinds)
    {
        const auto found = issues.find (kind.issue);

        if (found == issues.end() || found->second.isEmpty())
            continue;

        // For a source titled "Bass" with an invalid parent this gives the header, "Bass" and a
        // line break; the loop then adds one "[ Title: ..., filename: ... ]" line for each entry.
        auto text = juce::String (kind.header) + item["title"].toString() + kind.tail;

        for (const auto& entry : found->second)
            text << "[ Title: " << entry["title"].toString() << ", filename: " << entry["filename"].toString() << " ]\n";

        // Logged before a dialog opens, so the record with the item's full JSON exists whatever
        // the user answers.
        VTLogger::writeToLog (text + "\n" + juce::JSON::toString (item), LogLevel::Error);

        // A kind with both titles, such as a missing cloud component, shows two dialogs in a row:
        // the information first, then the question with the same text.
        if (juce::String (kind.messageTitle).isNotEmpty())
            BlockingAlerts::showMessage (kind.messageTitle, text);

        if (juce::String (kind.confirmTitle).isNotEmpty()
            && BlockingAlerts::confirm (kind.confirmTitle, text, kind.confirmLabel, kind.declineLabel))
            runRepair (kind.repair, item, localFile, componentIds);

        return;
    }
}

/** Looks a name up on the service: a found item becomes a reference to re-link (its id joins the component
    ids); true when one was found. Throws when the request fails. */
bool addReference (const juce::String& name, Issues& issues, int referenceKind, juce::Array<juce::int64>& componentIds)
{
    // This is one blocking request for each name. An exception passes through the calling check
    // before it reaches report, so nothing is shown for that item.
    const auto byName = IntegrityChecker::getComponentByName (name);

    if (!byName.isObject())
        return false;

    componentIds.add ((juce::int64)byName["id"]);
    issues[referenceKind].add (byName);
    return true;
}

/** The checks every listed item starts with: a factory item under a negative parent, and a file name without
    the kind's extension or that is no plain name inside the kind's folder (no file is looked at for such a
    name). Returns the item's local file, or an empty File. */
juce::File checkNameAndParent (const juce::var& item, Issues& issues, const char* extension, FoldersManager::FolderType folderType,
                               int invalidParent, int invalidFileName)
{
    const auto filename = item["filename"].toString();

    // Neither this finding nor a bad name ends the check; both can be filed for the same item, and
    // the table's order then picks one.
    if ((juce::int64)item["parent"] < 0 && (bool)item["factory"])
        issues[invalidParent].add (item);

    const auto localFile = factoryFile (folderType, filename);

    // The extension is compared with letter case, so "Bass.ZBS" is filed as invalid for ".zbs".
    // Its local file is still returned and its components are still checked, whereas a name that
    // is not plain gives an empty file and skips the comparison with the disk.
    if (!filename.endsWith (extension) || localFile == juce::File())
        issues[invalidFileName].add (item);

    return localFile;
}

// Asked before each page and each item, so a stop takes effect once the current item's requests
// and dialogs are done.
bool stopped (VTServerTask& task)
{
    return task.m_aborted || task.shouldExit();
}
} // namespace

//==============================================================================
void IntegrityChecker::fixSoundsIntegrityAsync()
{
    TaskQueue::get().addTask (makeTask());
}

std::shared_ptr<VTServerTask> IntegrityChecker::makeTask()
{
    return std::make_shared<VTServerTask> (
        [] (VTServerTask* task)
        {
            // A stopped first pass also returns true; while the stop stays set, the second pass
            // leaves at its first test without sending a request.
            if (!fixSoundsIntegrity (*task, { "instruments" }))
                return false;

            return fixSoundsIntegrity (*task, { "sound_source" });
        },
        "fixSoundsIntegrityAsync");
}

// Requests pages of 100 items, components included, until the listing ends. It works on the
// calling thread and waits there for each request and each dialog, so it must not run on the
// message thread.
bool IntegrityChecker::fixSoundsIntegrity (VTServerTask& task, const juce::StringArray& fileTypes)
{
    task.setMessage ("Checking integrity", (VTIcomoonIcons::ICON)0);

    try
    {
        for (int page = 1;; ++page)
        {
            if (stopped (task))
                return true;

            VTAPI::Params params;
            params.insert ({ "page", { juce::String (page), TextPart } });
            params.insert ({ "num_per_page", { "100", TextPart } });
            params.insert ({ "include_components", { "1", TextPart } });

            for (const auto& type : fileTypes)
                params.insert ({ "filetypes[]", { type, TextPart } });

            // The answer owns the array that results points into and has to live as long as the
            // loop over it.
            const auto answer = VTJson::parse (VTAPI::call (VTAPI::getSounds, { "factory" }, params, nullptr));
            const auto* results = answer["results"].getArray();

            // A page without results, or an answer without a result array, ends the pass as a
            // success; only a failed request makes it false.
            if (results == nullptr || results->isEmpty())
                return true;

            const auto n = results->size();

            for (int j = 0; j < n; ++j)
            {
                if (stopped (task))
                    return true;

                auto item = results->getReference (j);

                // The service marks the page after the last with the text "empty": the listing ends there.
                if (!item.isObject())
                {
                    if (item.toString().equalsIgnoreCase ("empty"))
                        return true;

                    continue;
                }

                // Progress covers the current page only, since the number of pages is not known:
                // item 25 of 100 gives 0.25, and the next page starts at 0 again.
                const auto fraction = juce::jlimit (0.0, 1.0, (double)j / (double)n);
                task.m_progress = fraction;

                for (int i = task.m_progressItems.size(); --i >= 0;)
                    task.m_progressItems.getUnchecked (i)->setProgress ((float)fraction, juce::sendNotificationAsync);

                // Whatever is not a sound source is treated as a preset, so the requested file
                // types decide what reaches that branch.
                if (item["filetype"].toString() == "sound_source")
                    checkSoundSourceIntegrity (item);
                else
                    checkPresetIntegrity (item);
            }
        }
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }
}

// Looks for a component by name among all factory items of the four types, whichever parent they
// have. No exact match gives a void value, which addReference recognises by its not being an
// object.
juce::var IntegrityChecker::getComponentByName (const juce::String& name)
{
    VTAPI::Params params;
    params.insert ({ "page", { "1", TextPart } });
    // A few candidates: the service's name search also finds names that only contain the text, and only the
    // exact file name may be used for a repair.
    params.insert ({ "num_per_page", { "20", TextPart } });
    params.insert ({ "name", { name, TextPart } });

    for (const auto* type : { "sound_source", "dispatch_table", "sample", "preview" })
        params.insert ({ "filetypes[]", { type, TextPart } });

    const auto answer = VTJson::parse (VTAPI::call (VTAPI::getSounds, { "factory" }, params, nullptr));

    if (const auto* results = answer["results"].getArray())
        for (const auto& result : *results)
            if (result.isObject() && result["filename"].toString() == name)
                return result.clone();

    return {};
}

// Compares the local files that belong to the source with the components the service lists.
// Without a local source file only the name and parent findings are reported.
void IntegrityChecker::checkSoundSourceIntegrity (juce::var& item)
{
    Issues issues;
    const auto sourceFile = checkNameAndParent (item, issues, ".zbs", FoldersManager::FolderType::FACTORY_SOURCES,
                                                Source::InvalidParent, Source::InvalidFileName);

    // Indexed by file name for the comparison below; when a name is listed twice, the later
    // component stands.
    std::map<juce::String, juce::var> componentsByName;

    for (const auto& component : componentsOf (item))
        componentsByName[component["filename"].toString()] = component;

    juce::Array<juce::int64> componentIds;

    if (isFile (sourceFile))
    {
        // The companion files share the source's name and folder: "Bass.zbs" goes with "Bass.zbd"
        // and "Bass.ogg".
        const auto dispatchTable = sourceFile.withFileExtension (".zbd");
        const auto preview = sourceFile.withFileExtension (".ogg");
        juce::Array<juce::File> localFiles { dispatchTable, preview };
        juce::Array<juce::File> samples;

        // The dispatch table names the samples. When it cannot be parsed, only the table and the
        // preview are compared.
        if (SoundFile::parseDispatchFile (dispatchTable, samples))
            localFiles.addArray (samples);

        // Names already paired with a listed component; the last loop uses them to find the
        // components that still have to join the id list.
        std::set<juce::String> matched;

        for (const auto& file : localFiles)
        {
            const auto name = file.getFileName();
            const auto found = componentsByName.find (name);

            if (found != componentsByName.end())
            {
                componentIds.add ((juce::int64)found->second["id"]);
                matched.insert (name);
            }

            // The preview is optional: its id is kept when the service lists it, but its absence
            // on either side is not an issue.
            if (file.getFullPathName().equalsIgnoreCase (preview.getFullPathName()))
                continue;

            if (found != componentsByName.end())
            {
                // Listed on the service but not on the disk: a download can bring it back.
                if (!isFile (file))
                    issues[Source::MissingLocalComponent].add (found->second);

                continue;
            }

            // Not among the listed components. If the service knows the name elsewhere, a relink
            // is enough. Otherwise a sample "kick.wav" that lies in the factory sources folder is
            // filed as MissingCloudComponent and can be uploaded; one that does not is
            // MissingComponent and can only be reported.
            if (!addReference (name, issues, Source::ReferenceIssue, componentIds))
            {
                const auto kind = isFile (factoryFile (FoldersManager::FolderType::FACTORY_SOURCES, name)) ? Source::MissingCloudComponent
                                                                                                            : Source::MissingComponent;
                issues[kind].add (unknownEntry (name));
            }
        }

        // Components without a local file stay components: a repair of the references must not drop them.
        for (const auto& component : componentsOf (item))
            if (matched.count (component["filename"].toString()) == 0)
                componentIds.add ((juce::int64)component["id"]);
    }

    report (Source::kinds, issues, item, sourceFile, componentIds);
}

// Works in two steps: first the components the service lists for the preset, then the sources that
// the local preset file names. Both steps feed the same issues and the same id list.
void IntegrityChecker::checkPresetIntegrity (juce::var& item)
{
    Issues issues;
    const auto filename = item["filename"].toString();
    const auto presetFile = checkNameAndParent (item, issues, ".zbp", FoldersManager::FolderType::FACTORY_PRESETS_INSTRUMENTS,
                                                Preset::InvalidParent, Preset::InvalidFileName);

    juce::StringArray componentNames;
    juce::Array<juce::int64> componentIds;

    for (const auto& component : componentsOf (item))
    {
        const auto name = component["filename"].toString();
        // Names are recorded before the component is judged, so the second step does not look up
        // again a source that was already dealt with here.
        componentNames.add (name);

        // A component fits only when it shares the preset's factory flag and parent. With the
        // preset under parent 12 and the component under 40, the look-up by name searches for a
        // replacement, whose id then takes the place of the listed one.
        if ((bool)component["factory"] == (bool)item["factory"] && (juce::int64)component["parent"] == (juce::int64)item["parent"])
        {
            componentIds.add ((juce::int64)component["id"]);
            continue;
        }

        if (!addReference (name, issues, Preset::ReferenceIssue, componentIds))
        {
            // The service has no source of that name; a local copy decides between offering an
            // upload and only reporting the loss.
            const auto kind = isFile (factoryFile (FoldersManager::FolderType::FACTORY_SOURCES, name)) ? Preset::MissingCloudSource
                                                                                                       : Preset::MissingSource;
            issues[kind].add (component);
        }
    }

    if (isFile (presetFile))
    {
        juce::Array<RelativePath> sources;
        juce::String error;

        // The same array is passed for both source lists, so the loop below treats their entries
        // alike.
        if (!SoundFile::parsePresetFile (presetFile, sources, sources, error))
        {
            const auto title = "Invalid preset format: " + item["title"].toString() + " " + filename;
            VTLogger::writeToLog (title + "\n" + error, LogLevel::Error);
            // The unreadable file has a message of its own; findings from the service's listing
            // are still reported at the end.
            BlockingAlerts::showMessage (title, error);
        }
        else
        {
            for (const auto& source : sources)
            {
                const auto name = source.getFakeFile().getFileName();
                const auto localSource = factoryFile (FoldersManager::FolderType::FACTORY_SOURCES, name);

                if (componentNames.contains (name))
                {
                    // The service links this source but the disk lacks it, so the preset can be
                    // downloaded again.
                    if (localSource == juce::File() || !localSource.exists())
                        issues[Preset::MissingLocalSource].add (unknownEntry (name));

                    continue;
                }

                // The local file uses a source that the service does not link to the preset.
                // Finding it by name makes this a reference issue and adds its id to the list for
                // the relink.
                if (!addReference (name, issues, Preset::ReferenceIssue, componentIds))
                    issues[isFile (localSource) ? Preset::MissingCloudSource : Preset::MissingSource].add (unknownEntry (name));
            }
        }
    }

    report (Preset::kinds, issues, item, presetFile, componentIds);
}
