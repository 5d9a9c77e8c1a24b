#pragma once

#include "model/VTMediaLibFile.h"

#include <string>

/** Appends the full path of VTMediaLibFile::fileAt (place, userFolder) to the text as UTF-8 (nothing when there is
    no file), joining a plain relative path to the folder as text without making a file: for many paths made into
    one buffer. */
void appendPathOfPlace (const VTMediaLibFile::Place& place, const juce::File& userFolder, std::string& text);
