#pragma once

#include "core/RelativePath.h"
#include "core/VTMap.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

/** Where everything of the signed-in user lives on disk: the library root, the user's folder tree under it,
    and the application's properties folder. */
class FoldersManager : public juce::DeletedAtShutdown
{
public:
    /** The folders of the library; 2 to 20 lie under the current user's folder. */
    enum class FolderType : int
    {
        ROOT = 0,
        CURRENT_USER = 1,
        IMAGES_CACHE = 2,
        PLAYER_CACHE = 3,
        OFFLINE_FILES = 4,
        MISC = 5,
        PLUGIN_UI = 6,
        FACTORY = 7,
        FACTORY_PRESETS_EFFECTS = 8,
        FACTORY_PRESETS_INSTRUMENTS = 9,
        FACTORY_PRESETS_OSC_UNISON = 10,
        FACTORY_PRESETS_MSEG = 11,
        FACTORY_PRESETS_DISPERSION = 12,
        FACTORY_SOURCES = 13,
        USER = 14,
        USER_PRESETS_EFFECTS = 15,
        USER_PRESETS_INSTRUMENTS = 16,
        USER_PRESETS_OSC_UNISON = 17,
        USER_PRESETS_MSEG = 18,
        USER_PRESETS_DISPERSION = 19,
        USER_SOURCES = 20
    };

    /** Told when a folder has moved; called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The folder of that type (the root, after a move) has changed. */
        virtual void folderChanged (FolderType type) = 0;
    };

    /** The name of the library root folder. */
    static const juce::String SOUND_LIB_DIR_NAME;

    /** The paths of folders 2 to 20 relative to the current user's folder. */
    static const std::map<FolderType, RelativePath> RELATIVE_PATH;

    ~FoldersManager() override;

    /** The sign-in set-up: places the user's folder tree under the root (the setting's path when not
        empty, else the default root) for the user's e-mail address and the environment's file name. */
    void setUserFolders (const juce::String& email, const juce::String& environmentFileName, const juce::String& rootPathSetting);

    /** The folder of the type, created with its parents when asked; an empty file before sign-in.
        A root that has vanished is replaced by the default root first. Callable from any thread. */
    static juce::File getFolder (FolderType type, bool create);

    /** Moves the library into newRoot (or the default root for an empty file); true when it now lives there.
        Refused when nobody has signed in, when the new root lies inside the current one or the other way
        round, or when a copy fails; then the old library stays complete and nothing the move did not
        create is deleted.

        storeRoot, when given, is called with the new root once everything has been copied and before anything
        of the old root is deleted, so that a process killed at any moment starts again at a complete library;
        when it answers false the copies are taken back and the library stays where it was. While the copy
        runs the target holds a marker file; a target that still holds one was left by an interrupted move,
        and its contents are cleared before the next move into it. */
    bool moveRootPath (const juce::File& newRoot, const std::function<bool (const juce::File&)>& storeRoot = {});

    /** Where moveRootPath (newRoot) puts the library: the default root for an empty file, newRoot itself when it
        is named SOUND_LIB_DIR_NAME (case counts), else SOUND_LIB_DIR_NAME inside it. */
    static juce::File targetOfMove (const juce::File& newRoot);

    /** The name of the marker file of an unfinished move in its target folder. */
    static const juce::String MOVE_MARKER_NAME;

    /** The name of the note, in a new root, of where the old root goes while it is removed: a removal cut off
        (a killed process) is finished from it at the next sign-in or move. */
    static const juce::String REMOVAL_NOTE_NAME;

    /** Recomputes folders 2 to 20 from the current user's folder. */
    void updateFolders();

    /** The application's properties folder: "Vantrelle" in $XDG_CONFIG_HOME (default ~/.config). Not created here. */
    static juce::File getPropertiesFolder();

    /** The folders as a JSON object: "rootFolder", "userName", "environment", "currentUserDir". */
    juce::var getData();

    /** Registers a listener. */
    void addListener (Listener* listener);

    /** Unregisters a listener when a manager exists; never creates one. */
    static void removeListenerWithoutCreating (Listener* listener);

    JUCE_DECLARE_SINGLETON (FoldersManager, false)
    JUCE_DECLARE_NON_COPYABLE (FoldersManager)

private:
    FoldersManager() = default;

    using FolderMap = std::unordered_map<FolderType, juce::File>;

    /** One consistent state of the table; replaced whole, so readers need no lock. */
    struct Layout
    {
        FolderMap folders;
        juce::String userName;
        juce::String environment;

        juce::File get (FolderType type) const;
    };

    std::shared_ptr<const Layout> getLayout() const;
    void setLayout (std::shared_ptr<const Layout> layout);
    static void computeFolders (FolderMap& folders);

    /** Finishes the removals of old roots that the note in this root names; the note goes once none is left. */
    static void finishNotedRemovals (const juce::File& root);

    std::shared_ptr<const Layout> m_layout = std::make_shared<Layout>();
    std::atomic<bool> ready { false };
    juce::CriticalSection lock;
    AsyncListenerList<Listener> listeners;
};
