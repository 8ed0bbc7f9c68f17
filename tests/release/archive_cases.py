#!/usr/bin/python3
"""Makes the archive cases that the unpack tests check on Linux and on Windows alike.

Every archive is made by a real tool: Info-ZIP's zip, GNU tar, bsdtar, and Python's zipfile and
tarfile for names and attributes the command-line tools will not store. The Linux test runs this
at test time; the Windows build runs it on the Linux host at build time, because the tools do not
run under Wine, and its test reads the folder.

Usage: archive_cases.py FOLDER

Writes the archives into FOLDER and, last, FOLDER/cases.json: a list of cases, each with "name",
"archive" (a file name in FOLDER) and either "error" (the exact refusal) or the whole expected
tree: "files" (path -> content), "folders" and "executable" (the files that keep execute rights
where the file system has them). Names are UTF-8.
"""
import io
import json
import os
import shutil
import stat
import subprocess
import sys
import tarfile
import zipfile

# A game build with the names a build holds on any system: non-ASCII in two scripts, an empty
# file and an empty folder, and one executable file big enough to be deflated in several pieces.
TREE_FILES = {
    "build/brickwald.exe": "MZ" + "g" * 100000 + "end",
    "build/data/empty.txt": "",
    "build/data/deep/n\u00e4me.txt": "umlaut",
    "build/data/\u65e5\u672c\u8a9e/\u00e9t\u00e9.txt": "cjk",
}
TREE_FOLDERS = ["build", "build/data", "build/data/deep", "build/data/\u65e5\u672c\u8a9e",
                "build/emptydir"]
TREE_EXECUTABLE = ["build/brickwald.exe"]

# Names that could leave the unpack folder on Windows or Linux, or that a Windows file system
# cannot hold: "..", absolute and drive-letter paths, backslashes, UNC paths, reserved device
# names, ":" (an alternate data stream), trailing dots and spaces, and the other forbidden
# characters.
UNSAFE_NAMES = [
    "../x", "a/../../x", "../../../../tmp/bw-escape", "/etc/x", "/x", "C:x", "C:/x", "c:\\x",
    "a\\b", "..\\x", "a\\..\\..\\x", "\\\\server\\share\\x", "\\x", "con", "Con.txt", "a/NUL",
    "aux.tar.gz", "lpt1.log", "COM9", "prn", "a./b", "b.", "a/..", "a /b", "b ", "a:b",
    "game.exe:stream", "a|b", "a?b", "a*b", "a<b", "a>b", 'a"b',
]

cases = []


def run(args, folder):
    subprocess.run(args, cwd=folder, check=True, stdout=subprocess.DEVNULL)


def expect_tree(name, archive):
    cases.append({"name": name, "archive": archive, "files": TREE_FILES, "folders": TREE_FOLDERS,
                  "executable": TREE_EXECUTABLE})


def expect_error(name, archive, error):
    cases.append({"name": name, "archive": archive, "error": error})


def make_tree(src):
    for path, content in TREE_FILES.items():
        os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(src, path), "w", encoding="utf-8") as f:
            f.write(content)
    for folder in TREE_FOLDERS:
        os.makedirs(os.path.join(src, folder), exist_ok=True)
    for path in TREE_EXECUTABLE:
        os.chmod(os.path.join(src, path), 0o755)


def make_links(src):
    os.makedirs(os.path.join(src, "dir"))
    with open(os.path.join(src, "dir/target.txt"), "w") as f:
        f.write("t")
    os.symlink("../../../escaped", os.path.join(src, "dir/link"))
    os.symlink("C:\\Windows\\System32", os.path.join(src, "dir/drive"))
    os.link(os.path.join(src, "dir/target.txt"), os.path.join(src, "dir/hard"))
    os.symlink("t" * 200, os.path.join(src, "longlink"))
    for name in ("A.txt", "a.txt"):
        with open(os.path.join(src, "dir", name), "w") as f:
            f.write(name)


