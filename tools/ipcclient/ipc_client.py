#!/usr/bin/env python3
"""A client of the application's plugin server, written from the protocol alone (Python standard library only):
it speaks the framing and the JSON envelope the instrument plugin speaks, so that tests and benchmarks can talk
to the real server as the plugin would.

Framing: every message is one frame, a 4-byte magic number 0x0000FFAD and a 4-byte payload length (both unsigned
little-endian), then the payload: one JSON object in UTF-8. A request is {"type", "hash", "body"}; replies and
pushes are {"type", "requestHash", "body"?, "hash"}.

    ipc_client.py --port N get-state          one GET_STATE request, the reply printed
    ipc_client.py --port N commands           JSON commands on stdin, one per line, answers on stdout (below)
    ipc_client.py --port N bench --count C    C pipelined GET_STATE requests; prints the timing as JSON

Commands (each a JSON object with "op" and the connection's "name", default "a"):
    connect {"receiveBuffer"?}                opens the connection (with that small a receive buffer)
    send {"type", "hash"?, "body"?}           sends a request ("hash" left out when absent)
    send_repeated {"type", "count"}           sends that many requests of the type at once, hashes 1 to count
    send_payload {"text"}                     frames the text as it stands
    fuzz {"seed", "count"}                    that many mutated requests of every type, then a GET_STATE whose
                                              reply must come
    send_bytes {"hex"}                        writes the bytes as they stand
    recv {"timeout"?}                         the next message
    recv_until {"type", "requestHash"?, "timeout"?}
                                              the next message of the type (and request hash); the types of the
                                              messages passed over are listed under "skipped", the messages
                                              themselves under "passed"
    collect {"timeout"}                       every message that arrives within the time
    closed {"timeout"}                        whether the server closes the connection within the time
    close                                     closes the connection
A received message is answered as {"ok": true, "message": ..., "keys": [...], "bodyKeys": [...], "text": ...};
a failure as {"ok": false, "error": "timeout" | "closed" | ...}.
"""

import argparse
import json
import re
import select
import socket
import struct
import sys
import threading
import time

MAGIC = 0xFFAD
HEADER = struct.Struct("<II")
GET_STATE = 9
REPLY_OF_GET_STATE = re.compile(rb'\{\s*"type"\s*:\s*9\s*,\s*"requestHash"\s*:\s*[1-9]')


def frame(payload: bytes, magic: int = MAGIC) -> bytes:
    return HEADER.pack(magic, len(payload)) + payload


def request_payload(message_type, request_hash=None, body=None) -> bytes:
    message = {"type": message_type}
    if request_hash is not None:
        message["hash"] = request_hash
    if body is not None:
        message["body"] = body
    return json.dumps(message, separators=(",", ":")).encode("utf-8")


class Closed(Exception):
    pass


