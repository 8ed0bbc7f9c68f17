"""The recipes (data/recipes/), one file per thing made, named after it.

Kinds: "shaped" (a pattern of rows, each character a key or a space for an empty cell),
"shapeless" (ingredients in any cell), "smelting" (one input in a furnace, with seconds and
experience) and "hammering" (one frame worked with the hammer into another shape). Every name in
a recipe must be a block or an item; the generator checks that.
"""

# How a colour is made: a plant or mineral that gives it, or two colours mixed.
COLOURANTS = {
    "black": "coal", "blue": "cornflower", "green": "cactus", "red": "poppy", "yellow": "dandelion",
    "purple": "heather", "pink": "thrift", "magenta": "lilac",
}
MIXES = {
    "gray": ("black", "white"), "light_gray": ("gray", "white"), "cyan": ("blue", "green"),
    "light_blue": ("blue", "white"), "lime": ("green", "white"), "orange": ("red", "yellow"),
    "brown": ("red", "green"),
}
TERRACOTTA = {"white": "bone", "gray": "coal", "red": "poppy", "yellow": "dandelion",
              "brown": "mud"}

# How many pieces one frame gives when worked into a shape; the rest give one.
FRAME_PIECES = {"frame_slab": 2, "frame_half": 2, "frame_half_slab": 4, "frame_layer": 8,
                "frame_quarter": 4, "frame_third": 3, "frame_sixth": 6, "frame_panel": 2,
                "frame_board": 4, "frame_post": 4, "frame_tip_slab": 2, "frame_trimmed_slab": 2}


def result(item, count=1):
    return {"item": item, "count": count}


def shaped(pattern, key, item, count=1):
    return {"type": "shaped", "pattern": pattern, "key": key, "result": result(item, count)}


def shapeless(ingredients, item, count=1):
    return {"type": "shapeless", "ingredients": ingredients, "result": result(item, count)}


def smelting(source, item, seconds=10, experience=0.1):
    return {"type": "smelting", "input": source, "result": result(item), "seconds": seconds,
            "experience": experience}


