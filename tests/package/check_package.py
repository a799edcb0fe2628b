#!/usr/bin/env python3
"""Makes the release zip with scripts/package --no-build from the two built
trees and checks what a Windows user gets: exactly the seven files under
ASCII names; binaries of the right format with no debug sections, no symbol
table and no path of the sources or of a build inside, exporting what the
unstripped ones export, whose version resources carry the project's
version; the guide in code page 932 with CR LF, the same text as its UTF-8
source; the sample settings as they are; the README's user part without
its pictures.

  check_package.py SOURCE_DIR BUILD32 BUILD64 OUT_DIR VERSION VERSION_TEXT
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

MARKER = "<!-- For developers -->"
USERS_MARKER = "<!-- For users -->"

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def settings(build):
    values = {}
    with open(os.path.join(build, "package.env"), encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            values[key] = value
    return values


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def section_names(objdump, path):
    # Lines such as "  0 .text  0003145c  00401000 ..." in objdump -h.
    return [m.group(1) for m in re.finditer(r"^\s*\d+\s+(\S+)\s+[0-9a-f]{8}", run(objdump, "-h", path), re.M)]


def exports(objdump, path):
    text = run(objdump, "-p", path)
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return []
    names = []
    for line in table[1].splitlines()[1:]:
        if not line.strip().startswith("["):
            break
        names.append(line.split()[-1])
    return names


def windres_text(text):
    """A version string as windres -O rc writes it: ASCII as it is, else L"..." with \\x escapes."""
    if all(ord(c) < 128 for c in text):
        return '"%s"' % text
    return 'L"%s"' % "".join(c if ord(c) < 128 else "\\x%04x" % ord(c) for c in text)


def check_binary(name, data, path, unstripped, tools, source_dir, version, version_text):
    objdump = tools["objdump"]
    header = run(objdump, "-f", path)
    wanted = "pei-x86-64" if name.startswith("Vorbix64") else "pei-i386"
    if "file format %s" % wanted not in header:
        fail("%s is not %s" % (name, wanted))

    sections = section_names(objdump, path)
    debug = [s for s in sections if s.startswith((".debug", ".zdebug"))]
    if debug:
        fail("%s has debug sections: %s" % (name, " ".join(debug)))
    kept = [s for s in section_names(objdump, unstripped) if not s.startswith((".debug", ".zdebug"))]
    if [s for s in sections if s not in debug] != kept:
        fail("%s: the strip changed more than the debug sections: %s, was %s" % (name, sections, kept))
    if "no symbols" not in run(objdump, "-t", path):
        fail("%s has a symbol table" % name)
    # The checkout's path (the build trees lie under it) and the paths of
    # the distribution's runtime builds, which its debug information names.
    for path_text in (os.path.realpath(source_dir), "/build/"):
        for encoding in ("ascii", "utf-16-le"):
            if path_text.encode(encoding) in data:
                fail("%s holds the path %s (%s)" % (name, path_text, encoding))
    if name.endswith(".dll") and exports(objdump, path) != exports(objdump, unstripped):
        fail("%s: the exports differ from the unstripped library's" % name)
    if name.endswith(".dll") and "GST_HOOK" not in exports(objdump, path):
        fail("%s exports no GST_HOOK" % name)

    rc = run(tools["windres"], "-i", path, "-O", "rc")
    numbers = version.replace(".", ", ")
    for field in ("FILEVERSION", "PRODUCTVERSION"):
        if not re.search(r"^\s*%s %s$" % (field, re.escape(numbers)), rc, re.M):
            fail("%s: %s is not %s" % (name, field, numbers))
    for field in ("FileVersion", "ProductVersion"):
        line = 'VALUE "%s", %s' % (field, windres_text(version_text))
        if line not in rc:
            fail("%s: no %s" % (name, line))
    if 'VALUE "OriginalFilename", "%s"' % name not in rc:
        fail("%s: OriginalFilename is not its own name" % name)


def check_text(name, data, expected):
    if b"\n" in data.replace(b"\r\n", b"") or b"\r" in data.replace(b"\r\n", b""):
        fail("%s has a line end that is not CR LF" % name)
    if not data.endswith(b"\r\n"):
        fail("%s does not end with CR LF" % name)
    if data.replace(b"\r\n", b"\n") != expected:
        fail("%s is not its source with CR LF" % name)


def main():
    source_dir, build32, build64, out_dir, version, version_text = sys.argv[1:7]
    env = dict(os.environ, VORBIX_BUILD32=build32, VORBIX_BUILD64=build64)
    zip_path = subprocess.run(["bash", os.path.join(source_dir, "scripts", "package"), "--no-build", "--out", out_dir],
                              check=True, capture_output=True, text=True, env=env).stdout.strip().splitlines()[-1]
    print("made " + zip_path)
    if os.path.basename(zip_path) != "Hanetoki-%s.zip" % version:
        fail("the zip is named %s, not after version %s" % (zip_path, version))

    with zipfile.ZipFile(zip_path) as z:
        names = z.namelist()
        contents = {n: z.read(n) for n in names}
    expected_names = {"Vorbix.exe", "Vorbix.dll", "Vorbix64.exe", "Vorbix64.dll", "Vorbix.ini", "guide-ja.txt",
                      "README.md"}
    if sorted(names) != sorted(expected_names):
        fail("the zip holds %s, not %s" % (sorted(names), sorted(expected_names)))
    for n in names:
        if not all(32 < ord(c) < 127 for c in n):
            fail("a name that is not plain ASCII: %r" % n)

    trees = {"": (build32, settings(build32)), "64": (build64, settings(build64))}
    for suffix, (build, tools) in trees.items():
        if tools["version"] != version or tools["version_text"] != version_text:
            fail("%s was configured with version %s %s" % (build, tools["version"], tools["version_text"]))
        for kind in ("exe", "dll"):
            name = "Vorbix%s.%s" % (suffix, kind)
            if name not in contents:
                continue
            with tempfile.NamedTemporaryFile(suffix="." + kind) as f:
                f.write(contents[name])
                f.flush()
                check_binary(name, contents[name], f.name, os.path.join(tools["bin"], name), tools, source_dir,
                             version, version_text)

    if "guide-ja.txt" in contents:
        guide = contents["guide-ja.txt"]
        try:
            guide.decode("cp932")
        except UnicodeDecodeError as e:
            fail("guide-ja.txt is not code page 932: %s" % e)
        with open(os.path.join(source_dir, "docs", "guide-ja.txt"), encoding="utf-8") as f:
            source = f.read()
        check_text("guide-ja.txt", guide, source.encode("cp932"))
        for must in ("Vorbix.exe", "Vorbix64.exe", "shell:startup", "log#01.txt", "KEY HOOK ERROR",
                     "OTHER BITNESS  -> NOT HOOKED", "INI FILE ENCODING ERROR", "KEY DEFINE WARNING 0x",
                     "GST[n] WINDOW -> FOUND"):
            if must not in source:
                fail("the guide does not name %s" % must)

    if "README.md" in contents:
        with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        title = readme.split("\n", 1)[0] + "\n\n"
        user_part = readme.split("\n" + USERS_MARKER + "\n", 1)[1]
        user_part = title + user_part.split("\n" + MARKER + "\n", 1)[0] + "\n"
        # The pictures of docs/ stay out, as the zip holds none.
        user_part = re.sub(r"^!\[.*\]\(docs/[^)]*\)\n", "", user_part, flags=re.M)
        check_text("README.md", contents["README.md"], user_part.encode("utf-8"))
        zipped = contents["README.md"].decode("utf-8")
        if "scripts/" in zipped:
            fail("the zip's README names the developers' scripts")
        # Nor does it send the reader to a part that it leaves out.
        left_out = readme.split("\n" + MARKER + "\n", 1)[1]
        for heading in re.findall(r"^#+ (.+)$", left_out, flags=re.M):
            if '"%s"' % heading in zipped:
                fail("the zip's README points to \"%s\", which it leaves out" % heading)

    with open(os.path.join(source_dir, "resources", "Vorbix.ini"), "rb") as f:
        if contents.get("Vorbix.ini") != f.read():
            fail("Vorbix.ini is not the sample as it is")

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok: " + zip_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
