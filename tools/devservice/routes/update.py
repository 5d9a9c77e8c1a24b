"""The update feed that the application's updater reads.

GET /update/appcast_harbex_mac.xml   an RSS 2.0 channel, one item per offered version: <title>, <pubDate>
                                     and an <enclosure> with "url", "length", "type" and the attributes
                                     vt:version (compared by the updater) and vt:shortVersionString (shown).
PUT /_test/appcast                   (--test only) replaces the offered versions with the body
                                     {"items": [{"title", "version", "shortVersion", "date", "url"}]};
                                     every member is an optional text.
"""

import json
from xml.sax.saxutils import escape, quoteattr

from server import Response, error_response, json_response

NAMESPACE = "https://velkora.example/xmlns/update"
SETTING = "appcast"
FIELDS = ("title", "version", "shortVersion", "date", "url")

DEFAULT_ITEMS = [
    {"title": "Velkora Harbex 1.8.0", "version": "1.8.0+715598789", "shortVersion": "1.8.0",
     "date": "Tue, 12 Mar 2024 10:00:00 +0000",
     "url": "https://downloads.velkora.example/harbex/VelkoraHarbex-1.8.0.tar.gz"},
    {"title": "Velkora Harbex 1.7.2", "version": "1.7.2+702114530", "shortVersion": "1.7.2",
     "date": "Mon, 15 Jan 2024 10:00:00 +0000",
     "url": "https://downloads.velkora.example/harbex/VelkoraHarbex-1.7.2.tar.gz"},
]


def stored_items(store):
    text = store.get_setting(SETTING)
    return json.loads(text) if text else DEFAULT_ITEMS


def render(items):
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<rss version="2.0" xmlns:vt=%s>' % quoteattr(NAMESPACE),
             "  <channel>",
             "    <title>Velkora Harbex</title>"]
    for item in items:
        lines.append("    <item>")
        if "title" in item:
            lines.append("      <title>%s</title>" % escape(item["title"]))
        if "date" in item:
            lines.append("      <pubDate>%s</pubDate>" % escape(item["date"]))
        attributes = ['url=%s' % quoteattr(item.get("url", "")), 'length="0"', 'type="application/octet-stream"']
        if "version" in item:
            attributes.append("vt:version=%s" % quoteattr(item["version"]))
        if "shortVersion" in item:
            attributes.append("vt:shortVersionString=%s" % quoteattr(item["shortVersion"]))
        lines.append("      <enclosure %s/>" % " ".join(attributes))
        lines.append("    </item>")
    lines += ["  </channel>", "</rss>"]
    return ("\n".join(lines) + "\n").encode("utf-8")


def appcast(service, request):
    return Response(200, render(stored_items(service.store)), "application/rss+xml; charset=utf-8")


def set_appcast(service, request):
    body = request.json()
    items = body.get("items") if isinstance(body, dict) else None
    if not isinstance(items, list) or not all(isinstance(item, dict) for item in items):
        return error_response(400, "\"items\" must be a list of objects")
    for item in items:
        if any(key not in FIELDS or not isinstance(value, str) for key, value in item.items()):
            return error_response(400, "item members are texts named %s" % ", ".join(FIELDS))
    service.store.set_setting(SETTING, json.dumps(items))
    return json_response({"ok": True})


def register(router, test_mode):
    router.add("GET", "/update/appcast_harbex_mac.xml", appcast, auth=False)
    if test_mode:
        router.add("PUT", "/_test/appcast", set_appcast, auth=False)