def recipes(frame_names):
    """Returns {file name: recipe} for the 168 recipes."""
    out = {}

    def add(name, recipe):
        assert name not in out, name
        out[name] = recipe

    # ---- Wood ------------------------------------------------------------------------------------
    for wood in ["acacia", "birch", "cherry", "jungle", "oak", "spruce"]:
        add("planks" if wood == "oak" else f"{wood}_planks",
            shapeless([f"{wood}_log"], "planks" if wood == "oak" else f"{wood}_planks", 4))
    add("stick", shaped(["#", "#"], {"#": "planks"}, "stick", 4))
    add("crafting_table", shaped(["##", "##"], {"#": "planks"}, "crafting_table"))
    add("ladder", shaped(["# #", "###", "# #"], {"#": "stick"}, "ladder", 3))
    add("oak_door", shaped(["##", "##", "##"], {"#": "planks"}, "oak_door", 3))
    add("oak_trapdoor", shaped(["###", "###"], {"#": "planks"}, "oak_trapdoor", 2))
    add("jukebox", shaped(["###", "#D#", "###"], {"#": "planks", "D": "diamond"}, "jukebox"))
    add("torch", shaped(["C", "S"], {"C": "coal", "S": "stick"}, "torch", 4))
    add("lantern", shaped(["NNN", "NTN", "NNN"], {"N": "iron_nugget", "T": "torch"}, "lantern"))
    add("furnace", shaped(["###", "# #", "###"], {"#": "cobblestone"}, "furnace"))

    # ---- Tools -------------------------------------------------------------------------------------
    heads = {"wooden": "planks", "stone": "cobblestone", "iron": "iron_ingot",
             "diamond": "diamond"}
    patterns = {"pickaxe": ["###", " | ", " | "], "shovel": ["#", "|", "|"],
                "axe": ["##", "#|", " |"], "sword": ["#", "#", "|"]}
    for tier, head in heads.items():
        for kind, pattern in patterns.items():
            add(f"{tier}_{kind}", shaped(pattern, {"#": head, "|": "stick"}, f"{tier}_{kind}"))
    add("hammer", shaped(["###", "###", " | "], {"#": "iron_ingot", "|": "stick"}, "hammer"))
    add("bucket", shaped(["# #", " # "], {"#": "iron_ingot"}, "bucket"))
    add("flint_and_steel", shapeless(["iron_ingot", "rocks"], "flint_and_steel"))
    add("iron_nugget", shapeless(["iron_ingot"], "iron_nugget", 9))

    # ---- Stone and earth -----------------------------------------------------------------------
    slabs = {"stone_slab": "stone", "cobblestone_slab": "cobblestone",
             "mossy_cobblestone_slab": "mossy_cobblestone", "stone_brick_slab": "stone_bricks",
             "sandstone_slab": "sandstone", "chalk_slab": "chalk", "plank_slab": "planks",
             "dirt_slab": "dirt", "scorched_earth_slab": "scorched_earth"}
    for slab, full in slabs.items():
        add(slab, shaped(["###"], {"#": full}, slab, 6))
    add("stone", smelting("cobblestone", "stone"))
    add("stone_bricks", shaped(["##", "##"], {"#": "stone"}, "stone_bricks", 4))
    add("cracked_stone_bricks", smelting("stone_bricks", "cracked_stone_bricks"))
    add("mossy_stone_bricks", shapeless(["stone_bricks", "moss"], "mossy_stone_bricks"))
    add("mossy_cobblestone", shapeless(["cobblestone", "moss"], "mossy_cobblestone"))
    add("mossy_stone", shapeless(["stone", "moss"], "mossy_stone"))
    add("polished_granite", shaped(["##", "##"], {"#": "granite"}, "polished_granite", 4))
    add("sandstone", shaped(["##", "##"], {"#": "sand"}, "sandstone"))
    add("sandstone_bricks", shaped(["##", "##"], {"#": "sandstone"}, "sandstone_bricks", 4))
    add("slate_tiles", shaped(["##", "##"], {"#": "slate"}, "slate_tiles", 4))
    add("mud_bricks", shaped(["##", "##"], {"#": "mud"}, "mud_bricks", 4))
    add("terracotta", smelting("clay", "terracotta", experience=0.35))
    add("bricks", shaped(["##", "##"], {"#": "terracotta"}, "bricks", 4))
    add("glass", smelting("sand", "glass"))
    add("coarse_dirt", shaped(["DG", "GD"], {"D": "dirt", "G": "gravel"}, "coarse_dirt", 4))
    add("mud", shapeless(["dirt", "water_bucket"], "mud"))

    # ---- Smelting and food ---------------------------------------------------------------------
    add("iron_ingot", smelting("raw_iron", "iron_ingot", experience=0.7))
    add("gold_ingot", smelting("raw_gold", "gold_ingot", experience=1.0))
    for meat in ["beef", "chicken", "cod", "mutton", "porkchop", "rabbit", "salmon"]:
        add(f"cooked_{meat}", smelting(f"raw_{meat}", f"cooked_{meat}", experience=0.35))
    add("dried_kelp", smelting("kelp", "dried_kelp", seconds=5))
    add("melon", shaped(["###", "###", "###"], {"#": "melon_slice"}, "melon"))

    # ---- Colours ---------------------------------------------------------------------------------
    for colour, source in COLOURANTS.items():
        add(f"{colour}_wool", shapeless(["white_wool", source], f"{colour}_wool"))
        add(f"{colour}_concrete", shaped(["###", "#D#", "###"],
                                         {"#": "white_concrete", "D": source},
                                         f"{colour}_concrete", 8))
    for colour, (first, second) in MIXES.items():
        for kind in ["wool", "concrete"]:
            add(f"{colour}_{kind}",
                shapeless([f"{first}_{kind}", f"{second}_{kind}"], f"{colour}_{kind}", 2))
    add("white_concrete", shapeless(["sand"] * 4 + ["gravel"] * 4 + ["bone"], "white_concrete", 8))
    for colour, source in TERRACOTTA.items():
        add(f"{colour}_terracotta", shaped(["###", "#D#", "###"],
                                           {"#": "terracotta", "D": source},
                                           f"{colour}_terracotta", 8))
    add("orange_terracotta",
        shapeless(["red_terracotta", "yellow_terracotta"], "orange_terracotta", 2))

    # ---- Explosives and the gun ----------------------------------------------------------------
    add("gunpowder", shapeless(["sulfur", "coal"], "gunpowder", 2))
    add("dynamite", shaped(["G", "G", "S"], {"G": "gunpowder", "S": "stick"}, "dynamite", 2))
    add("sticky_dynamite", shapeless(["dynamite", "sweet_berries"], "sticky_dynamite"))
    add("pipe_bomb", shaped(["I", "G", "I"], {"I": "iron_ingot", "G": "gunpowder"}, "pipe_bomb"))
    add("sticky_pipe_bomb", shapeless(["pipe_bomb", "sweet_berries"], "sticky_pipe_bomb"))
    add("tnt", shaped(["GSG", "SGS", "GSG"], {"G": "gunpowder", "S": "sand"}, "tnt"))
    add("nuke", shaped(["TTT", "TDT", "TTT"], {"T": "tnt", "D": "diamond"}, "nuke"))
    add("glock_17", shaped(["III", " NG", " I "],
                           {"I": "iron_ingot", "N": "iron_nugget", "G": "gunpowder"}, "glock_17"))

    # ---- Frames ------------------------------------------------------------------------------------
    add("frame", shaped(["|#|", "# #", "|#|"], {"|": "stick", "#": "planks"}, "frame", 4))
    for name in frame_names:
        if name != "frame":
            add(name, {"type": "hammering", "input": "frame",
                       "result": result(name, FRAME_PIECES.get(name, 1))})
    return out
