"""The feature-flag source that the application's flag client polls.

GET /flags?user=<key>&beta=<0|1>   with "Authorization: <mobile key>": one JSON object of flag key -> value.
                                   401 for a missing or wrong key. With beta=1 the beta values are laid over
                                   the ordinary ones.
PUT /_test/flags                   (--test only) replaces the stored flag set with the body
                                   {"flags": {key: value}, "beta": {key: value}}; both parts optional.

The expected mobile key is the application's deployment default, so that the emulator and a fresh
installation agree without further set-up. Until a flag set is stored every known flag is "enabled".
"""

import hmac
import json
import os

from server import error_response, json_response

DEPLOYMENT_DEFAULTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                   "resources", "config", "DeploymentDefaults.json")
SETTING = "flags"

APP_KEYS = [
    "cloud_storage", "sound_library_settings", "sharing", "folder_create", "folder_filter", "collection_sync",
    "collection_share", "import_dnd", "move_to_option", "type_filter", "genre_key_filter", "backend_switcher",
    "sound_sources_browser", "free_only_filter", "collection_filter", "home_page_collections", "edit_tags",
    "auto_import", "notifications_panel",
]
PLUGIN_KEYS = [
    "edit_screen", "fx_screen", "eq_screen", "mod_screen", "macro_control_editing", "presets_library_list",
    "presets_type_filter", "presets_context_menu", "export_dialog", "import_dialog", "import_dnd", "preset_share",
    "automation_extended", "ui_model_edit", "voice_fadeout", "preview_rendering", "noise_osc", "analog_osc_voice",
    "analog_osc_rm", "mod_wheel_lfo", "poly_fx_presets", "convolution_fx", "frequency_shifter_fx", "transient_fx",
    "filter_fx", "pitch_pan_knob", "tuning_option", "global_transpose",
]
DEFAULT_SET = {
    "flags": dict([("harbex-" + key, "enabled") for key in APP_KEYS] + [("zorbel-" + key, "enabled") for key in PLUGIN_KEYS]),
    "beta": {},
}


def expected_mobile_key():
    with open(DEPLOYMENT_DEFAULTS, encoding="utf-8") as stream:
        return json.load(stream)["FeatureFlagsMobileKey"]


def stored_set(store):
    text = store.get_setting(SETTING)
    return json.loads(text) if text else DEFAULT_SET


def flags(service, request):
    given = request.headers.get("Authorization", "")
    if not given or not hmac.compare_digest(given.encode("utf-8"), expected_mobile_key().encode("utf-8")):
        return error_response(401, "Unknown mobile key")
    if not request.query.get("user", [""])[0]:
        return error_response(400, "A user key is required")
    flag_set = stored_set(service.store)
    answer = dict(flag_set.get("flags", {}))
    if request.query.get("beta", ["0"])[0] == "1":
        answer.update(flag_set.get("beta", {}))
    return json_response(answer)


def set_flags(service, request):
    body = request.json()
    if not isinstance(body, dict):
        return error_response(400, "A JSON object is required")
    parts = {name: body.get(name, {}) for name in ("flags", "beta")}
    if not all(isinstance(part, dict) for part in parts.values()):
        return error_response(400, "\"flags\" and \"beta\" must be objects")
    service.store.set_setting(SETTING, json.dumps(parts))
    return json_response({"ok": True})


def register(router, test_mode):
    router.add("GET", "/flags", flags, auth=False)
    if test_mode:
        router.add("PUT", "/_test/flags", set_flags, auth=False)
