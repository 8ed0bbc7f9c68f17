"""The biomes (data/biomes/) and the creative inventory's tabs (data/creative_tabs.json).

A biome names its surface layers, its trees, the plants scattered on it, its creatures (the names
the spawn eggs use) and its colours. Every block, item and creature named here must exist; the
generator checks that.
"""

GREEN = {"grass": "#7bb657", "foliage": "#5f9e3a"}


def biome(name, temperature, downfall, top, filler, trees=(), plants=(), creatures=(),
          colours=None, depth=3, underwater="gravel", **extra):
    entry = {
        "name": name,
        "temperature": temperature,
        "downfall": downfall,
        "surface": {"top": top, "filler": filler, "depth": depth, "underwater": underwater},
        "colours": {**GREEN, "water": "#3d6fd9", "sky": "#8ab4f8", **(colours or {})},
    }
    if trees:
        entry["trees"] = [{"log": log, "leaves": leaves, "per_chunk": per_chunk}
                          for log, leaves, per_chunk in trees]
    if plants:
        entry["plants"] = [{"block": block, "per_chunk": per_chunk} for block, per_chunk in plants]
    if creatures:
        entry["creatures"] = list(creatures)
    entry.update(extra)
    return entry


def biomes():
    """Returns {file name: definition} for the 25 biomes."""
    farm = ["cow", "pig", "sheep", "chicken"]
    flowers = [("dandelion", 2), ("poppy", 2), ("cornflower", 1)]
    return {
        "plains": biome("Plains", 0.75, 0.4, "grass", "dirt",
                        trees=[("oak_log", "oak_leaves", 0.1)],
                        plants=[("tall_grass", 14), *flowers, ("sunflower", 0.5)],
                        creatures=farm + ["horse", "rabbit"]),
        "meadow": biome("Meadow", 0.55, 0.8, "grass", "dirt",
                        plants=[("tall_grass", 18), ("heather", 4), ("thrift", 3), ("lilac", 1),
                                ("peony", 1)],
                        creatures=["sheep", "rabbit", "fox"]),
        "forest": biome("Forest", 0.7, 0.8, "grass", "dirt",
                        trees=[("oak_log", "oak_leaves", 8), ("birch_log", "birch_leaves", 2)],
                        plants=[("fern", 4), ("shrub", 3), *flowers],
                        creatures=["pig", "fox", "chicken"]),
        "birch_forest": biome("Birch Forest", 0.6, 0.6, "grass", "dirt",
                              trees=[("birch_log", "birch_leaves", 10)],
                              plants=[("tall_grass", 8), ("cornflower", 2)],
                              creatures=["rabbit", "fox"]),
        "golden_birch_forest": biome("Golden Birch Forest", 0.55, 0.6, "grass", "dirt",
                                     trees=[("birch_log", "golden_birch_leaves", 9),
                                            ("birch_log", "birch_leaves", 2)],
                                     plants=[("tall_grass", 6), ("dandelion", 3)],
                                     colours={"grass": "#a9b94e"}, creatures=["fox", "goat"]),
        "autumn_forest": biome("Autumn Forest", 0.5, 0.7, "grass", "dirt",
                               trees=[("oak_log", "autumn_oak_leaves", 7),
                                      ("oak_log", "oak_leaves", 2)],
                               plants=[("fern", 3), ("shrub", 4)],
                               colours={"grass": "#9aa347"}, creatures=["fox", "pig"]),
        "maple_woods": biome("Maple Woods", 0.45, 0.75, "podzol", "dirt",
                             trees=[("spruce_log", "maple_leaves", 8)],
                             plants=[("fern", 5), ("hanging_roots", 1)],
                             creatures=["fox", "rabbit"]),
        "cherry_grove": biome("Cherry Grove", 0.6, 0.8, "grass", "dirt",
                              trees=[("cherry_log", "cherry_leaves", 6)],
                              plants=[("tall_grass", 10), ("peony", 2), ("thrift", 3)],
                              colours={"grass": "#8fcf6b"}, creatures=["pig", "rabbit", "horse"]),
        "jungle": biome("Jungle", 0.95, 0.9, "grass", "dirt",
                        trees=[("jungle_log", "jungle_leaves", 30)],
                        plants=[("fern", 10), ("tall_grass", 12), ("melon", 0.3),
                                ("rose_bush", 1)],
                        colours={"grass": "#59c93c", "foliage": "#30bb0b"},
                        creatures=["chicken", "frog"]),
        "taiga": biome("Taiga", 0.25, 0.8, "podzol", "dirt",
                       trees=[("spruce_log", "spruce_leaves", 10)],
                       plants=[("fern", 8), ("sweet_berry_bush", 1)],
                       colours={"grass": "#86b783", "foliage": "#68a464"},
                       creatures=["fox", "rabbit", "dog"]),
        "snowy_taiga": biome("Snowy Taiga", -0.5, 0.4, "snowy_grass", "dirt",
                             trees=[("spruce_log", "spruce_leaves", 8)],
                             plants=[("fern", 2)], creatures=["fox", "rabbit", "dog"],
                             cover="snow_layer"),
        "snowy_plains": biome("Snowy Plains", -0.2, 0.5, "snowy_grass", "dirt",
                              trees=[("spruce_log", "spruce_leaves", 0.2)],
                              creatures=["rabbit", "goat"], cover="snow_layer"),
        "glacier": biome("Glacier", -0.9, 0.3, "snow", "glacier_ice", depth=12,
                         underwater="ice", creatures=["goat"],
                         colours={"water": "#3938c9", "sky": "#c4d8ff"}),
        "desert": biome("Desert", 1.8, 0.0, "sand", "sandstone", depth=5, underwater="sand",
                        plants=[("cactus", 1), ("dead_bush", 2)], creatures=["rabbit"],
                        colours={"sky": "#9ec4ff"}),
        "dunes": biome("Dunes", 1.5, 0.1, "sand", "sand", depth=8, underwater="sand",
                       plants=[("dune_grass", 6), ("dead_bush", 1)], creatures=["rabbit"]),
        "badlands": biome("Badlands", 1.9, 0.0, "red_sand", "orange_terracotta", depth=6,
                          underwater="red_sand", plants=[("dead_bush", 3), ("cactus", 0.5)],
                          colours={"grass": "#90814d", "foliage": "#9e814d"},
                          layers=["terracotta", "orange_terracotta", "yellow_terracotta",
                                  "brown_terracotta", "red_terracotta", "white_terracotta",
                                  "gray_terracotta"]),
        "savanna": biome("Savanna", 1.3, 0.1, "grass", "dirt",
                         trees=[("acacia_log", "acacia_leaves", 1)],
                         plants=[("tall_grass", 20), ("shrub", 2)],
                         colours={"grass": "#bfb755", "foliage": "#aea42a"},
                         creatures=["horse", "cow"]),
        "swamp": biome("Swamp", 0.8, 0.9, "grass", "mud", underwater="mud",
                       trees=[("oak_log", "oak_leaves", 2)],
                       plants=[("cattail", 6), ("reeds", 4), ("fern", 2), ("hanging_roots", 1)],
                       colours={"grass": "#6a7039", "foliage": "#6a7039", "water": "#617b64"},
                       creatures=["frog", "turtle"]),
        "ocean": biome("Ocean", 0.5, 0.5, "gravel", "gravel", underwater="gravel",
                       plants=[("kelp", 12), ("seagrass", 16)],
                       creatures=["squid", "salmon", "dolphin", "whale", "fish"]),
        "warm_ocean": biome("Warm Ocean", 1.0, 0.5, "sand", "sand", underwater="sand",
                            plants=[("seagrass", 10), ("brain_coral", 4), ("fire_coral", 4),
                                    ("horn_coral", 4), ("tube_coral", 4), ("sea_pickle", 1)],
                            colours={"water": "#43d5ee"},
                            creatures=["tropical_fish", "pufferfish", "turtle", "dolphin"],
                            reefs=["brain_coral_block", "fire_coral_block", "horn_coral_block",
                                   "tube_coral_block"]),
        "beach": biome("Beach", 0.8, 0.4, "sand", "sand", underwater="sand",
                       plants=[("dune_grass", 2)], creatures=["turtle"]),
        "stony_peaks": biome("Stony Peaks", 0.2, 0.3, "stone", "stone", underwater="stone",
                             plants=[("rocks", 3)], creatures=["goat"],
                             colours={"grass": "#9abe4b"}),
        "fungal_caves": biome("Fungal Caves", 0.6, 0.6, "sporesoil", "dirt", underwater="mud",
                              plants=[("lumicap", 8), ("glow_threads", 4), ("hanging_roots", 2)],
                              colours={"grass": "#5d8a6e", "sky": "#000000"}, underground=True,
                              giants=[{"stem": "lumicap_stem", "cap": "lumicap_cap",
                                       "per_chunk": 0.5}]),
        "crystal_caves": biome("Crystal Caves", 0.4, 0.2, "flowstone", "limestone",
                               underwater="limestone",
                               plants=[("crystal_cluster", 6), ("stalactite", 8),
                                       ("stalagmite", 8)],
                               colours={"sky": "#000000"}, underground=True),
        "scorched_wastes": biome("Scorched Wastes", 2.0, 0.0, "scorched_earth", "basalt",
                                 underwater="magma_rock",
                                 plants=[("dead_bush", 2), ("fire", 0.2), ("rocks", 2)],
                                 colours={"grass": "#7a6a44", "foliage": "#6d5d3a",
                                          "sky": "#d3a27a"},
                                 lakes="lava"),
    }


