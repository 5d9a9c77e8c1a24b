#pragma once

#include <juce_core/juce_core.h>

/** The user's Trash as the freedesktop desktops keep it: the home trash "$XDG_DATA_HOME/Trash" (by default
    "~/.local/share/Trash") for files of the home folder's volume, and on other volumes "$topdir/.Trash/$uid"
    (a shared, sticky ".Trash" folder at the volume's top) or "$topdir/.Trash-$uid". Each trash holds the
    trashed files in "files" and one "info/<name>.trashinfo" per file, which names where it came from.

    Callable from any thread; nothing is cached, so a test may change HOME or XDG_DATA_HOME. */
class Trash
{
public:
    Trash() = delete;

    /** "$XDG_DATA_HOME/Trash" when that variable holds an absolute path, else "~/.local/share/Trash". */
    static juce::File getHomeTrash();

    /** True when the file lies inside a trash folder: the home trash, or a per-volume ".Trash-<uid>" or
        ".Trash/<uid>" folder of the current user. The path is judged as given (".." and "." resolved,
        links not followed); the trash folder itself counts as inside. */
    static bool isInTrash (const juce::File& file);

    /** The trash folder that moveToTrash would use for the file (its volume's trash, made when missing);
        an empty file when there is none. */
    static juce::File getTrashFor (const juce::File& file);

    /** Moves the file or folder into its volume's trash, recording its original path and the time in an info
        file, as a desktop's file manager does; the trashed copy keeps its name unless another trashed item
        has it. False (and nothing moved) when the file does not exist or no trash can take it; a file is
        never copied across volumes. trashedAs, when given, receives the file's place in the trash. */
    static bool moveToTrash (const juce::File& file, juce::File* trashedAs = nullptr);
};
