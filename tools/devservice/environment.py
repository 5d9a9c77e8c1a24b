"""The API environment configuration that the application loads to talk to this emulator."""

import json
import os

# The service's endpoints: key, method kind and route below the API base URL, in the table's order.
ENDPOINTS = [
    ("login", "POST", "users/auth/login"),
    ("currentUser", "GET", "users/auth/me"),
    ("currentUserSpace", "GET", "users/auth/me/space"),
    ("getSounds", "POST", "sounds/content/$"),
    ("getSoundDetail", "GET", "sounds/detail/$"),
    ("getSoundsDetail", "POST", "sounds/components"),
    ("editSound", "PATCH", "sounds/$"),
    ("deleteSound", "DELETE", "sounds/$"),
    ("rateSound", "PUT", "sounds/$/rate/$"),
    ("downloadSound", "GET", "sounds/download/$"),
    ("downloadSounds", "POST", "sounds/download"),
    ("downloadSoundComponent", "GET", "sounds/components/download/$"),
    ("getStyles", "GET", "sounds/styles"),
    ("getRemainingStyles", "POST", "sounds/styles/remaining"),
    ("createStyle", "POST", "sounds/styles"),
    ("deleteStyle", "DELETE", "sounds/styles/$"),
    ("addStylesToSounds", "POST", "sounds/$/styles/$"),
    ("removeStylesFromSounds", "DELETE", "sounds/$/styles/$"),
    ("addSoundToFav", "POST", "sounds/favorites/$"),
    ("removeSoundFromFav", "DELETE", "sounds/favorites/$"),
    ("addSoundToCollection", "POST", "sounds/collection/$/sound/$"),
    ("addSoundToPack", "POST", "sounds/pack/$/sound/$"),
    ("removeSoundFromCollection", "DELETE", "sounds/collection/$/sound/$"),
    ("removeSoundFromPack", "DELETE", "sounds/pack/$/sound/$"),
    ("addSoundToFolder", "GET", "sounds/$/folder/$"),
    ("getPacks", "POST", "sounds/content/packs"),
    ("getPack", "GET", "sounds/pack/$"),
    ("getCollections", "POST", "sounds/content/collections"),
    ("getCollection", "GET", "sounds/collection/$"),
    ("getAddToCollections", "GET", "sounds/collections-and-shares"),
    ("getSharedCollections", "POST", "sounds/content/collection/share"),
    ("getFavPacksAndCollections", "POST", "sounds/content/favorite/pack-collection"),
    ("getPacksAndFacCollections", "POST", "sounds/content/packs-factory-collections"),
    ("getPacksForSounds", "POST", "sounds/packs-collections-info"),
    ("getPackSounds", "POST", "sounds/pack/content/$"),
    ("getCollectionSounds", "POST", "sounds/collection/content/$"),
    ("shareCollection", "POST", "sounds/collection/$/share/$"),
    ("unshareCollection", "DELETE", "sounds/collection/$/share/$"),
    ("uploadFile", "POST", "sounds/upload/personal"),
    ("uploadFactoryFile", "POST", "sounds/upload/factory"),
    ("confirmUpload", "POST", "sounds/upload/confirm"),
    ("createFolder", "POST", "sounds/personal/folder"),
    ("getFolderSounds", "POST", "sounds/personal/folder/$"),
    ("getMoveToFolders", "GET", "sounds/folders/list"),
    ("createCollection", "POST_FORM", "sounds/collection"),
    ("deleteCollection", "DELETE", "sounds/collection/$"),
    ("createPack", "POST_FORM", "sounds/pack"),
    ("deletePack", "DELETE", "sounds/pack/$"),
    ("editCollection", "POST_FORM", "sounds/collection/edit/$"),
    ("editPack", "POST_FORM", "sounds/pack/$"),
    ("addPackToFav", "POST", "sounds/pack/favorites/$"),
    ("addCollectionToFav", "POST", "sounds/collection/favourites/$"),
    ("removePackFromFav", "DELETE", "sounds/pack/favorites/$"),
    ("removeCollectionFromFav", "DELETE", "sounds/collection/favourites/$"),
    ("addPackToCollection", "POST", "sounds/pack/$/collection/$"),
]

API_PREFIX = "/api/v3/"
ENVIRONMENT_NAME = "LocalEnvironment"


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
