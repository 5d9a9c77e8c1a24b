"""The demo sound library: its tables and a deterministic generator.

Every run with the same size gives the same users, tags, packs, collections, folders and sounds with the
same ids, names, tempi, keys and file fingerprints (a fixed seed drives one random generator, dates are
counted from a fixed day). Two sizes:
  full   what a person browses: ~3,000 sounds over seven users, 24 packs, sound sources with their
         dispatch tables and samples, instrument presets, collections shared between users
  small  the same shapes in a few dozen sounds, for tests that start an emulator per test
File bytes are not stored: each file keeps a recipe (see content.py) and its fingerprint and size.
"""

import json
import random
import time

import content

SCHEMA = """
CREATE TABLE IF NOT EXISTS sounds (
    id INTEGER PRIMARY KEY,
    owner INTEGER NOT NULL,
    kind TEXT NOT NULL,                      -- sound, folder, instrument, sound_source, component
    soundtype TEXT NOT NULL DEFAULT '',      -- loop, one_shot or empty
    filetype TEXT NOT NULL DEFAULT '',       -- sound, instruments, sound_source, dispatch_table, sample, preview
    title TEXT NOT NULL,
    filename TEXT NOT NULL,
    parent INTEGER NOT NULL DEFAULT 0,       -- the folder that holds it, 0 at the top of its owner's library
    factory INTEGER NOT NULL DEFAULT 0,
    published INTEGER NOT NULL DEFAULT 1,
    free INTEGER NOT NULL DEFAULT 0,
    viewable INTEGER NOT NULL DEFAULT 1,
    tempo INTEGER NOT NULL DEFAULT 0,
    key TEXT NOT NULL DEFAULT '',
    size INTEGER NOT NULL DEFAULT 0,
    hash TEXT NOT NULL DEFAULT '',
    recipe TEXT NOT NULL DEFAULT '',
    preview_recipe TEXT NOT NULL DEFAULT '',
    preview_hash TEXT NOT NULL DEFAULT '',
    popularity REAL NOT NULL DEFAULT 0,
    relative_popularity REAL NOT NULL DEFAULT 0,
    image TEXT NOT NULL DEFAULT '',
    pack_id INTEGER NOT NULL DEFAULT 0,
    root_pack_id INTEGER NOT NULL DEFAULT 0,
    created TEXT NOT NULL,
    modified TEXT NOT NULL,
    uploaded INTEGER NOT NULL DEFAULT 0,     -- came in through the upload flow
    state TEXT NOT NULL DEFAULT 'ready'      -- 'pending' from registration to confirmation
);
CREATE INDEX IF NOT EXISTS sounds_owner ON sounds(owner);
CREATE INDEX IF NOT EXISTS sounds_parent ON sounds(parent);
CREATE INDEX IF NOT EXISTS sounds_pack ON sounds(pack_id);
CREATE TABLE IF NOT EXISTS components (
    sound_id INTEGER NOT NULL,
    component_id INTEGER NOT NULL,
    position INTEGER NOT NULL,
    PRIMARY KEY (sound_id, component_id)
);
CREATE TABLE IF NOT EXISTS styles (
    id INTEGER PRIMARY KEY,
    type INTEGER NOT NULL,
    value TEXT NOT NULL,
    user_id INTEGER NOT NULL DEFAULT 0,
    parent_tag_id INTEGER NOT NULL DEFAULT 0,
    aliases TEXT NOT NULL DEFAULT '',
    image TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS sound_styles (
    sound_id INTEGER NOT NULL,
    style_id INTEGER NOT NULL,
    position INTEGER NOT NULL,
    PRIMARY KEY (sound_id, style_id)
);
CREATE TABLE IF NOT EXISTS favourites (
    user_id INTEGER NOT NULL,
    sound_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, sound_id)
);
CREATE TABLE IF NOT EXISTS ratings (
    user_id INTEGER NOT NULL,
    sound_id INTEGER NOT NULL,
    rating REAL NOT NULL,
    PRIMARY KEY (user_id, sound_id)
);
CREATE TABLE IF NOT EXISTS packs (
    id INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,                   -- 0 a user's collection, 1 a pack, 2 a factory collection
    owner INTEGER NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    subtitle TEXT NOT NULL DEFAULT '',
    visible INTEGER NOT NULL DEFAULT 1,
    free INTEGER NOT NULL DEFAULT 0,
    popularity REAL NOT NULL DEFAULT 0,
    image TEXT NOT NULL DEFAULT '',
    featured INTEGER NOT NULL DEFAULT 0,     -- 1 on the home page's slideshow (an invisible one: announced only)
    created TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    published_at TEXT NOT NULL,
    first_published_at TEXT NOT NULL,
    content_updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS collection_sounds (
    collection_id INTEGER NOT NULL,
    sound_id INTEGER NOT NULL,
    position INTEGER NOT NULL,
    PRIMARY KEY (collection_id, sound_id)
);
CREATE TABLE IF NOT EXISTS pack_favourites (
    user_id INTEGER NOT NULL,
    pack_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, pack_id)
);
CREATE TABLE IF NOT EXISTS collection_shares (
    collection_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    PRIMARY KEY (collection_id, user_id)
);
CREATE TABLE IF NOT EXISTS uploads (
    token TEXT PRIMARY KEY,
    sound_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    size INTEGER NOT NULL,
    hash TEXT NOT NULL,
    styles TEXT NOT NULL DEFAULT '[]',
    components TEXT NOT NULL DEFAULT '[]',
    received INTEGER NOT NULL DEFAULT 0,
    confirmed INTEGER NOT NULL DEFAULT 0
);
"""

