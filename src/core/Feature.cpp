/*
 * Translates the flag service's texts to and from the two enums through a pair of constant tables.
 * Forward lookups go through findOr(), a map search with a fallback, and reverse ones through
 * keyOf(), a scan of the values. The feature manager walks the flag table to read its
 * configuration and to register with the client, so a key takes effect there by having an entry
 * here. The tables are filled during static initialisation, so static initialisers in other source
 * files must not rely on them.
 */
#include "core/Feature.h"

// The map iterates in key order, not in the enum's: harbex-auto_import comes first although its
// feature is number 17. Keep each feature under one key, as the reverse lookup can return just
// one.
const std::map<juce::String, Feature> LD_FLAGS {
    { "harbex-cloud_storage", Feature::cloudStorage },
    { "harbex-sound_library_settings", Feature::soundLibrarySettings },
    { "harbex-sharing", Feature::sharing },
    { "harbex-folder_create", Feature::folderCreate },
    { "harbex-folder_filter", Feature::folderFilter },
    { "harbex-collection_sync", Feature::collectionSync },
    { "harbex-collection_share", Feature::collectionShare },
    { "harbex-import_dnd", Feature::importDnd },
    { "harbex-move_to_option", Feature::moveToOption },
    { "harbex-type_filter", Feature::typeFilter },
    { "harbex-genre_key_filter", Feature::genreKeyFilter },
    { "harbex-backend_switcher", Feature::backendSwitcher },
    { "harbex-sound_sources_browser", Feature::soundSourcesBrowser },
    { "harbex-free_only_filter", Feature::freeOnlyFilter },
    { "harbex-collection_filter", Feature::collectionFilter },
    { "harbex-home_page_collections", Feature::homePageCollections },
    { "harbex-edit_tags", Feature::editTags },
    { "harbex-auto_import", Feature::autoImport },
    { "harbex-notifications_panel", Feature::notificationsPanel },
    { "zorbel-edit_screen", Feature::pluginEditScreen },
    { "zorbel-fx_screen", Feature::pluginFxScreen },
    { "zorbel-eq_screen", Feature::pluginEqScreen },
    { "zorbel-mod_screen", Feature::pluginModScreen },
    { "zorbel-macro_control_editing", Feature::pluginMacroControlEditing },
    { "zorbel-presets_library_list", Feature::pluginPresetsLibraryList },
    { "zorbel-presets_type_filter", Feature::pluginPresetsTypeFilter },
    { "zorbel-presets_context_menu", Feature::pluginPresetsContextMenu },
    { "zorbel-export_dialog", Feature::pluginExportDialog },
    { "zorbel-import_dialog", Feature::pluginImportDialog },
    { "zorbel-import_dnd", Feature::pluginImportDnd },
    { "zorbel-preset_share", Feature::pluginPresetShare },
    { "zorbel-automation_extended", Feature::pluginAutomationExtended },
    { "zorbel-ui_model_edit", Feature::pluginUiModelEdit },
    { "zorbel-voice_fadeout", Feature::pluginVoiceFadeout },
    { "zorbel-preview_rendering", Feature::pluginPreviewRendering },
    { "zorbel-noise_osc", Feature::pluginNoiseOsc },
    { "zorbel-analog_osc_voice", Feature::pluginAnalogOscVoice },
    { "zorbel-analog_osc_rm", Feature::pluginAnalogOscRm },
    { "zorbel-mod_wheel_lfo", Feature::pluginModWheelLfo },
    { "zorbel-poly_fx_presets", Feature::pluginPolyFxPresets },
    { "zorbel-convolution_fx", Feature::pluginConvolutionFx },
    { "zorbel-frequency_shifter_fx", Feature::pluginFrequencyShifterFx },
    { "zorbel-transient_fx", Feature::pluginTransientFx },
    { "zorbel-filter_fx", Feature::pluginFilterFx },
    { "zorbel-pitch_pan_knob", Feature::pluginPitchPanKnob },
    { "zorbel-tuning_option", Feature::pluginTuningOption },
    { "zorbel-global_transpose", Feature::pluginGlobalTranspose },
};

const std::map<juce::String, FeatureState> LD_STATES {
    { "enabled", FeatureState::enabled },
    { "blocked", FeatureState::blocked },
    { "disabled", FeatureState::disabled },
};

namespace
{
template <typename Value> Value findOr (const std::map<juce::String, Value>& map, const juce::String& key, Value fallback)
{
    // A miss returns the fallback and adds nothing to the table. Keys must match exactly,
    // including case.
    const auto it = map.find (key);
    return it != map.end() ? it->second : fallback;
}

template <typename Value> juce::String keyOf (const std::map<juce::String, Value>& map, Value value)
{
    // Compares values in key order and stops at the first match; a value that the table lacks,
    // such as Feature::unknown, gives an empty string.
    for (const auto& [key, candidate] : map)
        if (candidate == value)
            return key;

    return {};
}
} // namespace

Feature featureForKey (const juce::String& key)
{
    return findOr (LD_FLAGS, key, Feature::unknown);
}

juce::String keyForFeature (Feature feature)
{
    return keyOf (LD_FLAGS, feature);
}

FeatureState stateForText (const juce::String& text)
{
    // The fallback is the state that hides a feature, so a misspelt text such as "Enabled" gives
    // disabled rather than switching something on.
    return findOr (LD_STATES, text, FeatureState::disabled);
}

juce::String textForState (FeatureState state)
{
    return keyOf (LD_STATES, state);
}
