#!/usr/bin/python3
"""Writes the game's data files: data/biomes/, data/blocks/, data/creative_tabs.json,
data/items/ and data/recipes/.

Usage: make_game_data.py [--check] [DATA_DIR]   (default: data)

The definitions live in tools/assets/game_data/ (blocks.py, items.py, recipes.py, world.py); this
script checks that every name they mention exists, then writes one JSON file per definition with
CR LF line ends, as the launcher embeds them. Other files in the data folder are removed, so it
holds exactly what is defined. The output is committed; rerun this after changing a definition.
With --check nothing is written: the exit code is 1 and the differing files are listed when the
folder does not hold exactly what would be written.
Standard library only.
"""

import json
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__ folders

from game_data import blocks, items, recipes, world  # noqa: E402

WIDTH = 100

# The keys a block or item file may hold, in the order they are written.
BLOCK_KEYS = ["legacy_id", "name", "render", "textures", "solid", "opaque", "light_emission",
              "light_dampening", "tint", "sway", "isotropic", "waterlogged", "sound",
              "blast_resistance", "flammable", "drop", "tags", "height", "model", "friction",
              "aliases", "sparkle", "hardness", "tool", "requires_tool", "loot", "fuel"]
ITEM_KEYS = ["legacy_id", "name", "texture", "throwable", "spawn_egg", "music_disc", "aliases",
             "max_stack", "gun", "tool", "food", "places", "remainder", "attack_damage", "model",
             "model_textures", "fuel"]


def in_key_order(entries, keys, folder):
    """The entries with their keys in the order of keys; a key not in keys stops the script."""
    ordered = {}
    for name, entry in entries.items():
        unknown = [key for key in entry if key not in keys]
        if unknown:
            sys.exit(f"make_game_data.py: {folder}/{name}: unknown keys {unknown}")
        ordered[name] = {key: entry[key] for key in keys if key in entry}
    return ordered


# ---- JSON layout ---------------------------------------------------------------------------------

def layout(value, level=0, used=0):
    """JSON text of value: objects and lists stay on one line when they fit in WIDTH columns
    (used = columns already taken on the line), else one member per line, two spaces deep; a long
    list of plain values fills its lines."""
    inline = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if not isinstance(value, (dict, list)) or (level > 0 and used + len(inline) <= WIDTH):
        return inline
    pad = "  " * (level + 1)
    if isinstance(value, dict):
        rows = []
        for key, member in value.items():
            head = pad + json.dumps(key, ensure_ascii=False) + ": "
            rows.append(head + layout(member, level + 1, len(head) + 1))
        return "{\n" + ",\n".join(rows) + "\n" + "  " * level + "}"
    if all(not isinstance(member, (dict, list)) for member in value):
        # A long list of names or numbers: as many on a line as fit.
        rows, line = [], ""
        for member in value:
            text = json.dumps(member, ensure_ascii=False)
            if line and len(pad) + len(line) + len(text) + 3 > WIDTH:  # ", " and the closing ","
                rows.append(pad + line)
                line = ""
            line += (", " if line else "") + text
        rows.append(pad + line)
    else:
        rows = [pad + layout(member, level + 1, len(pad) + 1) for member in value]
    return "[\n" + ",\n".join(rows) + "\n" + "  " * level + "]"


def file_text(value):
    return (layout(value) + "\n").replace("\n", "\r\n").encode("utf-8")


# ---- Cross-checks ----------------------------------------------------------------------------------

