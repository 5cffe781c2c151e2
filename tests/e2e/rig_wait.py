"""Waiting in the cases: bounded polling on a condition, and the failure a
case ends with."""

import time


class CaseFailed(AssertionError):
    pass


def wait_for(condition, timeout, what, interval=0.05):
    """Polls condition() until it gives something truthy; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CaseFailed(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def expect(condition, message):
    if not condition:
        raise CaseFailed(message)