SEED = 20240611
FIRST_SOUND_ID = 100001
FIRST_PACK_ID = 501
BASE_DAY = time.mktime((2023, 6, 1, 0, 0, 0, 0, 0, 0)) - time.timezone  # UTC, whatever the local zone

SIZES = {
    "full": {"packs": 24, "pack_sounds": (40, 90), "loose": 160, "sources": 48, "presets": 36, "factory_collections": 8,
             "creators": 5, "demo_sounds": 80, "creator_sounds": 120, "drafts": 12,
             "mallet_sounds": 12},
    "small": {"packs": 3, "pack_sounds": (8, 12), "loose": 6, "sources": 4, "presets": 3, "factory_collections": 2,
              "creators": 2, "demo_sounds": 14, "creator_sounds": 8, "drafts": 2,
              "mallet_sounds": 4},
}

CREATORS = [
    ("ilse@velkora.example", "Ilse Varnum", "Ilse", "Varnum", "Field recordings and dusty drums."),
    ("teodor@velkora.example", "Teodor Kastell", "Teodor", "Kastell", "Modular patches, mostly at night."),
    ("noor@velkora.example", "Noor Halbeck", "Noor", "Halbeck", "Vocal chops and soft keys."),
    ("quinn@velkora.example", "Quinn Arbogast", "Quinn", "Arbogast", "Bass music and sound design."),
    ("mirela@velkora.example", "Mirela Ostrand", "Mirela", "Ostrand", "Strings, brass and film cues."),
]
# The first packs made are featured on the home page's slideshow, with one more that is only announced (invisible).
FEATURED_PACKS = 5
ANNOUNCED_PACK = "Glass Orchestra Coming Soon"
CREATOR_PASSWORD = "harbex-creator"

# Tags: (type, value, aliases). The service escapes ampersands in tag names.
GENRES = [("House", ""), ("Techno", ""), ("Hip Hop", "hiphop;boombap"), ("Lo-Fi", "lofi"), ("Trap", ""),
          ("Drum &amp; Bass", "dnb;jungle"), ("Ambient", ""), ("Pop", ""), ("R&amp;B", "rnb"), ("Afro House", ""),
          ("Dubstep", ""), ("Cinematic", "film;score"), ("Synthwave", "retrowave"), ("Jazz", ""), ("Funk", ""),
          ("Disco", ""), ("Garage", "ukg"), ("Downtempo", "")]
MOODS = [("Dark", ""), ("Uplifting", ""), ("Chill", "chilled"), ("Energetic", ""), ("Melancholic", "sad"),
         ("Dreamy", ""), ("Aggressive", ""), ("Groovy", ""), ("Warm", ""), ("Mysterious", "eerie")]
MAIN_TYPES = [("Loop", ""), ("One-shot", "oneshot")]
TYPES = [("Drums", "drum"), ("Kick", "kickdrum"), ("Snare", "snr"), ("Hi-Hat", "hihat;hat"), ("Percussion", "perc"),
         ("Bass", ""), ("Keys", ""), ("Piano", ""), ("Synth", ""), ("Pad", ""), ("Lead", ""), ("Guitar", "gtr"),
         ("Vocals", "vox;vocal"), ("FX", "sfx"), ("Strings", ""), ("Brass", ""), ("Woodwinds", "flute"), ("Bells", "")]
LATER_TYPES = [(4, "Mallet", "marimba;vibraphone;xylophone")]
EXTRA_TYPES = [("Acoustic", ""), ("Electric", ""), ("Analog", ""), ("Digital", ""), ("Modular", ""), ("Vintage", ""),
               ("Attack", ""), ("Release", "")]

