"""Sound lists: what a category, folder, pack or collection holds, the query parameters, paging and facets.

Parameters (form fields of the POST):
  page            1-based page, default 1
  num_per_page    page size, default 50 (1 to 500)
  all             "1": no paging at all: page 1 holds every match and every later page is ["empty"]
  title           text searched in titles (case ignored). Without a title, a personal list or a folder shows
                  only the direct content (folders and sounds) of that level; with one, matches at any depth
  name            the same as title, when title is absent or empty
  sort            "title", "total_size_desc", "recent" (the default; later "modified" first), "popular";
                  folders always come first, in the same order
  include_components "1": every item carries its "components" (nested for sound sources), "0": none
  published       "yes": published factory content only; "any": drafts too, honoured for permissions 1 and 2
  soundtypes[]    "loops", "one_shots" (empty values ignored): keep items of these main types
  filetypes[]     "sound", "instruments", "sound_source": keep items of these file types; "dispatch_table",
                  "sample", "preview": in the factory list, also the components of these file types (the look-up of
                  a component by its name)
  styles[]        tag ids; an item must carry every one of them (ids of offline tags, below 0, are ignored)
  key[]           keep items in one of these keys
  tempo[]         two values, the lowest and highest tempo kept
  free            "1": free content only
  folders         "1": folders only
  remaining_styles[N][styles][], remaining_styles[N][key]
                  on page 1: for each group N the tags, keys and main types of the items that match the
                  request without its own styles and key but with the group's styles (numbers) and key
                  (the group's "key" field, or a trailing non-number among its styles)
Folders pass the type filters and are shown only when no tag, key, tempo or free filter is set.
Past the last page the answer's "results" is ["empty"]; an empty first page is [].
"""

import re

from library import chunks, placeholders

DEFAULT_PAGE_SIZE = 50
MAX_PAGE_SIZE = 500
SORTS = ("title", "total_size_desc", "recent", "popular")
SOUNDTYPE_WORDS = {"loops": "loop", "one_shots": "one_shot", "loop": "loop", "one_shot": "one_shot"}
FILETYPE_KINDS = {"sound": ("sound",), "instruments": ("instrument",), "sound_source": ("sound_source",)}
COMPONENT_FILETYPES = ("dispatch_table", "sample", "preview")
GROUP_FIELD = re.compile(r"^remaining_styles\[(\d{1,2})\]\[(styles|key)\](\[\])?$")


class BadRequest(Exception):
    pass


def natural_key(text):
    return [int(part) if part.isdigit() else part.lower() for part in re.split(r"(\d+)", text)]


def _int(value, name):
    try:
        return int(value)
    except (TypeError, ValueError):
        raise BadRequest("\"%s\" must be a number" % name)


class Query:
    """The parsed parameters of one list request."""

    def __init__(self, form, user):
        def one(name, default=""):
            values = form.get(name)
            return values[0] if values else default

        self.page = _int(one("page", "1") or "1", "page")
        self.page_size = _int(one("num_per_page", str(DEFAULT_PAGE_SIZE)) or str(DEFAULT_PAGE_SIZE), "num_per_page")
        if self.page < 1 or not 1 <= self.page_size <= MAX_PAGE_SIZE:
            raise BadRequest("page or num_per_page out of range")
        self.all = one("all", "0") == "1"
        self.title = (one("title") or one("name")).strip()
        self.sort = one("sort") if one("sort") in SORTS else "recent"
        self.components = one("include_components", "1") != "0"
        self.drafts = one("published", "yes") == "any" and user["permissions"] in (1, 2)
        self.soundtypes = {SOUNDTYPE_WORDS[word] for word in form.get("soundtypes[]", []) if word in SOUNDTYPE_WORDS}
        self.filetypes = set()
        for word in form.get("filetypes[]", []):
            self.filetypes.update(FILETYPE_KINDS.get(word, ()))
        self.component_types = {word for word in form.get("filetypes[]", []) if word in COMPONENT_FILETYPES}
        self.styles = [_int(value, "styles[]") for value in form.get("styles[]", []) if value != ""]
        self.styles = [style for style in self.styles if style > 0]
        self.keys = {value.upper() for value in form.get("key[]", []) if value}
        tempo = [_int(value, "tempo[]") for value in form.get("tempo[]", []) if value != ""]
        if len(tempo) not in (0, 2):
            raise BadRequest("\"tempo[]\" needs a lowest and a highest value")
        self.tempo = (min(tempo), max(tempo)) if tempo else None
        self.free = one("free") == "1"
        self.folders_only = one("folders") == "1"
        self.groups = self._groups(form)

    @staticmethod
    def _groups(form):
        groups = {}
        for name, values in form.items():
            match = GROUP_FIELD.match(name)
            if not match:
                continue
            group = groups.setdefault(int(match.group(1)), {"styles": [], "key": ""})
            if match.group(2) == "key":
                group["key"] = values[0] if values else ""
                continue
            for value in values:
                try:
                    number = int(value)
                except ValueError:
                    if value.strip():
                        group["key"] = group["key"] or value.strip()
                    continue
                if number > 0:
                    group["styles"].append(number)
        return [groups[number] for number in sorted(groups)]

    @property
    def has_content_filter(self):
        return bool(self.styles or self.keys or self.tempo or self.free)


