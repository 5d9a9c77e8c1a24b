"""Fault injection for tests: rules that make matching requests fail in a chosen way.

Only active when the emulator runs with --test. A rule is a JSON object:
  path      exact request path, where a "*" stands for any run of characters (so that one at the end makes a
            prefix: "/api/v3/sounds/*", "/api/v3/sounds/*/folder/*")
  method    optional method word; any method when absent
  status    answer with this HTTP status and a small JSON error body
  delay_ms  wait this long before handling the request (combines with the others)
  answer_delay_ms  handle the request at once, then wait this long before answering: the change is made, its
            answer is late
  answer_held  handle the request at once, then hold its answer until POST /_test/faults/release (or until the
            faults are cleared, or ENDLESS_SECONDS pass): a test decides when the late answer comes
  reset     close the connection abruptly without an answer
  truncate  send the headers and only half of the body the route produced, then close
  stall_ms  send the headers and half of the body, then wait this long before closing
  not_json  answer 200 with a text that is not JSON
  body      answer 200 with this text, repeated "repeat" times (1 when absent), as "content_type"
            (application/json when absent): deeply nested or otherwise hostile answers
  inflate_to  answer 200 with a gzip-encoded body that unpacks to this many bytes (at most MAX_INFLATED)
  endless   once the route has handled the request (a body read whole), send its status and headers and then a
            body that never ends, as fast as the peer reads it, until the peer closes (or ENDLESS_SECONDS pass)
  trickle   as endless, but this many bytes a second
  times     apply to this many requests, then drop the rule (every request when absent)

Item changes (POST /_test/faults/item) alter what the library routes say of one item, wherever they describe it
(lists, details, components, folder contents), until the faults are cleared:
  id        the item's id
  set       an object of keys and the values to answer in place of the item's own ("filename": "..", "hash": ...)
  drop      a list of keys to leave out of the item ("filename", "hash", "size", ...)
"""

import re
import threading

KINDS = ("status", "reset", "truncate", "stall_ms", "not_json", "delay_ms", "answer_delay_ms", "answer_held", "body",
         "inflate_to", "endless", "trickle")
MAX_INFLATED = 4 * 1024 ** 3
MAX_BODY_FAULT = 256 * 1024 ** 2
# An answer without end stops here all the same, so that a client that never closes holds no thread for ever.
ENDLESS_SECONDS = 600


def _matches(pattern, path):
    """The path is the pattern with each "*" standing for any run of characters."""
    if "*" not in pattern:
        return path == pattern
    return re.fullmatch(".*".join(re.escape(piece) for piece in pattern.split("*")), path, re.DOTALL) is not None


class FaultTable:
    def __init__(self):
        self._lock = threading.Lock()
        # Counts the releases of held answers (and the clears): an answer held from one count waits for the next.
        self._released = threading.Condition(self._lock)
        self._releases = 0
        self._rules = []
        self._items = {}
        # Moves on with every change of the recorded item changes (answers made with them are then out of date).
        self.items_version = 0

    def add(self, rule):
        if not isinstance(rule, dict) or not isinstance(rule.get("path"), str):
            raise ValueError("a fault needs a path")
        if not any(kind in rule for kind in KINDS):
            raise ValueError("a fault needs one of " + ", ".join(KINDS))
        if "inflate_to" in rule and not (isinstance(rule["inflate_to"], int) and 0 <= rule["inflate_to"] <= MAX_INFLATED):
            raise ValueError("inflate_to must be a size of at most %d bytes" % MAX_INFLATED)
        if "trickle" in rule and not (isinstance(rule["trickle"], int) and 1 <= rule["trickle"] <= 1024 ** 2):
            raise ValueError("trickle must be a number of bytes a second from 1 to %d" % 1024 ** 2)
        if "body" in rule:
            repeat = rule.get("repeat", 1)
            if not isinstance(repeat, int) or repeat < 1 or len(str(rule["body"]).encode("utf-8")) * repeat > MAX_BODY_FAULT:
                raise ValueError("body times repeat must stay within %d bytes" % MAX_BODY_FAULT)
        with self._lock:
            self._rules.append(dict(rule))

    def clear(self):
        with self._lock:
            self._rules.clear()
            self._items.clear()
            self.items_version += 1
            self._releases += 1
            self._released.notify_all()

    def release(self):
        """Lets every answer held so far go."""
        with self._lock:
            self._releases += 1
            self._released.notify_all()

    def hold(self, rule):
        """Waits until a release after the rule was taken for its request (or ENDLESS_SECONDS)."""
        since = rule["held_since"]
        with self._lock:
            self._released.wait_for(lambda: self._releases != since, ENDLESS_SECONDS)

    def change_item(self, change):
        if not isinstance(change, dict) or not isinstance(change.get("id"), int) or isinstance(change.get("id"), bool):
            raise ValueError("an item change needs an id")
        replaced, dropped = change.get("set", {}), change.get("drop", [])
        if not isinstance(replaced, dict) or not isinstance(dropped, list) or \
                not all(isinstance(key, str) for key in dropped) or not (replaced or dropped):
            raise ValueError("an item change needs \"set\" (an object) or \"drop\" (a list of keys)")
        with self._lock:
            self._items[change["id"]] = (dict(replaced), list(dropped))
            self.items_version += 1

    def apply_item_changes(self, item):
        """The item object with the changes recorded for its id applied (the object itself, changed in place)."""
        with self._lock:
            change = self._items.get(item.get("id"))
        if change is not None:
            replaced, dropped = change
            item.update(replaced)
            for key in dropped:
                item.pop(key, None)
        return item

    def is_empty(self):
        """True while no rule is armed."""
        with self._lock:
            return not self._rules

    def take(self, method, path):
        """The first rule matching the request, counting one use of it; None when none matches."""
        with self._lock:
            for rule in self._rules:
                if rule.get("method") not in (None, method):
                    continue
                if not _matches(rule["path"], path):
                    continue
                if "times" in rule:
                    rule["times"] -= 1
                    if rule["times"] <= 0:
                        self._rules.remove(rule)
                taken = dict(rule)
                if taken.get("answer_held"):
                    taken["held_since"] = self._releases
                return taken
        return None
