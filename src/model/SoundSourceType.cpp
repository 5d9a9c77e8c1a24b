/*
 * Two tables that mirror each other by hand: a kind added to one needs its entry in the other, or
 * names and kinds stop converting both ways.
 */
#include "model/SoundSourceType.h"

const std::map<juce::String, SoundSourceType> SOUND_SOURCE_TYPE_FORM_STRING { { "Attack", SoundSourceType::Attack },
                                                                              { "Release", SoundSourceType::Release } };

const std::map<SoundSourceType, juce::String> SOUND_SOURCE_TYPE_TO_STRING { { SoundSourceType::Attack, "Attack" },
                                                                            { SoundSourceType::Release, "Release" } };
