#!/usr/bin/env python3
"""The include arrows between the rooms of the code, and whether they all point down.

Usage: scripts/include-arrows.py [--check] [ROOT]
Prints each room with the rooms it includes (and how many include lines make each arrow), then
any arrow that points up or sideways and any include circle between files of different rooms.
With --check the exit code is 1 when there is one. A room is a folder of code: its own files,
not its subfolders'. A file and its header are one unit; a circle inside one room (a class split
over files) is allowed.
"""
import os
import re
import sys

# From the top down: a room may include only rooms below it. Rooms on one line know nothing of
# each other. The web-view library stands apart: it may use base/ only.
LAYERS = [
    ["app"],             # the program's spine: start, command line, message loop
    ["app/window"],      # the product's window
    ["app/steps"],       # the uninstall's worker and its steps
    ["app/run"],         # what a whole run shares: its state, exit codes, the installation, the copy
    ["ui"],              # the window toolkit
    ["base/files", "base/registry"],
    ["base/identity"],
    ["base/log"],
    ["base/text"],
    ["base/win"],
]
APART = {"webhost": "base/"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def rank_of(room):
    for rank, rooms in enumerate(LAYERS):
        if room in rooms:
            return rank
    return None


def units(root):
    """unit (path without extension) -> set of units it includes, for the rooms' code."""
    graph = {}
    tops = [r.split("/")[0] for rooms in LAYERS for r in rooms] + list(APART)
    for top in sorted(set(tops)):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if not name.endswith((".h", ".cpp", ".c")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                unit = os.path.splitext(path)[0]
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    found = INCLUDE.findall(f.read())
                targets = graph.setdefault(unit, set())
                for include in found:
                    if os.path.exists(os.path.join(root, include)):
                        target = os.path.splitext(include)[0]
                        if target != unit:
                            targets.add(target)
    return graph


def room_of(unit):
    return unit.rsplit("/", 1)[0] if "/" in unit else "."


def circles(graph):
    """Strongly connected sets of more than one unit (Tarjan's algorithm, iterative)."""
    index, low, on_stack, stack, found, counter = {}, {}, set(), [], [], [0]
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return found


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    check = "--check" in sys.argv[1:]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    graph = units(root)
    if not graph:
        print(f"include-arrows.py: no code of the rooms' folders under {root}", file=sys.stderr)
        return 2
    arrows = {}
    for unit, targets in graph.items():
        for target in targets:
            source_room, target_room = room_of(unit), room_of(target)
            if source_room != target_room:
                key = (source_room, target_room)
                arrows[key] = arrows.get(key, 0) + 1
    problems = []
    rooms = sorted({room_of(u) for u in graph}, key=lambda r: (rank_of(r) if rank_of(r) is not None else -1, r))
    for room in rooms:
        if rank_of(room) is None and room not in APART:
            problems.append(f"{room}: a folder of code in no layer (name it in scripts/include-arrows.py)")
    print("Include arrows between rooms (include lines):")
    for room in rooms:
        outgoing = sorted((t, n) for (s, t), n in arrows.items() if s == room)
        line = ", ".join(f"{t} ({n})" for t, n in outgoing) or "nothing"
        print(f"  {room:<14} -> {line}")
        for target, _ in outgoing:
            if room in APART:
                if not target.startswith(APART[room]):
                    problems.append(f"{room} -> {target}: {room} may include {APART[room]} only")
                continue
            if target in APART:
                problems.append(f"{room} -> {target}: nothing includes {target}")
                continue
            source_rank, target_rank = rank_of(room), rank_of(target)
            if source_rank is not None and target_rank is not None and target_rank <= source_rank:
                way = "sideways" if target_rank == source_rank else "up"
                problems.append(f"{room} -> {target}: an arrow {way}")
    for members in circles(graph):
        if len({room_of(m) for m in members}) > 1:
            problems.append("include circle across rooms: " + " -> ".join(members))
    if problems:
        print("Not pointing down:")
        for problem in problems:
            print(f"  {problem}")
    else:
        print("Every arrow points down, and no include circle crosses a room.")
    return 1 if check and problems else 0


if __name__ == "__main__":
    sys.exit(main())
