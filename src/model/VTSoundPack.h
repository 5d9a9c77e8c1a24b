#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The kind of a pack. */
enum class PackType : int
{
    /** A user's collection. */
    Collection = 0,
    /** A pack of the service. */
    Pack = 1,
    /** A collection published by the service. */
    FactoryCollection = 2
};

/** Names a pack across subsystems: its key (the pack's id, or -5 - id for a pack created offline) and its kind;
    the kind -1 names no pack. */
struct SoundPackId
{
    juce::int64 id = 0;
    PackType type = static_cast<PackType> (-1);

    /** The key of a pack: its id, or -5 - id when it was created offline. */
    static juce::int64 keyOf (int id, bool offline) noexcept
    {
        return offline ? -5 - static_cast<juce::int64> (id) : static_cast<juce::int64> (id);
    }

    bool operator== (const SoundPackId& other) const noexcept { return id == other.id && type == other.type; }
    bool operator!= (const SoundPackId& other) const noexcept { return !operator== (other); }
};

/** A pack or collection: the fields that the local database reads and writes. Held by std::shared_ptr. */
class VTSoundPack
{
public:
    /** The defaults, then the fields of the JSON object. */
    explicit VTSoundPack (const juce::var& object = {});

    /** Sets the fields from a JSON object: "version" (2 when absent), "id" (also as text), "type" (a number, or
        a text beginning with "p" for a pack or "f" for a factory collection), "offline" and "name". */
    void setData (const juce::var& object);

    /** The pack as a JSON object; "type" is written as a number. */
    juce::var getData();

    int version = 2;
    int id = 0;
    PackType type = PackType::Collection;
    bool offline = false;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (VTSoundPack)
};