KEYS = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
KEY_FREQUENCIES = {key: 130.81 * 2 ** (index / 12.0) for index, key in enumerate(KEYS)}
GENRE_TEMPI = {"House": (118, 128), "Techno": (125, 140), "Hip Hop": (80, 98), "Lo-Fi": (70, 90), "Trap": (130, 150),
               "Drum &amp; Bass": (170, 176), "Ambient": (60, 90), "Pop": (95, 125), "R&amp;B": (65, 95),
               "Afro House": (118, 124), "Dubstep": (140, 140), "Cinematic": (70, 110), "Synthwave": (85, 118),
               "Jazz": (80, 160), "Funk": (95, 115), "Disco": (112, 124), "Garage": (128, 134), "Downtempo": (85, 105)}
LONG_PARAGRAPH = ("Every sound was played by hand, recorded through warm analogue gear and trimmed to start on the beat. "
                  "Loops carry their tempo and key in the name; one-shots are tuned and levelled so that they sit "
                  "together in a mix without further work. Use them in commercial releases, in live sets and in "
                  "videos; only reselling the sounds themselves is not allowed.")
DESCRIPTORS = ["Dusty", "Warm", "Gritty", "Lush", "Crisp", "Hazy", "Deep", "Bright", "Tape", "Vinyl", "Airy", "Punchy",
               "Glassy", "Rolling", "Swung", "Tight", "Wide", "Smoky", "Fuzzy", "Silky", "Broken", "Hollow", "Heavy",
               "Shimmering", "Muted", "Bouncy", "Late Night", "Sunlit", "Midnight", "Velvet"]
PACK_NOUNS = ["Essentials", "Toolkit", "Sessions", "Vault", "Tapes", "Grooves", "Textures", "Kit", "Collection",
              "Sketchbook", "Chronicles", "Foundations"]
LOOP_WORDS = {"Drums": "Drum Loop", "Kick": "Kick Loop", "Snare": "Snare Roll", "Hi-Hat": "Hat Loop",
              "Percussion": "Perc Loop", "Bass": "Bassline", "Keys": "Chords", "Piano": "Piano Phrase",
              "Synth": "Synth Loop", "Pad": "Pad Swell", "Lead": "Lead Line", "Guitar": "Guitar Riff",
              "Vocals": "Vocal Phrase", "FX": "FX Texture", "Strings": "String Phrase", "Brass": "Brass Stab Loop",
              "Woodwinds": "Flute Line", "Bells": "Bell Melody"}
SHOT_WORDS = {"Drums": "Drum Hit", "Kick": "Kick", "Snare": "Snare", "Hi-Hat": "Closed Hat", "Percussion": "Perc",
              "Bass": "Bass Hit", "Keys": "Chord Stab", "Piano": "Piano Note", "Synth": "Synth Stab", "Pad": "Pad Hit",
              "Lead": "Lead Hit", "Guitar": "Guitar Pluck", "Vocals": "Vocal Chop", "FX": "Impact",
              "Strings": "String Stab", "Brass": "Brass Stab", "Woodwinds": "Flute Note", "Bells": "Bell Hit"}
TONELESS = {"Drums", "Kick", "Snare", "Hi-Hat", "Percussion", "FX"}
WAVES = {"Drums": "noise", "Kick": "sine", "Snare": "noise", "Hi-Hat": "noise", "Percussion": "pulse", "Bass": "saw",
         "Keys": "square", "Piano": "sine", "Synth": "saw", "Pad": "sine", "Lead": "square", "Guitar": "pulse",
         "Vocals": "sine", "FX": "noise", "Strings": "saw", "Brass": "square", "Woodwinds": "sine", "Bells": "sine"}
SOURCE_INSTRUMENTS = [("Keys", "Keys"), ("Piano", "Grand"), ("Pad", "Pad"), ("Bass", "Bass"), ("Strings", "Ensemble"),
                      ("Brass", "Section"), ("Bells", "Mallets"), ("Synth", "Poly"), ("Guitar", "Nylon"),
                      ("Woodwinds", "Reed")]
FOLDERS = [("Drums", None), ("Kicks", "Drums"), ("Vocal Chops", None), ("Bass Ideas", None), ("Sketches", None),
           ("Field Recordings", None)]
LONG_PREVIEW_MS = 6000  # the marimba loops' previews
PERSONAL_PREFIX = {"demo@velkora.example": "my", "editor@velkora.example": "ed"}


def ensure_schema(store):
    store.executescript(SCHEMA)


def stamp(seconds):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(seconds))


