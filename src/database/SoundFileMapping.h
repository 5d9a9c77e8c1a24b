#pragma once

#include <string>

/** A component file of a sound: one row of the "SoundFileMapping" table. */
struct SoundFileMapping
{
    /** The file name of the sound (a sound source or an instrument preset). */
    std::string soundFileUuid;
    /** The file name of one of its components. */
    std::string componentFileUuid;
};
