#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The remotely switched features, numbered in the order of their keys in LD_FLAGS. */
enum class Feature : int
{
    // Desktop application
    cloudStorage = 0,
    soundLibrarySettings = 1,
    sharing = 2,
    folderCreate = 3,
    folderFilter = 4,
    collectionSync = 5,
    collectionShare = 6,
    importDnd = 7,
    moveToOption = 8,
    typeFilter = 9,
    genreKeyFilter = 10,
    backendSwitcher = 11,
    soundSourcesBrowser = 12,
    freeOnlyFilter = 13,
    collectionFilter = 14,
    homePageCollections = 15,
    editTags = 16,
    autoImport = 17,
    notificationsPanel = 18,

    // Instrument plugin: watched and cached with the others, consulted by nothing here
    pluginEditScreen = 19,
    pluginFxScreen = 20,
    pluginEqScreen = 21,
    pluginModScreen = 22,
    pluginMacroControlEditing = 23,
    pluginPresetsLibraryList = 24,
    pluginPresetsTypeFilter = 25,
    pluginPresetsContextMenu = 26,
    pluginExportDialog = 27,
    pluginImportDialog = 28,
    pluginImportDnd = 29,
    pluginPresetShare = 30,
    pluginAutomationExtended = 31,
    pluginUiModelEdit = 32,
    pluginVoiceFadeout = 33,
    pluginPreviewRendering = 34,
    pluginNoiseOsc = 35,
    pluginAnalogOscVoice = 36,
    pluginAnalogOscRm = 37,
    pluginModWheelLfo = 38,
    pluginPolyFxPresets = 39,
    pluginConvolutionFx = 40,
    pluginFrequencyShifterFx = 41,
    pluginTransientFx = 42,
    pluginFilterFx = 43,
    pluginPitchPanKnob = 44,
    pluginTuningOption = 45,
    pluginGlobalTranspose = 46,

    /** A key that LD_FLAGS does not hold. */
    unknown = 47
};

/** What a flag asks of the views. */
enum class FeatureState : int
{
    /** Shown and usable. */
    enabled = 0,
    /** Shown but disabled. */
    blocked = 1,
    /** Hidden, or not performed. */
    disabled = 2
};

/** The flag keys of the feature-flag service and their features. */
extern const std::map<juce::String, Feature> LD_FLAGS;

/** The flag value texts and their states. */
extern const std::map<juce::String, FeatureState> LD_STATES;

/** The feature of a key; Feature::unknown for a key outside LD_FLAGS. */
Feature featureForKey (const juce::String& key);

/** The key of a feature; empty for Feature::unknown. */
juce::String keyForFeature (Feature feature);

/** The state a flag text stands for; any text outside LD_STATES (the empty one included) is disabled. */
FeatureState stateForText (const juce::String& text);

/** The text of a state. */
juce::String textForState (FeatureState state);