class Generator:
    """Fills an empty catalogue; one instance per build."""

    def __init__(self, store, size):
        self.store = store
        self.size = SIZES[size]
        self.rng = random.Random(SEED)
        self.next_sound = FIRST_SOUND_ID
        self.next_pack = FIRST_PACK_ID
        self.styles = {}  # (type, value) -> id
        self.sound_rows = []
        self.component_rows = []
        self.style_rows = []
        self.filenames = set()

    # helpers -------------------------------------------------------------------------------------

    def when(self, low_days=0, high_days=520):
        return BASE_DAY + self.rng.randint(low_days * 86400, high_days * 86400)

    def unique_filename(self, owner_scope, stem, extension):
        name = "%s%s" % (stem, extension)
        counter = 2
        while (owner_scope, name.lower()) in self.filenames:
            name = "%s %d%s" % (stem, counter, extension)
            counter += 1
        self.filenames.add((owner_scope, name.lower()))
        return name

    def style(self, type_, value):
        return self.styles[(type_, value)]

    def add_sound(self, **fields):
        sound_id = self.next_sound
        self.next_sound += 1
        row = {"id": sound_id, "kind": "sound", "soundtype": "", "filetype": "sound", "parent": 0, "factory": 0,
               "published": 1, "free": 0, "viewable": 1, "tempo": 0, "key": "", "size": 0, "hash": "", "recipe": "",
               "preview_recipe": "", "preview_hash": "", "popularity": 0.0, "relative_popularity": 0.0, "image": "",
               "pack_id": 0, "root_pack_id": 0, "uploaded": 0, "state": "ready"}
        row.update(fields)
        row["uploaded"] = 0 if row["factory"] else 1  # a user's own files came in as uploads
        if row["recipe"] and not row["hash"]:
            data = content.bytes_of(row["recipe"])
            row["size"], row["hash"] = len(data), content.fingerprint(data)
        if row["preview_recipe"] and not row["preview_hash"]:
            row["preview_hash"] = content.fingerprint(content.bytes_of(row["preview_recipe"]))
        if "created" not in row:
            created = self.when()
            row["created"] = stamp(created)
            row["modified"] = stamp(created + self.rng.randint(0, 90) * 86400)
        self.sound_rows.append(row)
        return row

    def tag_sound(self, sound_id, style_ids):
        for position, style_id in enumerate(dict.fromkeys(style_ids)):
            self.style_rows.append((sound_id, style_id, position))

    def add_pack(self, kind, owner, name, **fields):
        pack_id = self.next_pack
        self.next_pack += 1
        created = self.when(0, 480)
        published = created + self.rng.randint(1, 20) * 86400
        row = {"id": pack_id, "kind": kind, "owner": owner, "name": name, "description": "", "subtitle": "",
               "visible": 1, "free": 0, "popularity": round(self.rng.uniform(0, 100), 2),
               "image": "pack-%d" % pack_id, "featured": 0, "created": stamp(created), "updated_at": stamp(published + 86400),
               "published_at": stamp(published), "first_published_at": stamp(published),
               "content_updated_at": stamp(published + self.rng.randint(0, 40) * 86400)}
        row.update(fields)
        self.store.execute(
            "INSERT INTO packs (id, kind, owner, name, description, subtitle, visible, free, popularity, image, "
            "featured, created, updated_at, published_at, first_published_at, content_updated_at) VALUES (:id, :kind, "
            ":owner, :name, :description, :subtitle, :visible, :free, :popularity, :image, :featured, :created, "
            ":updated_at, :published_at, :first_published_at, :content_updated_at)", row)
        return row

    def audio_recipe(self, instrument, key, loop, tempo):
        freq = KEY_FREQUENCIES.get(key, 110.0 + 20 * self.rng.randint(0, 8))
        if instrument in ("Bass", "Kick"):
            freq /= 2
        ms = int(4 * 60000 / tempo) if loop and tempo else self.rng.choice([180, 250, 400, 650, 900])
        return json.dumps({"wav": {"freq": round(freq, 2), "ms": ms, "wave": WAVES[instrument], "rate": 22050}},
                          sort_keys=True)

    # the parts of the catalogue ------------------------------------------------------------------

    def users(self):
        ids = {}
        for row in self.store.execute("SELECT id, email FROM users ORDER BY id"):
            ids[row["email"]] = row["id"]
        for email, name, first, last, about in CREATORS[: self.size["creators"]]:
            if email not in ids:
                ids[email] = self.store.add_user(email, CREATOR_PASSWORD, name=name, firstname=first, lastname=last,
                                                 aboutme=about, permissions=0, max_storage=5 * 1024 ** 3)
        for email, user_id in ids.items():
            self.store.execute("UPDATE users SET userimage = ? WHERE id = ?",
                               (content.image_path("avatar-%d" % user_id, 96, 96), user_id))
        self.demo = ids["demo@velkora.example"]
        self.editor = ids["editor@velkora.example"]
        self.creators = [ids[email] for email, *_ in CREATORS[: self.size["creators"]]]
        self.emails = {user_id: email for email, user_id in ids.items()}

    def tags(self):
        rows = []
        groups = [(1, GENRES), (2, MOODS), (3, MAIN_TYPES), (4, TYPES), (5, EXTRA_TYPES)]
        style_id = 1
        for type_, entries in groups:
            for value, aliases in entries:
                image = content.image_path("style-%d" % style_id, 160, 160) if type_ in (1, 2, 4) else ""
                rows.append((style_id, type_, value, 0, 0, aliases, image))
                self.styles[(type_, value)] = style_id
                style_id += 1
        # Two tags of the demo user's own making, and one of a creator's.
        for type_, value, owner in [(1, "Bedroom Pop", self.demo), (2, "Tape Warmth", self.demo),
                                    (4, "Found Sound", self.creators[0])]:
            rows.append((style_id, type_, value, owner, 0, "", ""))
            self.styles[(type_, value)] = style_id
            style_id += 1
        # An instrument added later than the others: its sounds come last too (see mallets()).
        for type_, value, aliases in LATER_TYPES:
            rows.append((style_id, type_, value, 0, 0, aliases, content.image_path("style-%d" % style_id, 160, 160)))
            self.styles[(type_, value)] = style_id
            style_id += 1
        self.store.executemany("INSERT INTO styles (id, type, value, user_id, parent_tag_id, aliases, image) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)", rows)

    def loop_or_shot(self, owner, scope, genre, prefix, pack=None, factory=1, parent=0, published=1, free=0):
        instrument = self.rng.choice([name for name, _ in TYPES])
        loop = self.rng.random() < 0.6
        low, high = GENRE_TEMPI[genre]
        tempo = self.rng.randint(low, high) if loop else 0
        key = "" if instrument in TONELESS else self.rng.choice(KEYS)
        descriptor = self.rng.choice(DESCRIPTORS)
        number = self.rng.randint(1, 40)
        words = LOOP_WORDS[instrument] if loop else SHOT_WORDS[instrument]
        title = "%s %s %02d" % (descriptor, words, number)
        parts = [prefix, descriptor.replace(" ", ""), words.replace(" ", "_"), "%02d" % number]
        if tempo:
            parts.append("%dbpm" % tempo)
        if key:
            parts.append(key)
        filename = self.unique_filename(scope, "_".join(parts), ".wav")
        recipe = self.audio_recipe(instrument, key, loop, tempo)
        row = self.add_sound(owner=owner, soundtype="loop" if loop else "one_shot", title=title, filename=filename,
                             factory=factory, published=published, free=free, tempo=tempo, key=key, recipe=recipe,
                             preview_recipe=content.preview_recipe(recipe), parent=parent,
                             popularity=round(self.rng.uniform(0, 100), 2),
                             relative_popularity=round(self.rng.random(), 3),
                             image=pack["image"] if pack else "",
                             pack_id=pack["id"] if pack else 0, root_pack_id=pack["id"] if pack else 0)
        moods = self.rng.sample([value for value, _ in MOODS], self.rng.randint(1, 2))
        style_ids = [self.style(3, "Loop" if loop else "One-shot"), self.style(1, genre)]
        style_ids += [self.style(2, mood) for mood in moods]
        style_ids.append(self.style(4, instrument))
        if self.rng.random() < 0.3:
            style_ids.append(self.style(5, self.rng.choice(["Acoustic", "Electric", "Analog", "Digital", "Vintage"])))
        self.tag_sound(row["id"], style_ids)
        return row

    def factory_packs(self):
        self.packs = []
        genres = [value for value, _ in GENRES]
        for index in range(self.size["packs"]):
            genre = genres[index % len(genres)]
            name = "%s %s %s" % (self.rng.choice(DESCRIPTORS), genre.replace("&amp;", "&"), self.rng.choice(PACK_NOUNS))
            free = 1 if index % 5 == 0 else 0
            subtitle = "%s sounds by Velkora" % genre.replace("&amp;", "&")
            description = ("A %s pack of loops and one-shots, recorded and shaped for %s productions."
                           % (self.rng.choice(DESCRIPTORS).lower(), genre.replace("&amp;", "&")))
            # The first three packs show the shapes of text a pack page meets: a long description, a heading
            # line without subtitle, and a description that starts with blank lines.
            if index == 0:
                description = "\n\n".join([description] + [LONG_PARAGRAPH] * 6)
            elif index == 1:
                subtitle, description = "", "Made for late sessions.\n" + description
            elif index == 2:
                subtitle, description = "", "\n  \n\nRecorded in one take.\n\n" + description
            pack = self.add_pack(1, self.editor, name, free=free, subtitle=subtitle, description=description,
                                 featured=1 if index < FEATURED_PACKS else 0)
            prefix = "VLK_%s" % "".join(ch for ch in genre.replace("&amp;", "n").upper() if ch.isalnum())[:6]
            count = self.rng.randint(*self.size["pack_sounds"])
            sounds = [self.loop_or_shot(self.editor, "factory", genre, prefix, pack=pack, free=free) for _ in range(count)]
            self.packs.append((pack, genre, sounds))
        # One draft pack that only editors see.
        draft = self.add_pack(1, self.editor, "Unreleased Night Drive Tapes", visible=0,
                              description="Work in progress.", subtitle="Draft")
        for _ in range(max(2, self.size["drafts"])):
            self.loop_or_shot(self.editor, "factory", "Synthwave", "VLK_DRAFT", pack=draft, published=0)
        self.loose = [self.loop_or_shot(self.editor, "factory", self.rng.choice(genres), "VLK_SINGLE")
                      for _ in range(self.size["loose"])]

    def component(self, owner, factory, filetype, filename, recipe, parent_row):
        return self.add_sound(owner=owner, kind="component", filetype=filetype, title=filename, filename=filename,
                              factory=factory, viewable=0, recipe=recipe, created=parent_row["created"],
                              modified=parent_row["modified"])

    def set_components(self, sound_id, component_ids):
        for position, component_id in enumerate(component_ids):
            self.component_rows.append((sound_id, component_id, position))

    def sound_sources(self):
        self.sources = []
        made = 0
        index = 0
        while made < self.size["sources"]:
            instrument, noun = SOURCE_INSTRUMENTS[index % len(SOURCE_INSTRUMENTS)]
            index += 1
            base = "%s %s" % (self.rng.choice(DESCRIPTORS), noun)
            pair = []
            for source_type in ("Attack", "Release"):
                if made >= self.size["sources"]:
                    break
                name = base if source_type == "Attack" else base + " Release"
                filename = self.unique_filename("factory", name, ".zbs")
                stem = filename[:-4]
                owner = self.editor
                notes = sorted(self.rng.sample(range(36, 84, 6), self.rng.randint(3, 5)))
                uuids = ["%032x" % self.rng.getrandbits(128) for _ in notes]
                placeholder = {"created": stamp(self.when()), "modified": ""}
                placeholder["modified"] = placeholder["created"]
                samples = []
                for uuid, note in zip(uuids, notes):
                    recipe = json.dumps({"wav": {"freq": round(440.0 * 2 ** ((note - 69) / 12.0), 2),
                                                 "ms": 700 if source_type == "Attack" else 350,
                                                 "wave": WAVES[instrument], "rate": 22050}}, sort_keys=True)
                    samples.append(self.component(owner, 1, "sample", uuid + ".zbw", recipe, placeholder))
                dispatch = self.component(owner, 1, "dispatch_table", stem + ".zbd",
                                          json.dumps({"text": content.dispatch_table_xml(uuids, notes)}), placeholder)
                preview_recipe = json.dumps({"wav": {"freq": round(440.0 * 2 ** ((notes[0] - 69) / 12.0), 2),
                                                     "ms": 400, "wave": WAVES[instrument], "rate": 11025}},
                                            sort_keys=True)
                preview = self.component(owner, 1, "preview", stem + ".ogg", preview_recipe, placeholder)
                recipe = json.dumps({"text": content.sound_source_xml(name, source_type, stem + ".zbd")})
                row = self.add_sound(owner=owner, kind="sound_source", filetype="sound_source", title=name,
                                     filename=filename, factory=1, recipe=recipe, created=placeholder["created"],
                                     modified=placeholder["modified"], image="source-%d" % self.next_sound,
                                     popularity=round(self.rng.uniform(0, 100), 2))
                self.set_components(row["id"], [c["id"] for c in samples] + [dispatch["id"], preview["id"]])
                row["preview_of"] = preview
                row["instrument"] = instrument
                self.tag_sound(row["id"], [self.style(5, source_type), self.style(4, instrument)])
                pair.append(row)
                made += 1
            self.sources.append(pair)

    def preset(self, owner, factory, name, pair, genre, scope):
        filename = self.unique_filename(scope, name, ".zbp")
        stem = filename[:-4]
        release = pair[1]["filename"] if len(pair) > 1 else None
        slots = [("Sources/" + pair[0]["filename"], ("Sources/" + release) if release else None)]
        recipe = json.dumps({"text": content.preset_xml(name, slots)})
        placeholder = {"created": stamp(self.when()), "modified": ""}
        placeholder["modified"] = placeholder["created"]
        preview = self.component(owner, factory, "preview", stem + ".ogg",
                                 json.dumps({"wav": {"freq": 261.63, "ms": 500, "wave": WAVES[pair[0]["instrument"]],
                                                     "rate": 11025}}, sort_keys=True), placeholder)
        row = self.add_sound(owner=owner, kind="instrument", filetype="instruments", title=name, filename=filename,
                             factory=factory, recipe=recipe, created=placeholder["created"],
                             modified=placeholder["modified"], image="preset-%d" % self.next_sound,
                             popularity=round(self.rng.uniform(0, 100), 2))
        row["preview_of"] = preview
        self.set_components(row["id"], [preview["id"]] + [source["id"] for source in pair])
        self.tag_sound(row["id"], [self.style(4, pair[0]["instrument"]), self.style(1, genre),
                                   self.style(2, self.rng.choice([value for value, _ in MOODS]))])
        return row

    def presets(self):
        genres = [value for value, _ in GENRES]
        self.preset_rows = []
        for index in range(self.size["presets"]):
            pair = self.sources[index % len(self.sources)]
            name = "%s %s" % (pair[0]["title"], self.rng.choice(["Soft", "Bright", "Wide", "Mono", "Lofi", "Stage",
                                                                  "Dream", "Night", "Glow", "Dust"]))
            self.preset_rows.append(self.preset(self.editor, 1, name, pair, self.rng.choice(genres), "factory"))

    def personal(self, owner, count, with_folders):
        email = self.emails[owner]
        prefix = PERSONAL_PREFIX.get(email, email.split("@")[0])
        scope = "user-%d" % owner
        folders = {}
        if with_folders:
            for name, parent_name in FOLDERS:
                parent = folders.get(parent_name, 0)
                row = self.add_sound(owner=owner, kind="folder", filetype="", title=name, filename=name, parent=parent)
                folders[name] = row["id"]
        genres = [value for value, _ in GENRES]
        sounds = []
        folder_ids = [0, 0] + list(folders.values())
        for _ in range(count):
            sounds.append(self.loop_or_shot(owner, scope, self.rng.choice(genres), prefix, factory=0,
                                            parent=self.rng.choice(folder_ids)))
        return sounds, folders

    def personal_content(self):
        self.personal_sounds = {}
        self.personal_sounds[self.demo], self.demo_folders = self.personal(self.demo, self.size["demo_sounds"], True)
        # The demo user's own tags on a few of its sounds.
        for row in self.personal_sounds[self.demo][:4]:
            self.style_rows.append((row["id"], self.style(2, "Tape Warmth"), 10))
        self.personal_sounds[self.demo].append(
            self.preset(self.demo, 0, "My Felt Keys", self.sources[0], "Lo-Fi", "user-%d" % self.demo))
        self.personal_sounds[self.editor], _ = self.personal(self.editor, max(3, self.size["demo_sounds"] // 4), False)
        for creator in self.creators:
            self.personal_sounds[creator], _ = self.personal(creator, self.size["creator_sounds"], creator == self.creators[0])

    def collections(self):
        factory_sounds = [row for _, _, sounds in self.packs for row in sounds] + self.loose
        rows = []
        shares = []
        for index in range(self.size["factory_collections"]):
            name = "Staff Picks: %s %s" % (self.rng.choice(DESCRIPTORS), self.rng.choice(["Keys", "Drums", "Textures",
                                                                                         "Basslines", "Vocals"]))
            pack = self.add_pack(2, self.editor, name, description="Hand-picked sounds from across the library.")
            chosen = self.rng.sample(factory_sounds, min(len(factory_sounds), self.rng.randint(8, 30)))
            rows += [(pack["id"], row["id"], position) for position, row in enumerate(chosen)]
        demo_sounds = [row for row in self.personal_sounds[self.demo] if row["kind"] == "sound"]
        mine = self.add_pack(0, self.demo, "Late Night Ideas", description="Things to try after midnight.")
        chosen = self.rng.sample(factory_sounds, min(len(factory_sounds), 10)) + demo_sounds[:3]
        rows += [(mine["id"], row["id"], position) for position, row in enumerate(chosen)]
        shared = self.add_pack(0, self.demo, "Drum Picks for Ilse", description="Shared with a friend.")
        rows += [(shared["id"], row["id"], position) for position, row in enumerate(demo_sounds[3:7])]
        shares.append((shared["id"], self.creators[0]))
        for creator in self.creators:
            collection = self.add_pack(0, creator, "%s's Shared Box" % self.emails[creator].split("@")[0].title(),
                                       description="Sounds I made, for friends.")
            own = [row for row in self.personal_sounds[creator] if row["kind"] == "sound"]
            picks = own[: max(3, len(own) // 3)] + self.rng.sample(factory_sounds, 2)
            rows += [(collection["id"], row["id"], position) for position, row in enumerate(picks)]
            shares.append((collection["id"], self.demo))
        self.store.executemany("INSERT INTO collection_sounds (collection_id, sound_id, position) VALUES (?, ?, ?)", rows)
        self.store.executemany("INSERT INTO collection_shares (collection_id, user_id) VALUES (?, ?)", shares)

    def favourites_and_ratings(self):
        factory_sounds = [row for _, _, sounds in self.packs for row in sounds]
        liked = self.rng.sample(factory_sounds, min(len(factory_sounds), max(5, len(factory_sounds) // 40)))
        liked += self.personal_sounds[self.demo][:2]
        self.store.executemany("INSERT OR IGNORE INTO favourites (user_id, sound_id) VALUES (?, ?)",
                               [(self.demo, row["id"]) for row in liked])
        self.store.executemany("INSERT OR IGNORE INTO ratings (user_id, sound_id, rating) VALUES (?, ?, ?)",
                               [(self.demo, row["id"], float(self.rng.randint(1, 5))) for row in liked[:len(liked) // 2]])

    def mallets(self):
        """Factory loops and one-shots of the later instrument, drawn from a generator of their own so that
        everything made before them stays as it was."""
        rng = random.Random("%s-mallet" % SEED)
        genres = [value for value, _ in GENRES]
        for index in range(self.size["mallet_sounds"]):
            genre = genres[index % len(genres)]
            loop = index % 2 == 0
            low, high = GENRE_TEMPI[genre]
            tempo = rng.randint(low, high) if loop else 0
            key = rng.choice(KEYS)
            descriptor = rng.choice(DESCRIPTORS)
            words = "Marimba Loop" if loop else "Mallet Hit"
            title = "%s %s %02d" % (descriptor, words, index + 1)
            parts = ["VLK_MALLET", descriptor.replace(" ", ""), words.replace(" ", "_"), "%02d" % (index + 1)]
            if tempo:
                parts.append("%dbpm" % tempo)
            parts.append(key)
            filename = self.unique_filename("factory", "_".join(parts), ".wav")
            recipe = json.dumps({"wav": {"freq": round(KEY_FREQUENCIES[key] * 2, 2),
                                         "ms": int(4 * 60000 / tempo) if tempo else 400, "wave": "sine",
                                         "rate": 22050}}, sort_keys=True)
            created = BASE_DAY + rng.randint(0, 520 * 86400)
            # A marimba loop's preview plays the loop for a while (a few seconds), long enough to be paused.
            preview = json.loads(content.preview_recipe(recipe))
            if loop:
                preview["wav"]["ms"] = LONG_PREVIEW_MS
            row = self.add_sound(owner=self.editor, soundtype="loop" if loop else "one_shot", title=title,
                                 filename=filename, factory=1, tempo=tempo, key=key, recipe=recipe,
                                 preview_recipe=json.dumps(preview, sort_keys=True),
                                 popularity=round(rng.uniform(0, 100), 2), relative_popularity=round(rng.random(), 3),
                                 created=stamp(created), modified=stamp(created + rng.randint(0, 90) * 86400))
            self.tag_sound(row["id"], [self.style(3, "Loop" if loop else "One-shot"), self.style(1, genre),
                                       self.style(2, rng.choice([value for value, _ in MOODS])),
                                       self.style(4, "Mallet")])

    def announced_pack(self):
        """A featured pack that is not out yet: listed (invisible) on the slideshow only, opened by nobody but
        editors; it has no sounds."""
        self.add_pack(1, self.editor, ANNOUNCED_PACK, visible=0, featured=1, subtitle="Coming soon",
                      description="Announced on the home page.")

    def write(self):
        columns = ["id", "owner", "kind", "soundtype", "filetype", "title", "filename", "parent", "factory", "published",
                   "free", "viewable", "tempo", "key", "size", "hash", "recipe", "preview_recipe", "preview_hash",
                   "popularity", "relative_popularity", "image", "pack_id", "root_pack_id", "created", "modified",
                   "uploaded", "state"]
        for row in self.sound_rows:
            if row["image"] and not row["image"].startswith("files/"):
                row["image"] = content.image_path(row["image"], 160, 160)
            if "preview_of" in row:
                row["preview_hash"] = row["preview_of"]["hash"]
        self.store.executemany("INSERT INTO sounds (%s) VALUES (%s)" % (", ".join(columns), ", ".join("?" for _ in columns)),
                               [tuple(row[column] for column in columns) for row in self.sound_rows])
        self.store.executemany("INSERT INTO components (sound_id, component_id, position) VALUES (?, ?, ?)",
                               self.component_rows)
        self.store.executemany("INSERT OR IGNORE INTO sound_styles (sound_id, style_id, position) VALUES (?, ?, ?)",
                               self.style_rows)

    def build(self):
        self.users()
        self.tags()
        self.factory_packs()
        self.sound_sources()
        self.presets()
        self.personal_content()
        self.collections()
        self.favourites_and_ratings()
        self.mallets()
        self.announced_pack()
        self.write()


def build(store, size="full"):
    """Fills the catalogue tables (inside the caller's transaction); the accounts must exist already."""
    Generator(store, size).build()
