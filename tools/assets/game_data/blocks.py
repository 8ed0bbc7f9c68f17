"""The game's blocks: one definition per file of data/blocks/.

Each entry is the JSON object written to data/blocks/<name>.json, keys in the order they are
written. Keys left out take the registry's defaults (an opaque, solid block with stone sounds that
drops itself), so only what differs is spelled out. Sections: the names, helpers, stone and
ores, soils and snow, liquids and fire, wood, plants, water plants, colours, frames, the rest.
"""

# ---- Names ---------------------------------------------------------------------------------------

NAMES = """
acacia_leaves acacia_log acacia_planks air autumn_oak_leaves basalt bedrock birch_leaves birch_log
birch_planks black_concrete black_wool blue_concrete blue_wool brain_coral brain_coral_block bricks
brown_concrete brown_terracotta brown_wool cactus cattail cattail_top chalk chalk_slab
cherry_leaves cherry_log cherry_planks clay coal_ore coarse_dirt cobblestone cobblestone_slab
cornflower cracked_stone_bricks crafting_table crystal crystal_cluster cyan_concrete cyan_wool
dandelion dead_bush deeprock diamond_ore dirt dirt_slab dune_grass fern fire fire_coral
fire_coral_block flint_shingle flowstone frame frame_beam frame_beam_corner_cut frame_beam_joint
frame_board frame_box frame_corner frame_corner_ramp frame_edge_beam frame_half frame_half_side_cut
frame_half_slab frame_half_slab_side_cut frame_high_ramp frame_hip_ramp frame_inner_stairs
frame_inner_stairs_side_cut frame_layer frame_low_pyramid frame_low_ramp frame_low_siding
frame_low_wall frame_low_wall_corner_cut frame_low_wall_joint frame_outer_stairs
frame_outer_stairs_side_cut frame_panel frame_panel_corner_cut frame_panel_joint frame_pillar
frame_post frame_pyramid frame_quarter frame_ramp frame_ridge frame_siding frame_sixth frame_slab
frame_stairs frame_stairs_side_cut frame_steep_ramp frame_steep_ramp_top frame_thick_siding
frame_third frame_tip frame_tip_slab frame_trimmed frame_trimmed_slab frame_valley_ramp frame_wall
frame_wall_corner_cut frame_wall_joint furnace glacier_ice glass glow_threads glowstone gold_ore
golden_birch_leaves granite grass grass_slab gravel gray_concrete gray_terracotta gray_wool
green_concrete green_wool hanging_roots heather horn_coral horn_coral_block ice icicle iron_ore
jukebox jungle_leaves jungle_log jungle_planks kelp ladder lantern lava light_blue_concrete
light_blue_wool light_gray_concrete light_gray_wool lilac lime_concrete lime_wool limestone
lit_furnace lumicap lumicap_cap lumicap_stem magenta_concrete magenta_wool magma_rock maple_leaves
melon moss mossy_cobblestone mossy_cobblestone_slab mossy_stone mossy_stone_bricks mud mud_bricks
nuke oak_door oak_leaves oak_log oak_trapdoor obsidian orange_concrete orange_terracotta
orange_wool peony pink_concrete pink_wool plank_slab planks podzol polished_granite poppy
purple_concrete purple_wool red_concrete red_sand red_terracotta red_wool reeds rocks rose_bush
sand sandstone sandstone_bricks sandstone_slab scorched_earth scorched_earth_slab sea_pickle
seagrass shrub slate slate_tiles snow snow_layer snowy_grass sporesoil spruce_leaves spruce_log
spruce_planks stalactite stalagmite stone stone_brick_slab stone_bricks stone_slab sulfur_ore
sunflower sweet_berry_bush tall_grass terracotta thrift tnt torch tube_coral tube_coral_block
water white_concrete white_terracotta white_wool yellow_concrete yellow_terracotta yellow_wool
""".split()

# The sixteen colours of wool and concrete, and the six of the fired clay.
COLOURS = ["black", "blue", "brown", "cyan", "gray", "green", "light_blue", "light_gray", "lime",
           "magenta", "orange", "pink", "purple", "red", "white", "yellow"]
TERRACOTTA_COLOURS = ["brown", "gray", "orange", "red", "white", "yellow"]
WOODS = ["acacia", "birch", "cherry", "jungle", "oak", "spruce"]

