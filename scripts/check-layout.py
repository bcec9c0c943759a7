#!/usr/bin/env python3
"""Checks that every folder includes only the folders the README's Layout
puts before it (include/ and platform/ are open to all), and that the
README lists the folders in that order. Prints each offending include and
exits non-zero when there is one."""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), '..'))

# Levels in the README's order; a folder may include its own level's
# folders only where ALLOWED says so, and every level before its own.
LEVELS = [
    ['include', 'platform'],
    ['analysis'],
    ['irwriter'],
    ['passes', 'builtins', 'opencl2', 'renderscript', 'graphics',
     'computelib'],
    ['handoff'],
    ['generator'],
    ['lowering', 'debuginfo', 'handoff/*'],
    ['target'],
    ['tools'],
]
# Folders of one level that may include another of it: the exported
# interface and the stand-ins, and the IR feature folders over passes/.
ALLOWED = {
    'include': {'platform'},
    'platform': {'include'},
    'opencl2': {'passes'},
    'renderscript': {'passes'},
    'graphics': {'passes'},
    'computelib': {'passes'},
}
# Folders that own a subfolder per API whose level is the Varnex feature
# folders' (handoff/<api>/).
API_SUBFOLDERS = {'handoff': {'opencl', 'renderscript', 'graphics',
                              'computelib'}}

LEVEL_OF = {}
for Rank, Names in enumerate(LEVELS):
    for N in Names:
        LEVEL_OF[N] = Rank


def folder_of(Path):
    Rel = os.path.relpath(Path, ROOT).split(os.sep)
    Top = Rel[0]
    if Top in API_SUBFOLDERS and len(Rel) > 2 and Rel[1] in API_SUBFOLDERS[Top]:
        return Top + '/*'
    return Top


def resolve(Include, FromDir):
    for Base in (FromDir, ROOT, os.path.join(ROOT, 'include')):
        P = os.path.join(Base, Include)
        if os.path.isfile(P):
            return os.path.abspath(P)
    return None


def check_includes():
    Faults = []
    for Top in LEVEL_OF:
        Dir = os.path.join(ROOT, Top.rstrip('/*'))
        if Top.endswith('/*') or not os.path.isdir(Dir):
            continue
        for Here, _, Files in os.walk(Dir):
            for F in Files:
                if not F.endswith(('.cpp', '.h', '.inc', '.def', '.c')):
                    continue
                Path = os.path.join(Here, F)
                From = folder_of(Path)
                with open(Path, errors='replace') as Text:
                    for No, Line in enumerate(Text, 1):
                        M = re.match(r'\s*#\s*include\s+"([^"]+)"', Line)
                        if not M:
                            continue
                        Target = resolve(M.group(1), Here)
                        if not Target or not Target.startswith(ROOT + os.sep):
                            continue
                        To = folder_of(Target)
                        if To == From or To not in LEVEL_OF:
                            continue
                        A, B = LEVEL_OF[From], LEVEL_OF[To]
                        if B < A or (B == A and To in ALLOWED.get(From, ())):
                            continue
                        Faults.append('%s:%d: %s includes %s' % (
                            os.path.relpath(Path, ROOT), No, From, To))
    return Faults


def check_readme():
    # The Layout's bullets name the folders in level order.
    with open(os.path.join(ROOT, 'README.md')) as Text:
        Readme = Text.read()
    Layout = Readme.split('## Layout', 1)[1].split('\n## ', 1)[0]
    Seen = []
    for M in re.finditer(r'^- (.*)$', Layout, re.M):
        for Name in re.findall(r'`([a-z0-9]+)/', M.group(1)):
            if Name in LEVEL_OF and Name not in Seen:
                Seen.append(Name)
    Faults = []
    Ranks = [LEVEL_OF[N] for N in Seen]
    if Ranks != sorted(Ranks):
        Faults.append('README.md: the Layout lists %s, out of order' %
                      ', '.join(Seen))
    return Faults


def main():
    Faults = check_includes() + check_readme()
    for F in Faults:
        print(F)
    return 1 if Faults else 0


if __name__ == '__main__':
    sys.exit(main())