class Listing:
    """Runs one list request over the rows of its scope."""

    def __init__(self, library, user, query):
        self.library = library
        self.store = library.store
        self.user = user
        self.query = query
        self._styles = None

    def style_sets(self, rows):
        """sound id -> set of its tag ids, loaded once per row."""
        if self._styles is None:
            self._styles = {}
            self._loaded = set()
        missing = [row["id"] for row in rows if row["id"] not in self._loaded]
        for part in chunks(missing):
            for row in self.store.execute("SELECT sound_id, style_id FROM sound_styles WHERE sound_id IN (%s)"
                                          % placeholders(part), part):
                self._styles.setdefault(row["sound_id"], set()).add(row["style_id"])
        self._loaded.update(missing)
        return self._styles

    def base_filter(self, row):
        """The request's filters other than its tags and key."""
        query = self.query
        if row["kind"] == "component":
            return (row["state"] == "ready" and row["filetype"] in query.component_types
                    and (not query.title or query.title.lower() in row["title"].lower()))
        if row["state"] != "ready" or not row["viewable"]:
            return False
        if row["factory"] and not row["published"] and not query.drafts:
            return False
        if row["kind"] == "folder":
            return not query.has_content_filter and (not query.title or query.title.lower() in row["title"].lower())
        if query.folders_only:
            return False
        if query.title and query.title.lower() not in row["title"].lower():
            return False
        if query.filetypes and row["kind"] not in query.filetypes:
            return False
        if query.soundtypes and row["soundtype"] not in query.soundtypes:
            return False
        if query.tempo and not query.tempo[0] <= row["tempo"] <= query.tempo[1]:
            return False
        if query.free and not row["free"]:
            return False
        return True

    def tag_filter(self, row, styles, keys, tag_sets):
        if row["kind"] == "folder":
            return not styles and not keys
        if keys and row["key"].upper() not in keys:
            return False
        have = tag_sets.get(row["id"], set())
        return all(style in have for style in styles)

    def select(self, rows):
        tag_sets = self.style_sets(rows)
        return [row for row in rows
                if self.base_filter(row) and self.tag_filter(row, self.query.styles, self.query.keys, tag_sets)]

    def order(self, rows):
        """Folders first, then the other items, each group in the order of the asked sort."""
        sort = self.query.sort
        if sort == "title":
            key = lambda row: (natural_key(row["title"]), row["id"])
        elif sort == "total_size_desc":
            sizes = {row["id"]: self.library.total_size(row["id"]) for row in rows}
            key = lambda row: (-sizes[row["id"]], natural_key(row["title"]))
        elif sort == "popular":
            key = lambda row: (-row["popularity"], natural_key(row["title"]))
        else:
            key = lambda row: (row["modified"], row["id"])
        latest_first = sort == "recent"
        folders = sorted((row for row in rows if row["kind"] == "folder"), key=key, reverse=latest_first)
        sounds = sorted((row for row in rows if row["kind"] != "folder"), key=key, reverse=latest_first)
        return folders + sounds

    def page(self, rows):
        """(results, total): the rows of the asked page, ["empty"] past the last one."""
        query = self.query
        if query.all:
            return (rows, len(rows)) if query.page == 1 else (["empty"], len(rows))
        start = (query.page - 1) * query.page_size
        if query.page > 1 and start >= len(rows):
            return ["empty"], len(rows)
        return rows[start: start + query.page_size], len(rows)

    def facets(self, rows):
        """The "remaining_styles" groups over `rows` (the scope at every depth)."""
        tag_sets = self.style_sets(rows)
        base = [row for row in rows if row["kind"] != "folder" and self.base_filter(row)]
        visible = {row["id"]: row for row in self.store.execute(
            "SELECT id, type, value FROM styles WHERE user_id IN (0, ?)", (self.user["id"],))}
        groups = []
        for group in self.query.groups:
            keys = {group["key"].upper()} if group["key"] else set()
            matching = [row for row in base if self.tag_filter(row, group["styles"], keys, tag_sets)]
            counts = {}
            for row in matching:
                for style in tag_sets.get(row["id"], ()):
                    counts[style] = counts.get(style, 0) + 1
            answer = {"mood": [], "genres": [], "type": [], "manufacturer": []}
            names = {1: "genres", 2: "mood", 4: "type", 5: "manufacturer"}
            for style, count in sorted(counts.items()):
                tag = visible.get(style)
                if tag is not None and tag["type"] in names:
                    answer[names[tag["type"]]].append({"id": style, "name": tag["value"], "count": count})
            answer["key"] = sorted({row["key"] for row in matching if row["key"]}, key=lambda key: (key[0], key))
            answer["main_types"] = {
                "loops": sum(1 for row in matching if row["soundtype"] == "loop"),
                "one_shot": sum(1 for row in matching if row["soundtype"] == "one_shot"),
                "instruments": sum(1 for row in matching if row["kind"] == "instrument"),
            }
            groups.append(answer)
        return groups

    def answer(self, shown_rows, all_rows):
        """The whole answer object: results, paging figures and, on page 1, the asked facets."""
        selected = self.order(self.select(shown_rows))
        results, total = self.page(selected)
        if results and results[0] == "empty":
            items = ["empty"]
        else:
            items = self.library.items_json(self.user, results, self.query.components)
        answer = {"results": items, "page": self.query.page, "num_per_page": self.query.page_size, "total": total}
        if self.query.page == 1 and self.query.groups:
            answer["remaining_styles"] = self.facets(all_rows)
        return answer
