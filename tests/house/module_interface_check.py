#!/usr/bin/env python3
"""The modules take from their host only what src/app/module_interface.list names.

Reads the built binaries: every symbol of ours (quorvel::, or a vtable or typeinfo of it) a module leaves
undefined must be on the list, every entry of the list must be exported by
every host, and each entry must be declared in a header module_interface.h
includes. With --self-test it also plants a use outside the list, an entry no
host exports and one no header declares, and fails unless each is caught.

Usage: module_interface_check.py SRC LIST --hosts H... --modules M... [--self-test]
"""

import pathlib
import re
import subprocess
import sys

OURS = "quorvel::"


def ours(name):
    """quorvel::X, and the vtable, typeinfo or guard variable of one."""
    return name.startswith(OURS) or re.match(r"^[a-z ]+ for quorvel::", name) is not None


def dynamic_symbols(binary, undefined):
    """The dynamic symbols a binary defines (or leaves undefined), demangled."""
    flag = "--undefined-only" if undefined else "--defined-only"
    out = subprocess.run(["nm", "-D", "-C", flag, binary], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        # "addr type name" or "type name" (undefined); the name may hold spaces.
        m = re.match(r"^\s*(?:[0-9a-f]+\s+)?[A-Za-z]\s+(.*)$", line)
        if m:
            names.add(m.group(1).split("@")[0])
    return names


def read_list(path):
    return set(re.findall(r'^\s*"([^"]+)";', pathlib.Path(path).read_text(), re.M))


def declared_names(src, header):
    """Every identifier in the headers the interface header includes."""
    text = ""
    for inc in re.findall(r'^\s*#\s*include\s*"([^"]+)"', (src / header).read_text(), re.M):
        text += (src / inc).read_text()
    return set(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text))


def first_name(symbol):
    """quorvel::WorkPool::Run(...) -> WorkPool; quorvel::Settings() -> Settings."""
    return re.search(r"quorvel::([A-Za-z_][A-Za-z0-9_]*)", symbol).group(1)


def problems(listed, exports, uses, declared):
    found = []
    for module, names in sorted(uses.items()):
        for name in sorted(n for n in names if ours(n) and n not in listed):
            found.append(f"{module} uses {name}, which the interface does not name")
    for host, names in sorted(exports.items()):
        for name in sorted(listed - names):
            found.append(f"{host} does not export {name}")
    for name in sorted(listed):
        if not ours(name) or first_name(name) not in declared:
            found.append(f"{name} is declared in no header of module_interface.h")
    return found


def main(argv):
    src = pathlib.Path(argv[1])
    listed = read_list(argv[2])
    rest = argv[3:]
    self_test = "--self-test" in rest
    rest = [a for a in rest if a != "--self-test"]
    hosts = rest[rest.index("--hosts") + 1:rest.index("--modules")]
    modules = rest[rest.index("--modules") + 1:]
    exports = {pathlib.Path(h).name: dynamic_symbols(h, False) for h in hosts}
    uses = {pathlib.Path(m).name: dynamic_symbols(m, True) for m in modules}
    declared = declared_names(src, "app/module_interface.h")

    found = problems(listed, exports, uses, declared)
    for line in found:
        print(line)
    if not any(ours(n) for names in uses.values() for n in names):
        found.append("no module uses anything of ours: the modules were not read")
        print(found[-1])
    if self_test:
        planted = "quorvel::PlantedOutsideTheInterface()"
        module = next(iter(uses))
        cases = {
            "a use outside the interface": (listed, exports, {**uses, module: uses[module] | {planted}}),
            "an entry no host exports": (listed | {"quorvel::Settings(int)"}, exports, uses),
            "a vtable outside the interface": (listed, exports, {**uses, module: uses[module] | {"vtable for quorvel::Planted"}}),
            "an entry no header declares": (listed | {planted}, {h: n | {planted} for h, n in exports.items()}, uses),
        }
        for what, (l, e, u) in cases.items():
            if not problems(l, e, u, declared):
                print(f"self-test: {what} was not caught")
                found.append(what)
    print(f"{len(listed)} symbols in the interface; {len(hosts)} hosts, {len(modules)} modules read")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
