#!/usr/bin/env python3
"""A python-requests client logging in to the camera with HTTP Digest.

Arguments: the base url, then steps. A step "USER:PASSWORD TARGET" asks for the target in that
account's session (one HTTPDigestAuth session per account, so its nonce and count go on from
step to step); "replay" sends the previous step's Authorization header again, on its own.
One line a step: the status, then "stale" when a 401 says the nonce is stale, then the body's
first line for a 200.
"""
import sys

import requests
from requests.auth import HTTPDigestAuth


def line(response):
    out = str(response.status_code)
    if response.status_code == 401 and "stale=true" in response.headers.get("WWW-Authenticate", ""):
        out += " stale"
    if response.status_code == 200:
        out += " " + (response.text.splitlines() or [""])[0]
    return out


def main():
    base = sys.argv[1]
    sessions = {}
    last = None
    for step in sys.argv[2:]:
        if step == "replay":
            header = last.request.headers.get("Authorization", "") if last is not None else ""
            response = requests.get(last.url, headers={"Authorization": header}, timeout=10)
        else:
            account, target = step.split(" ", 1)
            if account not in sessions:
                user, password = account.split(":", 1)
                sessions[account] = requests.Session()
                sessions[account].auth = HTTPDigestAuth(user, password)
            response = sessions[account].get(base + target, timeout=10)
            last = response
        print(line(response), flush=True)


if __name__ == "__main__":
    main()
