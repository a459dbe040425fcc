#!/usr/bin/env python3
"""Fails when a source file includes from a layer it must not reach.

    python3 scripts/check-layers.py [SOURCE_ROOT]

The libraries stack platform <- base <- vector <- signal <- matrix <-
velmorin <- velmorinLib, and each may include only from its own layer and
the layers below it. The programs (main/, examplegui/, eval/) stand on top;
toolkit/ stands on the libraries below the engine; the examples in
velmorinLib/example see only velmorinLib/velmorin.h; a plug-in sees only the
record headers it implements. Inside velmorin/ the engine families stack
core <- spectrogram <- {f0, aperiodicity}, synthesis stands on aperiodicity
and core, and vlf on the libraries alone; each chief header at the top of
velmorin/ belongs to its family. Inside toolkit/ the families stack
core <- controls <- {menus, dialogs, drawing}, output stands on drawing and
core, and application on them all; image (the image files) stands on the
libraries alone, and the programs' entry and the demo on every family. Each
chief header at the top of toolkit/ belongs to its family. Tests and
benchmarks may use every layer, their own folder and tests/support, never
another test folder.

Only the project's own includes are checked ("base/qvDebug.h", a name
beside the including file, or a public header by its installed name,
<velmorin.h>); system and third-party headers are not.
"""
import os
import re
import sys

LIBRARIES = ["platform", "base", "vector", "signal", "matrix", "velmorin", "velmorinLib"]

# Everything that ships: what the tests and benchmarks may exercise.
PRODUCT = set(LIBRARIES) | {"plugins", "toolkit", "main", "examplegui", "eval"}

# The record headers each plug-in implements (and the host calls that the
# linked-in WAV plug-ins register and report through, and the output file the
# WAV writer commits through).
PLUGIN_HEADERS = {
    "plugins/wav": {"base/qvIoPluginRec.h", "base/qvSongInfo.h", "base/qvDebug.h", "base/qvPlugin.h",
                    "base/qvAtomicFile.h"},
    "plugins/fftw": {"signal/fftPluginRec.h"},
}

# Engine families: the families each one may include (its own first).
ENGINE_FAMILIES = {
    "core": {"core"},
    "spectrogram": {"spectrogram", "core"},
    "f0": {"f0", "spectrogram", "core"},
    "aperiodicity": {"aperiodicity", "spectrogram", "core"},
    "synthesis": {"synthesis", "aperiodicity", "core"},
    "vlf": {"vlf"},
}
ENGINE_CHIEF_HEADERS = {
    "velmorinEngine.h": "core",
    "velmorinBody.h": "spectrogram",
    "velmorinHalvo.h": "f0",
    "velmorinAperiodicity.h": "aperiodicity",
    "velmorinSynth.h": "synthesis",
    "velmorinFileDefs.h": "vlf",
}

# The toolkit families built into the library qvtoolkit.
TOOLKIT_LIBRARY_FAMILIES = ["core", "controls", "menus", "dialogs", "drawing", "output", "application"]
# Toolkit families: the families each one may include (its own first).
TOOLKIT_FAMILIES = {
    "core": {"core"},
    "controls": {"controls", "core"},
    "menus": {"menus", "controls", "core"},
    "dialogs": {"dialogs", "controls", "core"},
    "drawing": {"drawing", "controls", "core"},
    "output": {"output", "drawing", "core"},
    "application": set(TOOLKIT_LIBRARY_FAMILIES),
    "image": {"image"},
    "entry": set(TOOLKIT_LIBRARY_FAMILIES) | {"entry"},
    "example": set(TOOLKIT_LIBRARY_FAMILIES) | {"example"},
}
TOOLKIT_CHIEF_HEADERS = {
    "qvComponent.h": "core",
    "qvButton.h": "controls",
    "qvMenu.h": "menus",
    "qvDialog.h": "dialogs",
    "qvCanvas.h": "drawing",
    "qvBuiltinDrawingPlugins.h": "output",
    "qvApplication.h": "application",
}

# The libraries split into families: (families, chief headers, what a family
# is called there).
FAMILY_RULES = {
    "velmorin": (ENGINE_FAMILIES, ENGINE_CHIEF_HEADERS, "engine family"),
    "toolkit": (TOOLKIT_FAMILIES, TOOLKIT_CHIEF_HEADERS, "toolkit family"),
}

