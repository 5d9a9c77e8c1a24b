"""Sign-in and the current user's profile and storage."""

from server import error_response, json_response

API = "/api/v3/"


def user_object(row):
    return {
        "id": row["id"],
        "email": row["email"],
        "name": row["name"],
        "firstname": row["firstname"],
        "lastname": row["lastname"],
        "aboutme": row["aboutme"],
        "userimage": row["userimage"],
        "permissions": row["permissions"],
        "maxAvailableStorage": row["max_storage"],
        "uploadSpaceUsed": row["upload_used"],
        "mediaLibrarySpaceUsed": row["library_used"],
    }


def storage_object(row):
    return {
        "maxAvailableStorage": row["max_storage"],
        "uploadSpaceUsed": row["upload_used"],
        "mediaLibrarySpaceUsed": row["library_used"],
    }


def login(service, request):
    email = request.field("email", "")
    password = request.field("password", "")
    row = service.store.check_credentials(email, password) if email and password else None
    if row is None:
        return error_response(401, "Invalid e-mail address or password")
    return json_response({"token": service.store.create_session(row["id"])})


def current_user(service, request):
    return json_response(user_object(request.user))


def current_user_space(service, request):
    return json_response(storage_object(request.user))


def register(router, test_mode):
    router.add("POST", API + "users/auth/login", login, auth=False)
    router.add("GET", API + "users/auth/me", current_user)
    router.add("GET", API + "users/auth/me/space", current_user_space)
