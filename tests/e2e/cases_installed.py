"""The Linux program installed as a desktop program: started by a user
without root, its settings file where installed programs keep theirs, and
started at login from its desktop entry."""

import os
import shlex
import shutil

from rig import (FACE_H, FACE_W, ON_FACE, TPP, CaseFailed, case, double_click_and_wait, expect,
                 ini_text, saved_text, wrong_face_pixels)

PLAIN_USER = 65534  # nobody: root may write everywhere, a user may not
APP_ID = "org.vorlaneskellup.VorlaneSkellup"
SETTINGS = "VorlaneSkellup.ini"


def as_plain_user(desk):
    """The desk's home made the plain user's; returns the command prefix
    that starts a program as that user."""
    os.chown(desk.env["HOME"], PLAIN_USER, PLAIN_USER)
    return ["setpriv", f"--reuid={PLAIN_USER}", f"--regid={PLAIN_USER}", "--clear-groups"]


def start_as(desk, prefix, command, env=None):
    saved = desk.env
    desk.env = dict(saved, **(env or {}))
    try:
        return desk.start(prefix[0], args=(*prefix[1:], *command))
    finally:
        desk.env = saved


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write_as_plain_user(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)
    os.chown(path, PLAIN_USER, PLAIN_USER)


@case(hosts=("x11",))
def settings_file_of_a_copy_its_user_cannot_write(desk):
    """As a user without root: a copy in a folder the user can't write keeps
    its settings in $XDG_CONFIG_HOME (else ~/.config), made if missing; a
    settings file beside it is used all the same; a copy in the user's own
    folder keeps it beside itself."""
    prefix = as_plain_user(desk)
    home = desk.env["HOME"]
    config = os.path.join(home, ".config", SETTINGS)
    custom = os.path.join(home, "settings", "deeper", SETTINGS)
    beside = desk.ini_unix
    first = saved_text(desk, 0, 874 * TPP)  # what the first start's double-click saves
    cannot_write = desk.x(*prefix, "test", "-w", desk.folder, check=False).returncode
    expect(cannot_write == 1, f"the plain user may write {desk.folder} ({cannot_write})")
    # what, environment, files before (path -> content), where the window
    # comes up, what each file holds after the double-click
    rows = (
        ("no settings file, no $XDG_CONFIG_HOME", {}, {}, (874, 0),
         {config: first, beside: None}),
        ("a position in ~/.config", {}, {config: ini_text(1500, 3000)}, (200, 100),
         {config: ini_text(1500, 3000), beside: None}),
        ("$XDG_CONFIG_HOME, missing", {"XDG_CONFIG_HOME": os.path.dirname(custom)},
         {config: ini_text(1500, 1500)}, (874, 0),
         {custom: first, config: ini_text(1500, 1500)}),
        ("a relative $XDG_CONFIG_HOME counts for none", {"XDG_CONFIG_HOME": "settings/deeper"},
         {config: ini_text(1500, 3000)}, (200, 100),
         {config: ini_text(1500, 3000)}),
        ("a settings file beside it wins", {}, {beside: ini_text(750, 1500)}, (100, 50),
         {config: ini_text(1500, 3000)}),
    )
    for what, env, before, where, after in rows:
        for path, content in before.items():
            write_as_plain_user(path, content)
        process = start_as(desk, prefix, [desk.program_file], env)
        window = desk.wait_window()
        try:
            desk.wait_geometry(window, (*where, FACE_W, FACE_H))
        except CaseFailed as failure:
            raise CaseFailed(f"{what}: {failure}") from None
        double_click_and_wait(desk, process, window)
        for path, content in after.items():
            expect(read(path) == content, f"{what}: {path} holds {read(path)!r}")
    expect(os.stat(os.path.dirname(custom)).st_mode & 0o777 == 0o700,
           "the configuration folder made is not the user's alone")

    # The user's own folder: beside, as before, whatever ~/.config holds.
    own = os.path.join(home, "bin")
    os.makedirs(own)
    shutil.copy(desk.program_file, own)
    os.chown(own, PLAIN_USER, PLAIN_USER)
    process = start_as(desk, prefix, [os.path.join(own, "VorlaneSkellup")])
    window = desk.wait_window()
    desk.wait_geometry(window, (874, 0, FACE_W, FACE_H))
    double_click_and_wait(desk, process, window)
    saved = read(os.path.join(own, SETTINGS))
    expect(saved == first, f"in the user's own folder: {saved!r}")


def autostart_command(autostart, path):
    """What an autostart launcher runs for the entries of a folder: each
    entry's Exec line, its field codes left out, found on PATH; entries
    hidden or whose TryExec is missing are skipped."""
    commands = []
    for name in sorted(os.listdir(autostart)):
        if not name.endswith(".desktop"):
            continue
        group, keys = None, {}
        with open(os.path.join(autostart, name), encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line.startswith("["):
                    group = line
                elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                    key, value = line.split("=", 1)
                    keys[key.strip()] = value.strip()
        if keys.get("Hidden") == "true" or keys.get("Type") != "Application":
            continue
        if "TryExec" in keys and not shutil.which(keys["TryExec"], path=path):
            continue
        words = [w for w in shlex.split(keys["Exec"]) if not (len(w) == 2 and w[0] == "%")]
        found = shutil.which(words[0], path=path)
        expect(found, f"{name}: {words[0]} is not on PATH {path}")
        commands.append([found, *words[1:]])
    return commands


@case(hosts=("x11",), openbox=True)
def installed_entry_starts_at_login(desk):
    """The installed desktop entry copied to ~/.config/autostart, as the
    README says, and started from there as a session does at login: the
    face comes up above, and its save goes to ~/.config."""
    installed = os.environ.get("FACE_INSTALLED")
    expect(installed and os.path.isdir(installed),
           f"FACE_INSTALLED={installed!r}: no installed tree (ctest's install.tree makes it)")
    prefix = as_plain_user(desk)
    home = desk.env["HOME"]
    autostart = os.path.join(home, ".config", "autostart")
    os.makedirs(autostart)
    for folder in (os.path.dirname(autostart), autostart):
        os.chown(folder, PLAIN_USER, PLAIN_USER)
    entry = os.path.join(installed, "usr", "share", "applications", APP_ID + ".desktop")
    shutil.copy(entry, autostart)
    path = os.path.join(installed, "usr", "bin") + os.pathsep + os.environ.get("PATH", "")
    commands = autostart_command(autostart, path)
    expect(len(commands) == 1, f"autostart runs {commands}")
    process = start_as(desk, prefix, commands[0], {"PATH": path})
    window = desk.wait_window()
    desk.wait_geometry(window, (874, 0, FACE_W, FACE_H))
    if desk.window_manager:
        state = desk.net_wm_state(window)
        expect("_NET_WM_STATE_ABOVE" in state, f"window state: {state}")
    points = (ON_FACE, (86, 60), (30, 150), (140, 150))
    desk.wait_picture(wrong_face_pixels((874, 0), points), "the face shown", "shown")
    double_click_and_wait(desk, process, window)
    saved = read(os.path.join(home, ".config", SETTINGS))
    expect(saved == saved_text(desk, 0, 874 * TPP), f"saved: {saved!r}")
