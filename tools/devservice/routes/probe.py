"""The connectivity probe's target: any answer means the network is up."""

from server import Response


def probe(service, request):
    return Response(204, b"", "text/plain")


def register(router, test_mode):
    router.add("GET", "/probe", probe, auth=False)
