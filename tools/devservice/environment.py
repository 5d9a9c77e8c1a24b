"""The API environment configuration that the application loads to talk to this emulator."""

import json
import os

# The application's built-in default environment: the one endpoint table, shared with the application.
DEFAULT_ENVIRONMENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                                   "environments", "DefaultEnvironment")


def load_endpoints(path=DEFAULT_ENVIRONMENT):
    """The endpoint table of an environment file: (key, method kind, route below the API base URL), in
    the file's order."""
    with open(path, encoding="utf-8") as stream:
        table = json.load(stream)["endpoints"]
    return [(key, row["Type"], row["Route"]) for key, row in table.items()]


ENDPOINTS = load_endpoints()

API_PREFIX = "/api/v3/"
ENVIRONMENT_NAME = "LocalEnvironment"


def endpoint_route(key):
    """The method and the emulator's route pattern of an endpoint: a multipart POST is a POST, the route
    lies below the API prefix, and each "$" becomes a placeholder named arg1, arg2, ..."""
    for name, kind, route in ENDPOINTS:
        if name == key:
            pieces = route.split("$")
            pattern = pieces[0] + "".join("{arg%d}%s" % (i, piece) for i, piece in enumerate(pieces[1:], 1))
            return ("POST" if kind == "POST_FORM" else kind), API_PREFIX + pattern
    raise KeyError("no endpoint named %s" % key)


def render(base_url):
    """The configuration text, pretty-printed like the application's built-in ones."""
    lines = ["{", '  "apiURL": %s,' % json.dumps(base_url + API_PREFIX[1:]),
             '  "onlineCheckURL": %s,' % json.dumps(base_url + "probe"),
             '  "flagsURL": %s,' % json.dumps(base_url + "flags"),
             '  "endpoints": {']
    for index, (key, kind, route) in enumerate(ENDPOINTS):
        comma = "," if index + 1 < len(ENDPOINTS) else ""
        lines += ['    %s: {' % json.dumps(key),
                  '      "Type": %s,' % json.dumps(kind),
                  '      "Route": %s' % json.dumps(route),
                  '    }' + comma]
    lines += ["  }", "}"]
    return "\n".join(lines) + "\n"


def write(data_dir, base_url):
    """Writes the configuration into the data folder as LocalEnvironment (no extension)."""
    path = os.path.join(data_dir, ENVIRONMENT_NAME)
    write_atomically(path, render(base_url))
    return path


def write_atomically(path, text):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.replace(temporary, path)