def check_names(all_blocks, all_items, all_biomes, all_recipes, tabs):
    """Fails when a definition names a block, item or creature that does not exist."""
    known = set(all_blocks) | set(all_items)
    problems = []

    def need(where, name):
        if name not in known:
            problems.append(f"{where}: no block or item {name!r}")

    for name, entry in list(all_blocks.items()) + list(all_items.items()):
        for key in ["drop", "places", "remainder"]:
            if key in entry:
                need(name, entry[key])
        for loot in entry.get("loot", []):
            need(name + ": loot", loot["item"])
    creatures = {name[: -len("_spawn_egg")] for name in all_items if name.endswith("_spawn_egg")}
    for name, entry in all_biomes.items():
        where = "biomes/" + name
        for key in ["top", "filler", "underwater"]:
            need(where, entry["surface"][key])
        for tree in entry.get("trees", []):
            need(where, tree["log"])
            need(where, tree["leaves"])
        for plant in entry.get("plants", []):
            need(where, plant["block"])
        for extra in entry.get("layers", []) + entry.get("reefs", []):
            need(where, extra)
        for key in ["cover", "lakes"]:
            if key in entry:
                need(where, entry[key])
        for giant in entry.get("giants", []):
            need(where, giant["stem"])
            need(where, giant["cap"])
        for creature in entry.get("creatures", []):
            if creature not in creatures:
                problems.append(f"{where}: no spawn egg for {creature!r}")
    for name, recipe in all_recipes.items():
        where = "recipes/" + name
        if recipe["result"]["item"] != name:
            problems.append(f"{where}: makes {recipe['result']['item']!r}")
        need(where, recipe["result"]["item"])
        for part in list(recipe.get("key", {}).values()) + recipe.get("ingredients", []):
            need(where, part)
        if "input" in recipe:
            need(where, recipe["input"])
        for row in recipe.get("pattern", []):
            for cell in row:
                if cell != " " and cell not in recipe["key"]:
                    problems.append(f"{where}: {cell!r} is not in the key")
    for tab in tabs["tabs"]:
        need("creative_tabs: " + tab["id"], tab["icon"])
        for entry in tab["entries"]:
            need("creative_tabs: " + tab["id"], entry)
    if problems:
        sys.exit("make_game_data.py: " + "\n  ".join(problems))


# ---- Output ----------------------------------------------------------------------------------------

def wanted_files():
    """{relative path with '/': bytes} for every file of the data folder."""
    all_blocks = in_key_order(blocks.define(), BLOCK_KEYS, "blocks")
    all_items = in_key_order(items.define(), ITEM_KEYS, "items")
    all_biomes = world.biomes()
    frames = [name for name in blocks.NAMES if name == "frame" or name.startswith("frame_")]
    all_recipes = recipes.recipes(frames)
    tabs = world.creative_tabs(all_blocks, all_items)
    assert (len(all_biomes), len(all_blocks), len(all_items), len(all_recipes)) == \
        (25, 227, 88, 168), (len(all_biomes), len(all_blocks), len(all_items), len(all_recipes))
    assert not set(all_blocks) & set(all_items)
    assert sum(entry.get("render") == "frame" for entry in all_blocks.values()) == 52
    check_names(all_blocks, all_items, all_biomes, all_recipes, tabs)

    files = {"creative_tabs.json": file_text(tabs)}
    for folder, entries in [("biomes", all_biomes), ("blocks", all_blocks), ("items", all_items),
                            ("recipes", all_recipes)]:
        for name, entry in entries.items():
            files[f"{folder}/{name}.json"] = file_text(entry)
    return files


def present_files(root):
    """{relative path: bytes} of every file in root now (the generator owns the whole folder)."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return found


def main(argv):
    check = "--check" in argv
    args = [a for a in argv[1:] if a != "--check"]
    if len(args) > 1 or any(a.startswith("-") for a in args):
        sys.exit(__doc__)
    root = args[0] if args else "data"
    wanted = wanted_files()
    present = present_files(root)
    stale = sorted(set(present) - set(wanted))
    changed = sorted(name for name, data in wanted.items() if present.get(name) != data)
    if check:
        for name in stale:
            print(f"{root}/{name}: not made by the generator")
        for name in changed:
            print(f"{root}/{name}: " + ("missing" if name not in present else "differs"))
        return 1 if stale or changed else 0
    for name in stale:
        os.remove(os.path.join(root, *name.split("/")))
    for name in changed:
        path = os.path.join(root, *name.split("/"))
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as f:
            f.write(wanted[name])
    print(f"{root}: {len(wanted)} files, {len(changed)} written, {len(stale)} removed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
