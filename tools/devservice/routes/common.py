"""What the library's route groups share: the library view of the store and the refusal answer."""

from library import Library
from server import json_response

API = "/api/v3/"


def library(service):
    if getattr(service, "library", None) is None:
        service.library = Library(service)
    return service.library


def refused(status, message):
    """A refusal as the library routes answer it: an error status with a JSON body that says so."""
    return json_response({"success": False, "results": False, "error": message}, status)


def path_id(request, name="id"):
    """A path placeholder as an integer id, or None."""
    try:
        return int(request.params[name])
    except (KeyError, ValueError):
        return None


def form_values(request, name):
    return [value for value in request.form().get(name, []) if value != ""]