class Connection:
    """One connection to the server, with a buffer of the bytes read and not yet cut into frames."""

    def __init__(self, host, port, receive_buffer=None):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            # Set before connecting, so that the window the server sees stays that small.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(10)
        self.sock.connect((host, port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = bytearray()
        self.eof = False

    def send_bytes(self, data: bytes):
        self.sock.sendall(data)

    def send(self, message_type, request_hash=None, body=None):
        self.send_bytes(frame(request_payload(message_type, request_hash, body)))

    def _fill(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise TimeoutError()
        ready, _, _ = select.select([self.sock], [], [], remaining)
        if not ready:
            raise TimeoutError()
        chunk = self.sock.recv(65536)
        if not chunk:
            self.eof = True
            raise Closed()
        self.buffer += chunk

    def _take_frame(self):
        if len(self.buffer) < HEADER.size:
            return None
        magic, length = HEADER.unpack_from(self.buffer)
        if magic != MAGIC:
            raise ValueError("bad magic number 0x%x from the server" % magic)
        if len(self.buffer) < HEADER.size + length:
            return None
        payload = bytes(self.buffer[HEADER.size:HEADER.size + length])
        del self.buffer[:HEADER.size + length]
        return payload

    def recv_payload(self, timeout=5.0) -> bytes:
        deadline = time.monotonic() + timeout
        while True:
            payload = self._take_frame()
            if payload is not None:
                return payload
            if self.eof:
                raise Closed()
            self._fill(deadline)

    def recv(self, timeout=5.0):
        text = self.recv_payload(timeout).decode("utf-8")
        return text, json.loads(text)

    def wait_closed(self, timeout):
        deadline = time.monotonic() + timeout
        try:
            while True:
                self._fill(deadline)
        except Closed:
            return True
        except (TimeoutError, ConnectionResetError):
            return self.eof

    def close(self):
        self.sock.close()


FUZZ_SEEDS = [
    {"type": 1, "hash": 11, "body": {"filterModel": {"mediaType": 3, "page": 2, "name": "kick", "tags": [{"id": 4}]}}},
    {"type": 2, "hash": 12, "body": {"filterModel": {"tags": [3, "7", {"id": 2}], "tempoMin": 90, "key": "Am"}}},
    {"type": 3, "hash": 13},
    {"type": 4, "hash": 14, "body": {"filesIds": [1, 2, 3], "previousCancelIds": ["1,2"], "cancelId": "1,2,3"}},
    {"type": 6, "hash": 15, "body": {"packId": -8, "packType": 1}},
    {"type": 7, "hash": 16, "body": {"packId": 4, "packType": 0, "isFavorite": True}},
    {"type": 8, "hash": 17, "body": {"files": [{"isSoundSource": True, "filename": "a.zbs"}, {"id": 5, "local": True}]}},
    {"type": 9, "hash": 18},
    {"type": 13, "hash": 19, "body": {"cancelId": 12}},
    {"type": 14, "hash": 20, "body": {"filesIds": [9223372036854775807, -1]}},
    {"type": 16, "hash": 21, "body": {"packId": 2147483648, "packType": 2}},
    {"type": 19, "hash": 22, "body": {"packId": "x", "packType": []}},
]
ODD_VALUES = [None, True, -1, 0, 2 ** 63 - 1, -2 ** 63, 2 ** 64, 1e308, -0.0, "", "7", "\u0000", [], {}, [[[]]],
              {"id": {"id": {}}}, "x" * 1000]


def fuzz_payload(random):
    """A request of the seeds with values replaced, keys dropped or added, or its text cut and spliced."""
    message = json.loads(json.dumps(random.choice(FUZZ_SEEDS)))
    for _ in range(random.randint(1, 4)):
        target = message
        if isinstance(message.get("body"), dict) and random.random() < 0.7:
            target = message["body"]
        keys = list(target.keys())
        choice = random.random()
        if keys and choice < 0.4:
            target[random.choice(keys)] = random.choice(ODD_VALUES)
        elif keys and choice < 0.55:
            del target[random.choice(keys)]
        elif choice < 0.7:
            target[random.choice(["type", "hash", "body", "filterModel", "files", "filesIds", "packId", "cancelId"])] = \
                random.choice(ODD_VALUES + [random.randint(-3, 25)])
        elif choice < 0.8 and isinstance(target.get("filterModel"), dict):
            target["filterModel"][random.choice(["tags", "page", "mediaType", "name"])] = random.choice(ODD_VALUES)
        else:
            message["type"] = random.randint(-1, 21)
    text = json.dumps(message).encode("utf-8")
    if random.random() < 0.2:
        cut = random.randrange(len(text) + 1)
        text = text[:cut] + bytes(random.randrange(256) for _ in range(random.randint(0, 8))) + text[cut:]
    return text


def fuzz(connection, seed, count):
    """Sends `count` mutated requests (each in a whole, valid frame) while reading whatever comes back, then a
    GET_STATE whose reply shows that the connection still serves."""
    import random as random_module
    random = random_module.Random(seed)
    received = 0
    for _ in range(count):
        connection.send_bytes(frame(fuzz_payload(random)))
        while True:
            try:
                connection.recv_payload(0.0001)
                received += 1
            except TimeoutError:
                break
    connection.send(GET_STATE, 424242)
    deadline = time.monotonic() + 30.0
    while True:
        text, message = connection.recv(max(0.0, deadline - time.monotonic()))
        received += 1
        if message.get("type") == GET_STATE and message.get("requestHash") == 424242:
            return {"ok": True, "sent": count, "received": received}


def describe(text, message):
    body = message.get("body") if isinstance(message, dict) else None
    return {"ok": True, "text": text, "message": message, "keys": list(message.keys()) if isinstance(message, dict) else [],
            "bodyKeys": list(body.keys()) if isinstance(body, dict) else []}


def run_command(connections, command, host, port):
    op = command.get("op")
    name = command.get("name", "a")
    timeout = float(command.get("timeout", 5.0))
    try:
        if op == "connect":
            connections[name] = Connection(host, port, command.get("receiveBuffer"))
            return {"ok": True}
        connection = connections[name]
        if op == "send":
            connection.send(command["type"], command.get("hash"), command.get("body"))
            return {"ok": True}
        if op == "send_repeated":
            connection.send_bytes(b"".join(frame(request_payload(command["type"], i + 1)) for i in range(command["count"])))
            return {"ok": True}
        if op == "fuzz":
            return fuzz(connection, command.get("seed", 1), command.get("count", 1000))
        if op == "send_payload":
            connection.send_bytes(frame(command["text"].encode("utf-8")))
            return {"ok": True}
        if op == "send_bytes":
            connection.send_bytes(bytes.fromhex(command["hex"]))
            return {"ok": True}
        if op == "recv":
            return describe(*connection.recv(timeout))
        if op == "recv_until":
            deadline = time.monotonic() + timeout
            skipped = []
            passed = []
            while True:
                text, message = connection.recv(max(0.0, deadline - time.monotonic()))
                if message.get("type") == command["type"] and (
                        "requestHash" not in command or message.get("requestHash") == command["requestHash"]):
                    answer = describe(text, message)
                    answer["skipped"] = skipped
                    answer["passed"] = passed
                    return answer
                skipped.append(message.get("type"))
                passed.append(message)
        if op == "collect":
            deadline = time.monotonic() + timeout
            messages = []
            try:
                while True:
                    text, message = connection.recv(max(0.0, deadline - time.monotonic()))
                    messages.append(describe(text, message))
            except (TimeoutError, Closed):
                pass
            return {"ok": True, "messages": messages}
        if op == "closed":
            return {"ok": True, "closed": connection.wait_closed(timeout)}
        if op == "close":
            connection.close()
            del connections[name]
            return {"ok": True}
        return {"ok": False, "error": "unknown op %r" % op}
    except TimeoutError:
        return {"ok": False, "error": "timeout"}
    except Closed:
        return {"ok": False, "error": "closed"}
    except (OSError, ValueError, KeyError) as error:
        return {"ok": False, "error": "%s: %s" % (type(error).__name__, error)}


def commands(host, port):
    connections = {}
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            command = json.loads(line)
        except ValueError as error:
            answer = {"ok": False, "error": "bad command: %s" % error}
        else:
            answer = run_command(connections, command, host, port)
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


def bench(host, port, count):
    """Sends `count` GET_STATE requests as fast as the connection takes them while a second thread reads the
    replies; returns the wall time from the first byte sent to the last reply read."""
    connection = Connection(host, port)
    # Whatever the server sends on its own first (the online state, the folders) is read and set aside.
    payloads = b"".join(frame(request_payload(GET_STATE, i + 1)) for i in range(count))
    received = []
    replies = 0
    reply_bytes = 0
    start = time.perf_counter()

    def write():
        connection.send_bytes(payloads)

    writer = threading.Thread(target=write)
    writer.start()
    while replies < count:
        payload = connection.recv_payload(30.0)
        if REPLY_OF_GET_STATE.match(payload):
            replies += 1
            reply_bytes += len(payload)
        else:
            received.append(payload)
    elapsed = time.perf_counter() - start
    writer.join()
    connection.close()
    return {"count": count, "seconds": elapsed, "requestBytes": len(payloads), "replyBytes": reply_bytes,
            "otherMessages": len(received)}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("mode", choices=["get-state", "commands", "bench"])
    parser.add_argument("--count", type=int, default=10000)
    arguments = parser.parse_args()

    if arguments.mode == "commands":
        commands(arguments.host, arguments.port)
    elif arguments.mode == "bench":
        print(json.dumps(bench(arguments.host, arguments.port, arguments.count)))
    else:
        connection = Connection(arguments.host, arguments.port)
        connection.send(GET_STATE, 1)
        while True:
            text, message = connection.recv(10.0)
            if message.get("type") == GET_STATE:
                print(text)
                break


if __name__ == "__main__":
    main()