def tools(out, src):
    # The same build by every tool and format.
    for name, archive, args in [
        ("zip deflated", "tree.zip", ["zip", "-q", "-r"]),
        ("zip stored", "tree-stored.zip", ["zip", "-q", "-r", "-0"]),
        ("bsdtar zip", "tree-bsdtar.zip", ["bsdtar", "--format", "zip", "-cf"]),
        ("GNU tar", "tree.tar.gz", ["tar", "-czf"]),
        ("GNU tar posix", "tree-posix.tar.gz", ["tar", "--format=posix", "-czf"]),
        ("GNU tar oldgnu", "tree-oldgnu.tgz", ["tar", "--format=oldgnu", "-czf"]),
        ("bsdtar pax", "tree-bsdtar-pax.tar.gz", ["bsdtar", "--format", "pax", "-czf"]),
        ("bsdtar gnutar", "tree-bsdtar-gnu.tgz", ["bsdtar", "--format", "gnutar", "-czf"]),
    ]:
        run(args + [os.path.join(out, archive), "build"], src)
        expect_tree(name, archive)

    # Links are refused whoever stored them, whatever they point at.
    links = os.path.join(src, "links")
    make_links(links)
    run(["zip", "-q", "-y", os.path.join(out, "link.zip"), "dir/target.txt", "dir/link"], links)
    expect_error("zip symbolic link", "link.zip",
                 "The archive has a link or special file: dir/link")
    for program in ("tar", "bsdtar"):
        for member in ("link", "drive", "hard"):
            archive = "%s-%s.tar.gz" % (program, member)
            run([program, "-czf", os.path.join(out, archive), "dir/target.txt", "dir/" + member],
                links)
            expect_error("%s %s" % (program, member), archive,
                         "The archive has a link or special file: dir/" + member)
    # GNU tar puts a long link target into a header of its own first.
    run(["tar", "-czf", os.path.join(out, "longlink.tar.gz"), "longlink"], links)
    expect_error("GNU tar long link", "longlink.tar.gz",
                 "The archive has a link or special file: ././@LongLink")

    # Names that differ only in letter case are one file on Windows.
    run(["zip", "-q", os.path.join(out, "case.zip"), "dir/A.txt", "dir/a.txt"], links)
    expect_error("zip letter case", "case.zip", "The archive has dir/a.txt twice")
    run(["tar", "-czf", os.path.join(out, "case.tar.gz"), "dir/A.txt", "dir/a.txt"], links)
    expect_error("tar letter case", "case.tar.gz", "The archive has dir/a.txt twice")


def python_made(out):
    # Unsafe names, stored as given (the tools would clean them).
    for i, name in enumerate(UNSAFE_NAMES):
        archive = "unsafe-%02d.zip" % i
        with zipfile.ZipFile(os.path.join(out, archive), "w") as z:
            z.writestr("ok.txt", b"ok")
            z.writestr(zipfile.ZipInfo(name), b"x")
        expect_error("zip name " + name, archive, "The archive has an unsafe path: " + name)
        archive = "unsafe-%02d.tar.gz" % i
        with tarfile.open(os.path.join(out, archive), "w:gz", format=tarfile.GNU_FORMAT) as t:
            for member in ("ok.txt", name):
                info = tarfile.TarInfo(member)
                info.size = 1
                t.addfile(info, io.BytesIO(b"x"))
        expect_error("tar name " + name, archive, "The archive has an unsafe path: " + name)

    # A link member made on Unix is refused; the same attributes from a Windows zip (no Unix
    # attributes there) make a plain file.
    for system, archive in ((3, "unix-link.zip"), (0, "windows-link.zip")):
        with zipfile.ZipFile(os.path.join(out, archive), "w") as z:
            info = zipfile.ZipInfo("dir/link")
            info.create_system = system
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            z.writestr(info, b"../outside")
    expect_error("zip link attributes from Unix", "unix-link.zip",
                 "The archive has a link or special file: dir/link")
    cases.append({"name": "zip link attributes from Windows", "archive": "windows-link.zip",
                  "files": {"dir/link": "../outside"}, "folders": ["dir"], "executable": []})

    # Execute, set-user-id and write-for-everyone bits: execute kept where it exists, the rest
    # never (and on Windows none of them matters).
    with zipfile.ZipFile(os.path.join(out, "modes.zip"), "w") as z:
        for name, mode in (("run", 0o104777), ("data", 0o100666)):
            info = zipfile.ZipInfo("bin/" + name)
            info.create_system = 3
            info.external_attr = mode << 16
            z.writestr(info, name.encode())
    with tarfile.open(os.path.join(out, "modes.tar.gz"), "w:gz", format=tarfile.GNU_FORMAT) as t:
        for name, mode in (("run", 0o4777), ("data", 0o666)):
            info = tarfile.TarInfo("bin/" + name)
            info.mode = mode
            info.size = len(name)
            t.addfile(info, io.BytesIO(name.encode()))
    for archive in ("modes.zip", "modes.tar.gz"):
        cases.append({"name": "modes " + archive, "archive": archive,
                      "files": {"bin/run": "run", "bin/data": "data"}, "folders": ["bin"],
                      "executable": ["bin/run"]})


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: archive_cases.py FOLDER")
    out = os.path.abspath(sys.argv[1])
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    src = os.path.join(out, "src")
    make_tree(src)
    tools(out, src)
    python_made(out)
    shutil.rmtree(src)
    # Written last: its presence means every archive is there.
    with open(os.path.join(out, "cases.json"), "w", encoding="utf-8") as f:
        json.dump(cases, f, ensure_ascii=False, indent=1)


main()
