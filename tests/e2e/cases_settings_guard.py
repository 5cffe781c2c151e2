"""The settings file where the system around the program is against it, on
the real Linux program: another process holding a lock on its folder, a
link planted by another user in a shared folder, no /proc."""

import fcntl
import os
import signal

from cases_settings import FIRST_START, end_by_double_click, expect_saved, set_ini, start_at
from cases_settings_file import HELD, HELD_AT, OTHERS, text
from rig import SECTION, case, expect, wait_for

CONTENT = text(OTHERS[0], SECTION, *HELD, *OTHERS[1:]).encode()


class FolderLocked:
    """Another process's flock on the folder, as long as the block runs."""

    def __init__(self, folder):
        self.fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)

    def __enter__(self):
        fcntl.flock(self.fd, fcntl.LOCK_EX)
        return self

    def __exit__(self, *exc):
        os.close(self.fd)


def system_call(process):
    """The number of the system call the process is in, or None."""
    try:
        with open(f"/proc/{process.pid}/syscall") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


PPOLL = 271  # x86-64: the save's wait between tries for a lock


@case(hosts=("x11",))
def a_lock_held_on_the_settings_folder_freezes_nothing(desk):
    """With another process holding flock on the program's folder, a
    double-click still ends the program, the file as it was; and SIGTERM
    sent while that save waits for the lock ends the program there."""
    set_ini(desk, CONTENT)
    with FolderLocked(desk.folder):
        process, _ = start_at(desk, HELD_AT, what="with the folder locked")
        end_by_double_click(desk, process, HELD_AT)
        expect(desk.read_ini() == CONTENT, f"saved with the folder locked: {desk.read_ini()!r}")

        process, window = start_at(desk, HELD_AT, what="again")
        g = desk.geometry(window)
        desk.double_click(g["x"] + 86, g["y"] + 200)
        wait_for(lambda: system_call(process) == PPOLL or process.poll() is not None, 10,
                 "the double-click's save waiting for the lock")
        expect(process.poll() is None, f"the save did not wait: the program ended with "
                                       f"{process.returncode}")
        process.send_signal(signal.SIGTERM)
        code = desk.wait_exit(process, timeout=15)
        expect(code == -signal.SIGTERM, f"SIGTERM in the wait: the program ended with {code}")
        expect(desk.read_ini() == CONTENT, f"saved after SIGTERM: {desk.read_ini()!r}")
    # The lock gone, the next double-click saves.
    process, _ = start_at(desk, HELD_AT, what="the folder free")
    end_by_double_click(desk, process, HELD_AT)
    expect_saved(desk, CONTENT, HELD_AT)


@case(hosts=("x11",))
def roots_save_never_goes_through_another_users_link(desk):
    """Root runs the program from a sticky folder that anyone may write;
    another user's link there at the settings file's name, to a file of
    root's, is not followed by the save (as the kernel's protected_symlinks
    would not follow it), while a link of root's own is."""
    expect(os.geteuid() == 0, "this case needs root")
    secret = os.path.join(desk.drive, "secret.conf")
    kept = b"[Other]\r\nA=1\r\n"
    os.chmod(desk.folder, 0o1777)
    for owner, followed in ((65534, False), (0, True)):
        with open(secret, "wb") as f:
            f.write(kept)
        set_ini(desk, None)
        os.symlink(secret, desk.ini_unix)
        os.lchown(desk.ini_unix, owner, owner)
        process, _ = start_at(desk, FIRST_START, what=f"a link of user {owner}")
        end_by_double_click(desk, process, FIRST_START)
        with open(secret, "rb") as f:
            now = f.read()
        expect(os.path.islink(desk.ini_unix), f"user {owner}'s link is no longer a link")
        if followed:
            expect_saved(desk, kept, FIRST_START)
        else:
            expect(now == kept, f"saved through user {owner}'s link: {now!r}")
        left = set(os.listdir(desk.folder)) - {desk.exe_name, "VorlaneSkellup.ini"}
        expect(not left, f"left beside the link: {left}")
        os.unlink(desk.ini_unix)


@case(hosts=("x11",))
def without_proc_the_settings_file_is_read_and_saved(desk):
    """Started by a relative name in a mount namespace whose /proc is empty,
    the program still finds itself: its settings file places the face, and
    the double-click saves into it."""
    set_ini(desk, CONTENT)
    script = f"mount -t tmpfs none /proc && cd \"$1\" && exec ./{desk.exe_name}"
    process = desk.start("unshare", args=["-m", "sh", "-c", script, "sh", desk.folder])
    window = desk.wait_window()
    desk.wait_geometry(window, (*HELD_AT, 173, 250))
    end_by_double_click(desk, process, HELD_AT)
    expect_saved(desk, CONTENT, HELD_AT)
    expect(set(os.listdir(desk.folder)) == {desk.exe_name, "VorlaneSkellup.ini"},
           f"the folder holds {sorted(os.listdir(desk.folder))}")
