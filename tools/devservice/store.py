"""The emulator's state: one SQLite file in its data folder."""

import hashlib
import hmac
import os
import secrets
import sqlite3
import threading

PBKDF2_ITERATIONS = 200_000
# Tests start the emulator and sign in all the time: their data folders hash passwords with far fewer rounds.
TEST_PBKDF2_ITERATIONS = 1_000
# The settings key under which a data folder keeps the rounds its passwords were hashed with.
ITERATIONS_SETTING = "password_iterations"

SCHEMA = """
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_salt BLOB NOT NULL,
    password_hash BLOB NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    firstname TEXT NOT NULL DEFAULT '',
    lastname TEXT NOT NULL DEFAULT '',
    aboutme TEXT NOT NULL DEFAULT '',
    userimage TEXT NOT NULL DEFAULT '',
    permissions INTEGER NOT NULL DEFAULT 0,
    max_storage INTEGER NOT NULL DEFAULT 0,
    upload_used INTEGER NOT NULL DEFAULT 0,
    library_used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created REAL NOT NULL DEFAULT (julianday('now'))
);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
"""


def hash_password(password, salt, iterations=PBKDF2_ITERATIONS):
    return hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations)


def hash_token(token):
    return hashlib.sha256(token.encode("utf-8")).hexdigest()


class Store:
    """Thread-safe access to the state file; every statement uses bound parameters."""

    def __init__(self, path, password_iterations=PBKDF2_ITERATIONS):
        """Opens (or creates) the state file. A new one hashes its passwords with `password_iterations`
        rounds and keeps that number; an existing one goes on with the number it was made with."""
        self._lock = threading.RLock()
        self._row_cache = {}
        self._row_cache_changes = -1
        self._session_rows = 0  # rows written for sign-ins' sessions, which no kept answer depends on
        self._db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self._db.row_factory = sqlite3.Row
        self._db.execute("PRAGMA foreign_keys = ON")
        self._db.execute("PRAGMA journal_mode = WAL")
        self._db.executescript(SCHEMA)
        self.extensions = {}
        stored = self.get_setting(ITERATIONS_SETTING)
        if stored is None:
            # Folders from before the number was kept hold full-strength hashes.
            stored = str(password_iterations if self.user_count() == 0 else PBKDF2_ITERATIONS)
            self.set_setting(ITERATIONS_SETTING, stored)
        self.password_iterations = int(stored)

    def close(self):
        with self._lock:
            self._db.close()

    def execute(self, sql, parameters=()):
        with self._lock:
            return self._db.execute(sql, parameters).fetchall()

    def changes(self):
        """The number of rows written since the state was opened, sign-ins' sessions left out: equal numbers mean
        that no answer made from the state has changed (this process is the only writer of its state file)."""
        with self._lock:
            return self._db.total_changes - self._session_rows

    ROW_CACHE_SIZE = 8192

    def cached_row(self, sql, parameters):
        """The first row of a query (None when there is none), kept until any row of the state but a sign-in's session
        is written: the connection's count of changed rows says when (this process is the only writer of its state
        file). A query of the sessions is not kept here."""
        key = (sql, parameters)
        with self._lock:
            changes = self._db.total_changes - self._session_rows
            if changes != self._row_cache_changes:
                self._row_cache.clear()
                self._row_cache_changes = changes
            if key in self._row_cache:
                return self._row_cache[key]
            rows = self._db.execute(sql, parameters).fetchall()
            if len(self._row_cache) >= self.ROW_CACHE_SIZE:
                self._row_cache.clear()
            row = self._row_cache[key] = rows[0] if rows else None
            return row

    def executemany(self, sql, rows):
        with self._lock:
            self._db.executemany(sql, rows)

    def executescript(self, script):
        with self._lock:
            self._db.executescript(script)

    def transaction(self):
        """A context manager that holds the lock and commits or rolls back a group of statements."""
        store = self

        class Transaction:
            def __enter__(self):
                store._lock.acquire()
                store._db.execute("BEGIN IMMEDIATE")
                return store

            def __exit__(self, kind, value, traceback):
                try:
                    store._db.execute("COMMIT" if kind is None else "ROLLBACK")
                finally:
                    store._lock.release()
                return False

        return Transaction()

    # Users and sessions -------------------------------------------------------------------------

    def add_user(self, email, password, **fields):
        salt = os.urandom(16)
        columns = ["email", "password_salt", "password_hash"] + list(fields)
        values = [email, salt, hash_password(password, salt, self.password_iterations)] + list(fields.values())
        placeholders = ", ".join("?" for _ in columns)
        with self._lock:
            cursor = self._db.execute(
                "INSERT INTO users (%s) VALUES (%s)" % (", ".join(columns), placeholders), values)
            return cursor.lastrowid

    def user_count(self):
        return self.execute("SELECT COUNT(*) AS n FROM users")[0]["n"]

    def check_credentials(self, email, password):
        """The user row when the password matches, else None (the hash is compared in constant time)."""
        rows = self.execute("SELECT * FROM users WHERE email = ?", (email,))
        if not rows:
            hash_password(password, b"\0" * 16, self.password_iterations)  # same work with or without the account
            return None
        row = rows[0]
        if hmac.compare_digest(hash_password(password, row["password_salt"], self.password_iterations),
                               row["password_hash"]):
            return row
        return None

    def create_session(self, user_id):
        token = secrets.token_urlsafe(32)
        with self._lock:
            before = self._db.total_changes
            self._db.execute("INSERT INTO sessions (token_hash, user_id) VALUES (?, ?)", (hash_token(token), user_id))
            self._session_rows += self._db.total_changes - before
        return token

    def user_for_token(self, token):
        rows = self.execute(
            "SELECT users.* FROM sessions JOIN users ON users.id = sessions.user_id WHERE token_hash = ?",
            (hash_token(token),))
        return rows[0] if rows else None

    def get_user(self, user_id):
        rows = self.execute("SELECT * FROM users WHERE id = ?", (user_id,))
        return rows[0] if rows else None

    # Settings -----------------------------------------------------------------------------------

    def get_setting(self, key, default=None):
        rows = self.execute("SELECT value FROM settings WHERE key = ?", (key,))
        return rows[0]["value"] if rows else default

    def set_setting(self, key, value):
        self.execute("INSERT INTO settings (key, value) VALUES (?, ?) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value", (key, value))