# The public headers by their installed names (include/velmorin/ is on the
# include path), as applications and the examples include them.
INSTALLED_HEADERS = {
    "velmorin.h": "velmorinLib/velmorin.h",
    "velmorinSource.h": "velmorinLib/velmorinSource.h",
}

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
SKIPPED_DIRS = {".git", "build", "cmake", "scripts", "docs"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def below(layer):
    """The library layers up to and including layer."""
    return set(LIBRARIES[: LIBRARIES.index(layer) + 1])


def family_of(path):
    """The family of a file in a library split into families, or None for a
    stray file."""
    parts = path.split("/")
    families, chiefs, _ = FAMILY_RULES[parts[0]]
    if len(parts) == 2:
        return chiefs.get(parts[1])
    return parts[1] if parts[1] in families else None


def rule_for(path):
    """(allowed folders, allowed single files) for a file; None for an unknown folder."""
    parts = path.split("/")
    top = parts[0]
    if top in ("platform", "base", "vector", "signal", "matrix", "velmorin"):
        return below(top), set()
    if top == "velmorinLib":
        if len(parts) > 2 and parts[1] == "example":
            return {"velmorinLib/example"}, {"velmorinLib/velmorin.h"}
        return below("velmorinLib"), set()
    if top == "plugins" and len(parts) > 2:
        folder = "/".join(parts[:2])
        return {folder}, PLUGIN_HEADERS.get(folder, set())
    if top == "toolkit":
        return below("matrix") | {"toolkit"}, set()
    if top in ("main", "examplegui", "eval"):
        allowed = below("velmorinLib") | {"plugins", "toolkit", top}
        # The speechlike program writes the tests' shared signal.
        exact = {"tests/support/speechLike.h"} if path.startswith("main/speechlike/") else set()
        return allowed, exact
    if top == "tests" and len(parts) > 2:
        return PRODUCT | {"/".join(parts[:2]), "tests/support"}, set()
    if top == "tests":
        return PRODUCT | {"tests/support"}, set()
    if top == "bench":
        return PRODUCT | {"bench", "tests/support"}, set()
    return None


def allowed_by(target, folders, exact):
    if target in exact:
        return True
    return any(target == folder or target.startswith(folder + "/") for folder in folders)


def family_problem(path, target):
    """Why a file of a library split into families may not include target,
    or None."""
    library = path.split("/")[0]
    if library not in FAMILY_RULES:
        return None
    families, _, kind = FAMILY_RULES[library]
    mine = family_of(path)
    if mine is None:
        return "%s belongs to no %s (a family folder, or a chief header listed in %s)" % (
            path, kind, os.path.basename(__file__))
    if not target.startswith(library + "/"):
        return None
    theirs = family_of(target)
    if theirs is None:
        return "%s belongs to no %s" % (target, kind)
    if theirs not in families[mine]:
        return "the %s family may not include the %s family" % (mine, theirs)
    return None


def resolve(root, including, name, quoted):
    """The repository path an include names, or None when it is not ours."""
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(os.path.join(root, beside)):
            return beside
    if name in INSTALLED_HEADERS:
        return INSTALLED_HEADERS[name]
    name = os.path.normpath(name)
    if os.path.isfile(os.path.join(root, name)):
        return name
    return None


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel == ".":
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("."))
            continue
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(rel, name).replace(os.sep, "/")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    checked = 0
    for path in sources(root):
        rule = rule_for(path)
        if rule is None:
            problems.append("%s: the folder has no layer in %s" % (path, os.path.basename(__file__)))
            continue
        folders, exact = rule
        checked += 1
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, path, match.group(2), match.group(1) == '"')
                if target is None:
                    continue
                if not allowed_by(target, folders, exact):
                    problems.append("%s:%d: includes %s, a layer it must not reach" % (path, number, target))
                    continue
                why = family_problem(path, target)
                if why:
                    problems.append("%s:%d: includes %s: %s" % (path, number, target, why))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print("check-layers: %d include(s) break the layering" % len(problems), file=sys.stderr)
        return 1
    print("check-layers: %d files keep to their layers" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
