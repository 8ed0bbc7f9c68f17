"""The game's items: one definition per file of data/items/.

Each entry is the JSON object written to data/items/<name>.json. Sections: the names, materials,
food, tools and weapons, the gun, explosives, buckets, spawn eggs, music discs.
"""

# ---- Names ---------------------------------------------------------------------------------------

NAMES = """
apple bone bucket chicken_spawn_egg coal cooked_beef cooked_chicken cooked_cod cooked_mutton
cooked_porkchop cooked_rabbit cooked_salmon cow_spawn_egg diamond diamond_axe diamond_pickaxe
diamond_shovel diamond_sword dog_spawn_egg dolphin_spawn_egg dried_kelp dynamite fish_spawn_egg
flint_and_steel fox_spawn_egg frog_spawn_egg glock_17 goat_spawn_egg gold_ingot gunpowder hammer
horse_spawn_egg iron_axe iron_ingot iron_nugget iron_pickaxe iron_shovel iron_sword lava_bucket
melon_slice music_disc_cartridge music_disc_cradle music_disc_dandelion music_disc_kindling
music_disc_lichen music_disc_lodestar music_disc_meadowlight music_disc_nightcap
music_disc_paper_boats music_disc_seventh_side music_disc_sherbet music_disc_six_pines
music_disc_tessellate music_disc_tidepool music_disc_wax pig_spawn_egg pipe_bomb
pufferfish_spawn_egg rabbit_spawn_egg raw_beef raw_chicken raw_cod raw_gold raw_iron raw_mutton
raw_porkchop raw_rabbit raw_salmon salmon_spawn_egg sheep_spawn_egg squid_spawn_egg stick
sticky_dynamite sticky_pipe_bomb stone_axe stone_pickaxe stone_shovel stone_sword sulfur
sweet_berries tropical_fish_spawn_egg turtle_spawn_egg water_bucket whale_spawn_egg wooden_axe
wooden_pickaxe wooden_shovel wooden_sword
""".split()

CREATURES = ["chicken", "cow", "dog", "dolphin", "fish", "fox", "frog", "goat", "horse", "pig",
             "pufferfish", "rabbit", "salmon", "sheep", "squid", "tropical_fish", "turtle",
             "whale"]

# The songs of the soundtrack on disc, in the order they were recorded: song 1 first.
SONGS = ["meadowlight", "paper_boats", "six_pines", "dandelion", "tidepool", "kindling", "lichen",
         "nightcap", "lodestar", "cradle", "sherbet", "tessellate", "wax", "cartridge",
         "seventh_side"]

# Item ids of the first world format; they follow the block ids in the same byte.
LEGACY_IDS = {
    "stick": 160, "coal": 161, "iron_ingot": 162, "gold_ingot": 163, "diamond": 164,
    "apple": 165, "bucket": 166, "water_bucket": 167, "lava_bucket": 168, "flint_and_steel": 169,
    "wooden_pickaxe": 170, "wooden_shovel": 171, "wooden_axe": 172, "wooden_sword": 173,
    "stone_pickaxe": 174, "stone_shovel": 175, "stone_axe": 176, "stone_sword": 177,
    "iron_pickaxe": 178, "iron_shovel": 179, "iron_axe": 180, "iron_sword": 181,
    "diamond_pickaxe": 182, "diamond_shovel": 183, "diamond_axe": 184, "diamond_sword": 185,
    "raw_porkchop": 186, "cooked_porkchop": 187, "bone": 188, "gunpowder": 189,
    "music_disc_meadowlight": 190, "music_disc_paper_boats": 191,
}

# Tool tiers: dig speed and the damage of each kind of tool. A sword digs nothing faster.
TIERS = {
    "wooden": {"speed": 1.8, "pickaxe": 2, "shovel": 1.5, "axe": 4, "sword": 3.5},
    "stone": {"speed": 3.2, "pickaxe": 2.5, "shovel": 2, "axe": 5, "sword": 4.5},
    "iron": {"speed": 5.0, "pickaxe": 3, "shovel": 2.5, "axe": 6, "sword": 5.5},
    "diamond": {"speed": 7.2, "pickaxe": 4, "shovel": 3, "axe": 7, "sword": 6.5},
}

# Food: nutrition (half drumsticks), saturation and, when not the usual 1.6 s, eating time.
FOOD = {
    "apple": (4, 2.2), "melon_slice": (2, 1.1), "sweet_berries": (2, 0.5, 1.2),
    "dried_kelp": (1, 0.5, 0.8),
    "raw_beef": (3, 1.5), "cooked_beef": (8, 12.5), "raw_porkchop": (3, 1.5),
    "cooked_porkchop": (8, 12), "raw_mutton": (2, 1), "cooked_mutton": (6, 9.5),
    "raw_chicken": (2, 1), "cooked_chicken": (6, 7), "raw_rabbit": (3, 1.5),
    "cooked_rabbit": (5, 6.5), "raw_cod": (2, 0.5), "cooked_cod": (5, 6),
    "raw_salmon": (2, 0.5), "cooked_salmon": (6, 9),
}