# Ids of the first world format, kept so that old worlds can be read: one byte per block.
LEGACY_IDS = [
    "air", "dirt", "grass", "stone", "sand", "water", "lava", "oak_log", "oak_leaves", "planks",
    "cobblestone", "gravel", "bedrock", "coal_ore", "iron_ore", "gold_ore", "diamond_ore", "glass",
    "clay", "bricks", "snow", "snow_layer", "ice", "cactus", "reeds", "tall_grass", "dandelion",
    "poppy", "torch", "fire", "crafting_table", "furnace", "lit_furnace", "ladder", "oak_door",
    "tnt", "obsidian", "mossy_cobblestone", "white_wool", "glowstone", "jukebox", "melon",
    "sandstone", "stone_slab", "plank_slab", "birch_log", "birch_leaves", "spruce_log",
    "spruce_leaves", "stone_bricks", "granite", "fern", "dead_bush", "kelp", "seagrass", "frame",
]


def title(name):
    """Display name from a file name: "frame_beam_corner_cut" -> "Frame Beam Corner Cut"."""
    return " ".join(word.capitalize() for word in name.split("_"))


def tex(name):
    return "block/" + name


def faces(up, down, side, front=None):
    faces = {"up": tex(up), "down": tex(down), "side": tex(side)}
    if front:
        faces["front"] = tex(front)
    return faces


