"""Sign-in and the current user's profile and storage.

The avatar ("userimage") is the address of a generated picture. The storage figures are counted from the
library: "uploadSpaceUsed" the bytes of the user's files that came in through the upload flow,
"mediaLibrarySpaceUsed" the bytes of every file the user owns, "maxAvailableStorage" the user's quota.
"""

import content
from routes.common import library
from server import error_response, json_response

# A sign-in form holds an address and a password: a few hundred bytes.
SIGN_IN_BODY = 16 * 1024

API = "/api/v3/"


def user_object(service, row):
    quota, uploaded, owned = library(service).storage(row)
    return {
        "id": row["id"],
        "email": row["email"],
        "name": row["name"],
        "firstname": row["firstname"],
        "lastname": row["lastname"],
        "aboutme": row["aboutme"],
        "userimage": content.image_url(service, row["userimage"]),
        "permissions": row["permissions"],
        "maxAvailableStorage": quota,
        "uploadSpaceUsed": uploaded,
        "mediaLibrarySpaceUsed": owned,
    }


def storage_object(service, row):
    quota, uploaded, owned = library(service).storage(row)
    return {
        "maxAvailableStorage": quota,
        "uploadSpaceUsed": uploaded,
        "mediaLibrarySpaceUsed": owned,
    }


def login(service, request):
    email = request.field("email", "")
    password = request.field("password", "")
    row = service.store.check_credentials(email, password) if email and password else None
    if row is None:
        return error_response(401, "Invalid e-mail address or password")
    return json_response({"token": service.store.create_session(row["id"])})


def current_user(service, request):
    return json_response(user_object(service, request.user))


def current_user_space(service, request):
    return json_response(storage_object(service, request.user))


def register(router, test_mode):
    router.add("POST", API + "users/auth/login", login, auth=False, max_body=SIGN_IN_BODY)
    router.add("GET", API + "users/auth/me", current_user)
    router.add("GET", API + "users/auth/me/space", current_user_space)
