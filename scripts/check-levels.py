#!/usr/bin/env python3
"""Checks the #include lines of a source tree against its levels file.

Usage: check-levels.py SRC_DIR

SRC_DIR/levels.txt gives each top folder of SRC_DIR a level. A file may include, with quotes,
headers of folders on its own level or below; an include of a folder above, or of a folder the
levels file does not name, is reported with its file and line. Operating-system and HTTP-library
headers may appear only in the files allowed below; SDL's headers only from the drawing level
(the level of gfx/) up, and in the platform layer's files that need SDL's window, named below.
Exits 1 when anything is reported.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# System headers that only the platform layer and the HTTP implementations may use.
OS_HEADERS = re.compile(r'^(windows\.h|winhttp\.h|unistd\.h|fcntl\.h|poll\.h|spawn\.h|dirent\.h|'
                        r'dlfcn\.h|signal\.h|sys/.*|curl/.*)$')
OS_ALLOWED = ('platform/', 'net/http_curl.cpp', 'net/http_winhttp.cpp')
# SDL's headers: the drawing level and above (gfx/ names it), and the window's covered state and
# native handle, which the platform layer builds as a library of their own (launcher_window_cover)
# so that launcher_platform and everything linking only it stay free of SDL.
SDL_HEADERS = re.compile(r'^(SDL2/)?SDL(_[a-z0-9_]+)?\.h$')
SDL_LEVEL_OF = 'gfx'
SDL_ALLOWED = ('platform/linux/window_cover_linux.cpp', 'platform/linux/native_window_linux.cpp',
               'platform/windows/window_cover_windows.cpp',
               'platform/windows/native_window_windows.cpp')


def read_levels(path):
    levels = {}
    for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
        line = line.split('#', 1)[0].split()
        if not line:
            continue
        if not line[0].isdigit() or len(line) < 2:
            sys.exit(f'{path}:{number}: expected "LEVEL FOLDER..."')
        for folder in line[1:]:
            levels[folder] = int(line[0])
    return levels


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[2])
    src = pathlib.Path(sys.argv[1])
    levels = read_levels(src / 'levels.txt')
    # Without a drawing level in the levels file, no folder may include SDL.
    sdl_level = levels.get(SDL_LEVEL_OF, max(levels.values(), default=0) + 1)
    problems = []
    files = sorted(p for p in src.rglob('*') if p.suffix in ('.h', '.cpp', '.hpp', '.inc'))
    for path in files:
        relative = path.relative_to(src).as_posix()
        folder = relative.split('/', 1)[0]
        if folder not in levels:
            problems.append(f'{relative}: folder "{folder}" has no level in levels.txt')
            continue
        own = levels[folder]
        for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, header = match.groups()
            if kind == '<':
                if OS_HEADERS.match(header) and not relative.startswith(OS_ALLOWED):
                    problems.append(f'{relative}:{number}: <{header}> outside the platform layer')
                if (SDL_HEADERS.match(header) and own < sdl_level and
                        relative not in SDL_ALLOWED):
                    problems.append(f'{relative}:{number}: <{header}> below the drawing level '
                                    f'(the level of {SDL_LEVEL_OF}/)')
                continue
            target = header.split('/', 1)[0]
            if '/' not in header:
                continue  # a header beside the file
            if target not in levels:
                problems.append(f'{relative}:{number}: "{header}": folder "{target}" has no level')
            elif levels[target] > own:
                problems.append(f'{relative}:{number}: "{header}" goes up from level {own} '
                                f'({folder}) to level {levels[target]} ({target})')
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} include(s) break the levels of {src / "levels.txt"}')
        return 1
    print(f'{len(files)} files keep the levels')
    return 0


if __name__ == '__main__':
    sys.exit(main())