def define():
    """Returns {name: definition} for every block."""
    blocks = {}

    def add(name, **fields):
        assert name not in blocks, name
        entry = {"name": fields.pop("display", title(name))}
        if "render" in fields:
            entry["render"] = fields.pop("render")
        entry["textures"] = fields.pop("textures", tex(name))
        if entry["textures"] is None:
            del entry["textures"]
        entry.update(fields)
        blocks[name] = entry

    # ---- Stone, ores and worked stone (stone sounds, pickaxe by default) ----------------------
    add("stone", isotropic=True, drop="cobblestone", blast_resistance=6)
    add("cobblestone", blast_resistance=6)
    add("mossy_cobblestone", blast_resistance=6)
    add("mossy_stone", drop="mossy_cobblestone", blast_resistance=6)
    add("granite", isotropic=True, blast_resistance=6)
    add("polished_granite", blast_resistance=6)
    add("basalt", textures=faces("basalt_top", "basalt_top", "basalt_side"), hardness=1.25,
        blast_resistance=4.2)
    add("deeprock", isotropic=True, hardness=3, blast_resistance=6, aliases=["deep_rock"])
    add("limestone", hardness=1.2, blast_resistance=3)
    add("chalk", hardness=0.7, blast_resistance=1, requires_tool=False)
    add("slate", hardness=2, blast_resistance=5)
    add("slate_tiles", display="Slate Tiles", hardness=2.2, blast_resistance=5)
    add("flowstone", hardness=1.4, blast_resistance=4)
    add("sandstone", textures=faces("sandstone_top", "sandstone_bottom", "sandstone_side"),
        hardness=0.8, blast_resistance=0.8)
    add("sandstone_bricks", hardness=0.8, blast_resistance=0.8)
    add("bricks", hardness=2, blast_resistance=6)
    add("mud_bricks", sound="mud", hardness=1.5, tool="pickaxe", blast_resistance=3)
    add("stone_bricks", blast_resistance=6)
    add("mossy_stone_bricks", blast_resistance=6)
    add("cracked_stone_bricks", blast_resistance=6)
    add("flint_shingle", display="Flint Shingles", hardness=1.8, blast_resistance=5)
    add("bedrock", hardness=-1, blast_resistance=3600000)
    add("obsidian", hardness=40, blast_resistance=1000)
    add("magma_rock", light_emission=4, hardness=0.8, sparkle="#ff7a22", blast_resistance=0.5)
    add("terracotta", hardness=1.25, blast_resistance=4.2, tags=["terracotta"])
    add("coal_ore", hardness=3, drop="coal", blast_resistance=3)
    add("iron_ore", hardness=3, drop="raw_iron", blast_resistance=3)
    add("gold_ore", hardness=3, drop="raw_gold", blast_resistance=3)
    add("diamond_ore", hardness=3.5, drop="diamond", sparkle="#8ff5ec", blast_resistance=3)
    add("sulfur_ore", hardness=2.5, drop="sulfur", blast_resistance=3,
        loot=[{"item": "sulfur", "count": [1, 2], "chance": 0.5}])
    add("glowstone", light_emission=15, sound="glass", drop="air",
        loot=[{"item": "glowstone", "count": 1, "chance": 0.35}])
    add("crystal", render="cutout", light_emission=6, sound="crystal", sparkle="#bff3ff",
        hardness=1.5, blast_resistance=1.5)
    add("crystal_cluster", render="model", solid=False, light_emission=9, sound="crystal",
        sparkle="#d9f8ff", drop="air", hardness=1.5,
        loot=[{"item": "crystal", "count": [1, 3]}])
    add("stalactite", render="model", solid=False, hardness=1, tags=["hanging"])
    add("stalagmite", render="model", solid=False, hardness=1)
    add("rocks", render="rock", drop="cobblestone", tags=["replaceable"])
    for slab, full in [("stone_slab", "stone"), ("cobblestone_slab", "cobblestone"),
                       ("mossy_cobblestone_slab", "mossy_cobblestone"),
                       ("stone_brick_slab", "stone_bricks"), ("sandstone_slab", None),
                       ("chalk_slab", "chalk")]:
        textures = tex(full) if full else faces("sandstone_top", "sandstone_bottom",
                                                "sandstone_side")
        fields = {"blast_resistance": 6}
        if slab == "sandstone_slab":
            fields = {"hardness": 0.8, "blast_resistance": 0.8}
        if slab == "chalk_slab":
            fields = {"hardness": 0.7, "requires_tool": False}
        add(slab, render="slab", textures=textures, **fields)

    # ---- Soils, sand and snow --------------------------------------------------------------------
    add("dirt", isotropic=True, sound="gravel", tags=["dirt"])
    add("coarse_dirt", isotropic=True, sound="gravel", tags=["dirt"])
    add("grass", textures=faces("grass_top", "dirt", "grass_side"), tint="grass", sound="grass",
        drop="dirt", tags=["dirt"])
    add("snowy_grass", textures=faces("snow", "dirt", "snowy_grass_side"), sound="snow",
        drop="dirt", hardness=0.6, tags=["dirt"])
    add("podzol", textures=faces("podzol_top", "dirt", "podzol_side"), sound="gravel", drop="dirt",
        tags=["dirt"])
    add("mud", sound="mud", friction=0.8, tags=["dirt"])
    add("clay", sound="mud", hardness=0.6)
    add("moss", sound="moss", flammable={"ignite_odds": 10, "burn_odds": 40}, tags=["dirt"])
    add("sporesoil", display="Spore Soil", textures=faces("sporesoil_top", "dirt",
                                                        "sporesoil_side"),
        sound="moss", drop="dirt", tags=["dirt"], aliases=["spore_soil"])
    add("scorched_earth", sound="gravel", tags=["dirt"])
    add("dirt_slab", render="slab", textures=tex("dirt"), sound="gravel", tags=["dirt"])
    add("grass_slab", render="slab", textures=faces("grass_top", "dirt", "grass_slab_side"),
        tint="grass", sound="grass", drop="dirt_slab", tags=["dirt"])
    add("scorched_earth_slab", render="slab", textures=tex("scorched_earth"), sound="gravel",
        tags=["dirt"])
    add("sand", isotropic=True, sound="sand", tags=["sand", "falling"])
    add("red_sand", isotropic=True, sound="sand", tags=["sand", "falling"])
    add("gravel", isotropic=True, sound="gravel", hardness=0.6, tags=["falling"],
        loot=[{"item": "rocks", "count": 1, "chance": 0.08}])
    add("snow", sound="snow")
    add("snow_layer", render="slab", textures=tex("snow"), solid=False, sound="snow", height=0.125,
        tags=["replaceable"], aliases=["snow_cover"])
    add("ice", render="cutout", light_dampening=2, sound="glass", drop="air", friction=0.98)
    add("glacier_ice", sound="glass", hardness=2.5, tool="pickaxe", friction=0.99,
        requires_tool=False)
    add("icicle", render="model", solid=False, sound="glass", drop="air", hardness=0.3,
        tags=["hanging"])

    # ---- Liquids and fire ------------------------------------------------------------------------
    add("air", render="none", textures=None, drop="air", tags=["replaceable"])
    add("water", render="water", textures=faces("water_still", "water_still", "water_flow"),
        light_dampening=2, sound="water", drop="air", blast_resistance=100,
        tags=["replaceable"])
    add("lava", render="lava", textures=faces("lava_still", "lava_still", "lava_flow"),
        light_emission=15, sound="water", drop="air", blast_resistance=100, sparkle="#ffb347",
        tags=["replaceable"])
    add("fire", render="fire", light_emission=15, sound="grass", drop="air",
        tags=["fire", "replaceable"])

    # ---- Wood: logs, planks, leaves -------------------------------------------------------------
    leaf_tint = {"acacia": "foliage", "birch": "birch", "jungle": "foliage", "oak": "foliage",
                 "spruce": "spruce"}
    for wood in WOODS:
        add(f"{wood}_log", textures=faces(f"{wood}_log_top", f"{wood}_log_top", f"{wood}_log"),
            sound="wood", flammable={"ignite_odds": 5, "burn_odds": 5}, tags=["logs"])
        planks = "planks" if wood == "oak" else f"{wood}_planks"
        extra = {"aliases": ["oak_planks"]} if wood == "oak" else {}
        add(planks, display=f"{title(wood)} Planks", textures=tex(f"{wood}_planks"), sound="wood",
            flammable={"ignite_odds": 5, "burn_odds": 20}, tags=["planks"], **extra)
    leaves = {wood: wood for wood in WOODS}
    leaves.update({"autumn_oak": "oak", "golden_birch": "birch", "maple": None})
    for kind, wood in leaves.items():
        loot = [{"item": "stick", "count": [1, 2], "chance": 0.02}]
        if kind in ("oak", "autumn_oak"):
            loot.append({"item": "apple", "count": 1, "chance": 0.005})
        fields = {"tint": leaf_tint[kind]} if kind in leaf_tint else {}
        add(f"{kind}_leaves", render="cutout", light_dampening=1, sway=True, sound="grass",
            flammable={"ignite_odds": 30, "burn_odds": 60}, drop="air", loot=loot,
            tags=["leaves"], **fields)
    add("plank_slab", display="Oak Plank Slab", render="slab", textures=tex("oak_planks"),
        sound="wood", flammable={"ignite_odds": 5, "burn_odds": 20}, tags=["planks"], fuel=150,
        aliases=["oak_slab"])

    # ---- Plants on land ----------------------------------------------------------------------------
    flammable_plant = {"ignite_odds": 60, "burn_odds": 100}
    for flower in ["cornflower", "dandelion", "poppy", "heather", "thrift"]:
        add(flower, render="plant", sound="grass", flammable=flammable_plant)
    for tall in ["lilac", "peony", "rose_bush", "sunflower"]:
        add(tall, render="plant", sound="grass", flammable=flammable_plant,
            tags=["double_plants"])
    add("tall_grass", render="plant", tint="grass", sway=True, sound="grass", drop="air",
        flammable=flammable_plant, tags=["replaceable"])
    add("fern", render="plant", tint="grass", sway=True, sound="grass", drop="air",
        flammable=flammable_plant, tags=["replaceable"])
    add("dune_grass", render="plant", sway=True, sound="grass", drop="air",
        flammable=flammable_plant, tags=["replaceable"])
    add("shrub", render="plant", tint="foliage", sound="grass", drop="air",
        flammable=flammable_plant, loot=[{"item": "stick", "count": [1, 2], "chance": 0.3}],
        tags=["replaceable"])
    add("dead_bush", render="plant", sound="grass", drop="air", flammable=flammable_plant,
        loot=[{"item": "stick", "count": [1, 2]}], tags=["replaceable"])
    add("sweet_berry_bush", render="plant", sound="grass", drop="air",
        loot=[{"item": "sweet_berries", "count": [1, 3]}])
    add("reeds", render="plant", sway=True, sound="grass")
    add("cattail", render="plant", sway=True, waterlogged=True, sound="wet_grass",
        tags=["double_plants"])
    add("cattail_top", textures=tex("cattail_top"), render="plant", sway=True, sound="wet_grass",
        drop="cattail", tags=["double_plants"])
    add("cactus", render="model", sound="cloth", hardness=0.4)
    add("melon", textures=faces("melon_top", "melon_top", "melon_side"), sound="wood",
        hardness=1, drop="air", loot=[{"item": "melon_slice", "count": [3, 7]}])
    add("hanging_roots", render="plant", sway=True, sound="grass", drop="air", tags=["hanging"])
    add("glow_threads", render="plant", light_emission=8, sway=True, sound="grass", drop="air",
        tags=["hanging"])
    add("lumicap", render="plant", light_emission=10, sound="grass")
    add("lumicap_cap", light_emission=12, sound="wood", drop="air", hardness=0.2,
        loot=[{"item": "lumicap", "count": [1, 2], "chance": 0.3}])
    add("lumicap_stem", textures=faces("lumicap_stem_top", "lumicap_stem_top", "lumicap_stem"),
        sound="wood", drop="air", hardness=0.2)

    # ---- Water plants and coral ---------------------------------------------------------------
    add("kelp", render="plant", sway=True, waterlogged=True, sound="wet_grass")
    add("seagrass", render="plant", sway=True, waterlogged=True, sound="wet_grass", drop="air",
        tags=["replaceable"])
    add("sea_pickle", render="model", solid=False, light_emission=6, waterlogged=True,
        sound="coral", hardness=0)
    for coral in ["brain", "fire", "horn", "tube"]:
        add(f"{coral}_coral", render="plant", waterlogged=True, sound="coral")
        add(f"{coral}_coral_block", sound="coral", tags=["coral_blocks"])

    # ---- Colours: wool, concrete, terracotta ----------------------------------------------------
    for colour in COLOURS:
        add(f"{colour}_wool", sound="cloth", flammable={"ignite_odds": 30, "burn_odds": 60})
        add(f"{colour}_concrete", hardness=1.8, blast_resistance=1.8)
    for colour in TERRACOTTA_COLOURS:
        add(f"{colour}_terracotta", hardness=1.25, blast_resistance=4.2, tags=["terracotta"])

    # ---- Frames: the hammer-shaped building pieces -----------------------------------------------
    for name in NAMES:
        if name == "frame" or name.startswith("frame_"):
            fields = {}
            if "slab" in name:
                fields["height"] = 0.5
            elif name == "frame_layer":
                fields["height"] = 0.125
            add(name, render="frame", textures=tex("frame"), sound="wood",
                flammable={"ignite_odds": 5, "burn_odds": 20}, **fields)

    # ---- Things people make ------------------------------------------------------------------------
    add("crafting_table", textures=faces("crafting_table_top", "oak_planks",
                                         "crafting_table_side", "crafting_table_front"),
        sound="wood", hardness=2.5, flammable={"ignite_odds": 5, "burn_odds": 20}, fuel=300)
    add("furnace", textures=faces("furnace_top", "furnace_top", "furnace_side", "furnace_front"),
        hardness=3.5, blast_resistance=3.5)
    add("lit_furnace", textures=faces("furnace_top", "furnace_top", "furnace_side",
                                      "furnace_front_lit"),
        light_emission=13, drop="furnace", hardness=3.5, blast_resistance=3.5)
    add("jukebox", textures=faces("jukebox_top", "jukebox_side", "jukebox_side"), sound="wood",
        hardness=2, flammable={"ignite_odds": 5, "burn_odds": 20}, fuel=300)
    add("ladder", render="plate", solid=False, sound="ladder", height=0.125)
    add("oak_door", render="model", textures=faces("oak_door_top", "oak_door_bottom",
                                                   "oak_door_bottom"),
        sound="wood", hardness=3, model="block/door/oak")
    add("oak_trapdoor", render="model", sound="wood", hardness=3, height=0.1875,
        model="block/door/oak_trapdoor")
    add("torch", render="torch", light_emission=14, sound="wood")
    add("lantern", render="model", light_emission=15, sound="lantern", tags=["hanging"])
    add("glass", render="cutout", sound="glass", drop="air", isotropic=True)
    add("tnt", display="TNT", textures=faces("tnt_top", "tnt_bottom", "tnt_side"), sound="grass",
        hardness=0, flammable={"ignite_odds": 15, "burn_odds": 100})
    add("nuke", textures=faces("nuke_top", "nuke_bottom", "nuke_side"), sound="grass", hardness=0,
        flammable={"ignite_odds": 15, "burn_odds": 100})

    for index, name in enumerate(LEGACY_IDS):
        blocks[name] = {"legacy_id": index, **blocks[name]}
    assert sorted(blocks) == sorted(NAMES), set(blocks) ^ set(NAMES)
    return blocks
