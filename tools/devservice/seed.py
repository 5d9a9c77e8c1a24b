"""Demo content written on the first start of an empty data folder."""

import catalogue

DEMO_ACCOUNTS = [
    {
        "email": "demo@velkora.example",
        "password": "harbex-demo",
        "name": "Demo User",
        "firstname": "Demo",
        "lastname": "User",
        "aboutme": "Explores the demo library.",
        "permissions": 0,
        "max_storage": 10 * 1024 ** 3,
    },
    {
        "email": "editor@velkora.example",
        "password": "harbex-editor",
        "name": "Demo Editor",
        "firstname": "Demo",
        "lastname": "Editor",
        "aboutme": "Curates packs and collections.",
        "permissions": 2,
        "max_storage": 50 * 1024 ** 3,
    },
]

# Functions that later route groups register to seed their own demo content: each takes the store.
SEEDERS = []


def seed(store, catalogue_size="full"):
    """Seeds an empty store once; later starts keep what is there. `catalogue_size`: "full", "small" or None
    (no sound library at all)."""
    catalogue.ensure_schema(store)
    if store.user_count() > 0:
        return False
    with store.transaction():
        for account in DEMO_ACCOUNTS:
            fields = dict(account)
            email = fields.pop("email")
            password = fields.pop("password")
            store.add_user(email, password, **fields)
        if catalogue_size:
            catalogue.build(store, catalogue_size)
        for seeder in SEEDERS:
            seeder(store)
    return True