def creative_tabs(blocks, items):
    """The creative inventory: tabs in display order, each listing its blocks and items.

    Every block and item is listed exactly once, except the ones a player never holds: air,
    liquids and fire (buckets and flint and steel carry them), the lit furnace and the top of a
    cattail."""
    hidden = {"air", "water", "lava", "fire", "lit_furnace", "cattail_top"}
    colours = ["white", "light_gray", "gray", "black", "brown", "red", "orange", "yellow", "lime",
               "green", "cyan", "light_blue", "blue", "purple", "magenta", "pink"]
    frames = [name for name in blocks if name == "frame" or name.startswith("frame_")]
    tabs = [
        ("building", "Building Blocks", "bricks", [
            "stone", "cobblestone", "mossy_cobblestone", "mossy_stone", "granite",
            "polished_granite", "basalt", "deeprock", "limestone", "chalk", "slate", "slate_tiles",
            "flowstone", "sandstone", "sandstone_bricks", "bricks", "mud_bricks", "stone_bricks",
            "mossy_stone_bricks", "cracked_stone_bricks", "flint_shingle", "obsidian",
            "acacia_log", "birch_log", "cherry_log", "jungle_log", "oak_log", "spruce_log",
            "acacia_planks", "birch_planks", "cherry_planks", "jungle_planks", "planks",
            "spruce_planks", "stone_slab", "cobblestone_slab", "mossy_cobblestone_slab",
            "stone_brick_slab", "sandstone_slab", "chalk_slab", "plank_slab", "glass",
            "oak_door", "oak_trapdoor", "ladder"]),
        ("colours", "Colours", "cyan_wool",
         [f"{c}_wool" for c in colours] + [f"{c}_concrete" for c in colours] +
         ["terracotta"] + [f"{c}_terracotta" for c in ["white", "gray", "brown", "red", "orange",
                                                        "yellow"]]),
        ("natural", "Natural Blocks", "grass", [
            "grass", "snowy_grass", "dirt", "coarse_dirt", "podzol", "mud", "clay", "moss",
            "sporesoil", "scorched_earth", "dirt_slab", "grass_slab", "scorched_earth_slab",
            "sand", "red_sand", "gravel", "rocks", "snow", "snow_layer", "ice", "glacier_ice",
            "icicle", "bedrock", "magma_rock", "coal_ore", "iron_ore", "gold_ore", "diamond_ore",
            "sulfur_ore", "crystal", "crystal_cluster", "stalactite", "stalagmite", "glowstone",
            "brain_coral_block", "fire_coral_block", "horn_coral_block", "tube_coral_block"]),
        ("plants", "Plants", "poppy", [
            "acacia_leaves", "autumn_oak_leaves", "birch_leaves", "cherry_leaves",
            "golden_birch_leaves", "jungle_leaves", "maple_leaves", "oak_leaves", "spruce_leaves",
            "dandelion", "poppy", "cornflower", "heather", "thrift", "lilac", "peony", "rose_bush",
            "sunflower", "tall_grass", "fern", "dune_grass", "shrub", "dead_bush",
            "sweet_berry_bush", "reeds", "cattail", "cactus", "melon", "hanging_roots",
            "glow_threads", "lumicap", "lumicap_cap", "lumicap_stem", "kelp", "seagrass",
            "sea_pickle", "brain_coral", "fire_coral", "horn_coral", "tube_coral"]),
        ("frames", "Frames", "frame_stairs", ["hammer"] + frames),
        ("functional", "Functional Blocks", "crafting_table", [
            "crafting_table", "furnace", "jukebox", "torch", "lantern", "tnt", "nuke"]),
        ("tools", "Tools", "iron_pickaxe",
         [f"{tier}_{kind}" for tier in ["wooden", "stone", "iron", "diamond"]
          for kind in ["shovel", "pickaxe", "axe"]] +
         ["flint_and_steel", "bucket", "water_bucket", "lava_bucket"] +
         sorted(name for name in items if name.startswith("music_disc_"))),
        ("combat", "Combat", "iron_sword",
         [f"{tier}_sword" for tier in ["wooden", "stone", "iron", "diamond"]] +
         ["glock_17", "dynamite", "sticky_dynamite", "pipe_bomb", "sticky_pipe_bomb"]),
        ("food", "Food and Drinks", "cooked_beef", [
            "apple", "melon_slice", "sweet_berries", "dried_kelp", "raw_beef", "cooked_beef",
            "raw_porkchop", "cooked_porkchop", "raw_mutton", "cooked_mutton", "raw_chicken",
            "cooked_chicken", "raw_rabbit", "cooked_rabbit", "raw_cod", "cooked_cod",
            "raw_salmon", "cooked_salmon"]),
        ("ingredients", "Ingredients", "iron_ingot", [
            "stick", "coal", "raw_iron", "iron_ingot", "iron_nugget", "raw_gold", "gold_ingot",
            "diamond", "sulfur", "gunpowder", "bone"]),
        ("spawn_eggs", "Spawn Eggs", "cow_spawn_egg",
         sorted(name for name in items if name.endswith("_spawn_egg"))),
    ]
    listed = [name for _, _, _, names in tabs for name in names]
    assert len(listed) == len(set(listed)), [n for n in listed if listed.count(n) > 1]
    everything = (set(blocks) | set(items)) - hidden
    assert set(listed) == everything, set(listed) ^ everything
    return {"tabs": [{"id": tab_id, "name": name, "icon": icon, "entries": names}
                     for tab_id, name, icon, names in tabs]}