def title(name):
    return " ".join(word.capitalize() for word in name.split("_"))


def define():
    """Returns {name: definition} for every item."""
    items = {}

    def add(name, **fields):
        assert name not in items, name
        entry = {"name": fields.pop("display", title(name)),
                 "texture": fields.pop("texture", "item/" + name)}
        entry.update(fields)
        items[name] = entry

    # ---- Materials -----------------------------------------------------------------------------
    add("stick", fuel=100)
    add("coal", fuel=1500)
    for name in ["bone", "diamond", "gold_ingot", "iron_ingot", "iron_nugget", "raw_gold",
                 "raw_iron", "sulfur", "gunpowder"]:
        add(name)

    # ---- Food ------------------------------------------------------------------------------------
    for name, values in FOOD.items():
        food = {"nutrition": values[0], "saturation": values[1]}
        if len(values) > 2:
            food["seconds"] = values[2]
        fields = {"places": "sweet_berry_bush"} if name == "sweet_berries" else {}
        add(name, food=food, **fields)

    # ---- Tools and weapons ---------------------------------------------------------------------
    for tier, stats in TIERS.items():
        for kind in ["pickaxe", "shovel", "axe"]:
            fields = {"fuel": 200} if tier == "wooden" else {}
            add(f"{tier}_{kind}", tool={"type": kind, "speed": stats["speed"]},
                attack_damage=stats[kind], **fields)
        fields = {"fuel": 200} if tier == "wooden" else {}
        add(f"{tier}_sword", attack_damage=stats["sword"], **fields)
    add("hammer", tool={"type": "hammer", "speed": 4}, attack_damage=3,
        model_textures=["item/model/hammer_head", "item/model/hammer_handle"])
    add("flint_and_steel", display="Flint and Steel", max_stack=1, places="fire")

    # ---- The gun -----------------------------------------------------------------------------------
    add("glock_17", display="Glock 17", max_stack=1, attack_damage=2,
        gun={
            "fire_modes": ["semi"], "rpm": 900, "magazine": 17, "bolt": "closed", "damage": 5.5,
            "range": 96, "knockback": 0.3, "draw": 0.5, "aim_time": 0.18,
            "reload": {"tactical": {"feed": 0.9, "time": 1.6},
                       "empty": {"feed": 0.9, "time": 2.1}},
            "inspect": {"loaded": 2.8, "empty": 2.4},
            "spread": {"hip": 2.5, "aim": 0.25, "moving": 1.8, "sneaking": 0.8, "airborne": 6},
            "recoil": {"pitch": [1.2, 2.1], "yaw": [-0.6, 0.6]},
        },
        model="item/gun/glock_17",
        model_textures=["item/model/glock_17_slide", "item/model/glock_17_frame",
                        "item/model/glock_17_magazine"],
        aliases=["pistol"])

    # ---- Explosives ----------------------------------------------------------------------------
    add("dynamite", max_stack=16, throwable={"fuse": 80, "power": 3, "bounce": 0.2, "roll": 0.1})
    add("sticky_dynamite", max_stack=16, throwable={"fuse": 80, "power": 3, "sticky": True})
    add("pipe_bomb", max_stack=16,
        throwable={"fuse": 60, "power": 4.5, "bounce": 0.4, "roll": 0.35})
    add("sticky_pipe_bomb", max_stack=16, throwable={"fuse": 60, "power": 4.5, "sticky": True})

    # ---- Buckets -----------------------------------------------------------------------------------
    add("bucket", max_stack=16)
    add("water_bucket", max_stack=1, places="water", remainder="bucket")
    add("lava_bucket", max_stack=1, places="lava", remainder="bucket", fuel=16000)

    # ---- Spawn eggs ----------------------------------------------------------------------------
    for creature in CREATURES:
        add(f"{creature}_spawn_egg", texture="item/spawn_egg/" + creature, spawn_egg=creature)

    # ---- Music discs -----------------------------------------------------------------------------
    for song, tune in enumerate(SONGS, start=1):
        add(f"music_disc_{tune}", display="Music Disc: " + title(tune), max_stack=1,
            music_disc=song)

    for name, legacy in LEGACY_IDS.items():
        items[name] = {"legacy_id": legacy, **items[name]}
    assert sorted(items) == sorted(NAMES), set(items) ^ set(NAMES)
    return items
