"""Signed file addresses, as storage services hand them out.

A signed address carries its expiry time and an HMAC-SHA256 of its path and that time in the query:
    /files/gen/1024/a?expires=1767225600&signature=<64 hexadecimal digits>
It is fetched without the bearer token; the files routes serve it only while the signature holds and the
time has not run out. Other query parameters (such as "rate") are not covered by the signature.

Every route that hands out a file address makes it with sign_url, so that all of them stay fetchable.
"""

import hmac
import secrets
import time
import urllib.parse

# One key per emulator process: its addresses do not outlive it.
_KEY = secrets.token_bytes(32)
# The HMAC with the key taken in, copied for each signature (the key's set-up is half the work of a short one).
_KEYED = hmac.new(_KEY, digestmod="sha256")

DEFAULT_LIFETIME = 3600
EXPIRES = "expires"
SIGNATURE = "signature"


def _signature(path, expires):
    keyed = _KEYED.copy()
    keyed.update(("%s\n%d" % (path, expires)).encode("utf-8"))
    return keyed.hexdigest()


def sign_url(url, lifetime=DEFAULT_LIFETIME, now=None):
    """The address with "expires" and "signature" in its query, valid for `lifetime` seconds.

    `url` is an absolute address ("http://127.0.0.1:5/files/...") or a path ("/files/..."), percent-encoded
    as it will be sent; a query it has already is kept (an earlier signature is replaced)."""
    expires = int((time.time() if now is None else now) + lifetime)
    scheme_end = url.find("://")
    if (url.startswith(("http://", "https://")) or (url.startswith("/") and not url.startswith("//"))) \
            and url.isprintable() and "?" not in url and "#" not in url:
        # The common case, an address without a query: nothing of it to keep.
        start = url.find("/", scheme_end + 3) if url.startswith(("http://", "https://")) else 0
        path = url[start:] if start >= 0 else ""
        return "%s?%s=%d&%s=%s" % (url, EXPIRES, expires, SIGNATURE, _signature(path, expires))
    split = urllib.parse.urlsplit(url)
    query = [(name, value) for name, value in urllib.parse.parse_qsl(split.query, keep_blank_values=True)
             if name not in (EXPIRES, SIGNATURE)]
    query += [(EXPIRES, str(expires)), (SIGNATURE, _signature(split.path, expires))]
    return urllib.parse.urlunsplit((split.scheme, split.netloc, split.path, urllib.parse.urlencode(query), ""))


# Addresses handed to clients expire at a whole hour: the same file's address stays the same for an hour, as
# storage services keep their addresses cacheable, so a listing asked again answers the same addresses.
HANDED_OUT_STEP = 3600


def sign_handed_out(url, now=None):
    """As sign_url, valid for at least DEFAULT_LIFETIME seconds and until the end of the hour after that."""
    now = int(time.time() if now is None else now)
    expires = -(-(now + DEFAULT_LIFETIME) // HANDED_OUT_STEP) * HANDED_OUT_STEP
    return sign_url(url, lifetime=expires - now, now=now)


def verify(path, query, now=None):
    """None when the request's path and query (name -> list of values) carry a valid, unexpired signature;
    otherwise the reason it is refused."""
    expires_values = query.get(EXPIRES, [])
    signatures = query.get(SIGNATURE, [])
    if len(expires_values) != 1 or len(signatures) != 1:
        return "The address is not signed"
    try:
        expires = int(expires_values[0])
    except ValueError:
        return "The address is not signed"
    if not hmac.compare_digest(signatures[0].encode("ascii", "replace"), _signature(path, expires).encode("ascii")):
        return "The signature does not match"
    if expires < (time.time() if now is None else now):
        return "The address has expired"
    return None
