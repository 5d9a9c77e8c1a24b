"""Fault injection for tests: rules that make matching requests fail in a chosen way.

Only active when the emulator runs with --test. A rule is a JSON object:
  path      exact request path, or a prefix when it ends in "*"
  method    optional method word; any method when absent
  status    answer with this HTTP status and a small JSON error body
  delay_ms  wait this long before handling the request (combines with the others)
  reset     close the connection abruptly without an answer
  truncate  send the headers and only half of the body the route produced, then close
  stall_ms  send the headers and half of the body, then wait this long before closing
  not_json  answer 200 with a text that is not JSON
  body      answer 200 with this JSON value in place of what the route would answer (a scripted answer;
            the request is logged, but the route and its sign-in check do not run)
  times     apply to this many requests, then drop the rule (every request when absent)
"""

import threading

KINDS = ("status", "reset", "truncate", "stall_ms", "not_json", "delay_ms", "body")


class FaultTable:
    def __init__(self):
        self._lock = threading.Lock()
        self._rules = []

    def add(self, rule):
        if not isinstance(rule, dict) or not isinstance(rule.get("path"), str):
            raise ValueError("a fault needs a path")
        if not any(kind in rule for kind in KINDS):
            raise ValueError("a fault needs one of " + ", ".join(KINDS))
        with self._lock:
            self._rules.append(dict(rule))

    def clear(self):
        with self._lock:
            self._rules.clear()

    def take(self, method, path):
        """The first rule matching the request, counting one use of it; None when none matches."""
        with self._lock:
            for rule in self._rules:
                if rule.get("method") not in (None, method):
                    continue
                pattern = rule["path"]
                matches = path.startswith(pattern[:-1]) if pattern.endswith("*") else path == pattern
                if not matches:
                    continue
                if "times" in rule:
                    rule["times"] -= 1
                    if rule["times"] <= 0:
                        self._rules.remove(rule)
                return dict(rule)
        return None
