// The registry of the shipped data: it loads, its ids and side tables hold together, and the
// defaults of each kind of block and item are what a file without those keys gets.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "assets/asset_tables.h"
#include "assets/assets.h"
#include "data/block_ids.h"
#include "data/registry.h"
#include "data_copy.h"

namespace launcher {
namespace {

using testing::DataCopy;

// Loads the shipped data on the first call and gives every later caller the same registry, so
// tests must treat it as read-only, and they may run in any order. If the load fails, the failure
// counts against whichever test called first, and later tests get the same incomplete registry
// without a new message about the load.
const Registry& shipped() {
    // The static is a pointer to an object that isn't deleted, so no destructor runs for the
    // registry at exit and references to it stay good until the process ends. The language
    // guarantees that the initialiser runs once.
    static const Registry* const loaded = [] {
        auto* registry = new Registry;
        std::string problem;
        // EXPECT is required here: ASSERT leaves with a plain return, which doesn't compile in a
        // lambda that returns a pointer. The streamed text is the loader's message, which the call
        // fills in through its last argument.
        EXPECT_TRUE(loadRegistry(dataFileTable(), compiledBlockIdNames(), *registry, problem))
            << problem;
        return registry;
    }();
    return *loaded;
}

// The shipped copy with one file replaced, loaded; the record of that file.
struct Changed {
    // Kept beside the record because the record lives in it. A test that takes a reference to the
    // record has to keep this whole object alive for as long as it uses the reference.
    Registry registry;
    // Empty when the load succeeded, otherwise the loader's message.
    std::string problem;
    // Points into the registry above, and stays nullptr if the load failed. Check that problem is
    // empty before following it.
    const BlockInfo* record = nullptr;
};
// Replaces the file completely, so the result shows what the loader fills in for absent keys and
// nothing of the shipped text remains. The file name needs its folder and its ".json" ending,
// since the id is cut out of it.
Changed loadWith(const std::string& file, const std::string& text) {
    Changed changed;
    // The copy is a temporary that is gone after this statement, so each call starts again from
    // the shipped data and no change carries over to the next.
    changed.problem = DataCopy().set(file, text).load(changed.registry);
    // The id lies between the slash and the ending. For "blocks/limestone.json" the slash is at 6
    // and the size is 21, so this takes 21 - 6 - 6 = 9 characters from position 7: "limestone".
    // The last 6 stands for the slash and the five characters of ".json".
    const std::string id = file.substr(file.find('/') + 1, file.size() - file.find('/') - 6);
    // The lookup waits for a good load, because idOf gives an empty optional for an id the
    // registry doesn't know, and that must not be dereferenced.
    if (changed.problem.empty()) changed.record = &changed.registry[*changed.registry.idOf(id)];
    return changed;
}

// The table holds the bytes of the files as they were built in, so this catches a checkout or an
// editor that changed the line ends, as well as a file that was added or lost.
TEST(DataFiles, ShippedFoldersHoldTheirFilesWithCrLfLineEnds) {
    std::map<std::string, int> perFolder;
    for (const DataFileEntry& entry : dataFileTable()) {
        const std::size_t slash = entry.name.find('/');
        // Files are counted under their folder with its slash, so "blocks/stone.json" counts for
        // "blocks/". A file outside any folder counts under its full name, as "creative_tabs.json"
        // does. A new key starts at 0.
        ++perFolder[std::string(slash == std::string_view::npos ? entry.name
                                                                : entry.name.substr(0, slash + 1))];
        // Goes from one line feed to the next and looks at the byte before each. A carriage return
        // on its own isn't noticed.
        for (std::size_t at = entry.text.find('\n'); at != std::string_view::npos;
             at = entry.text.find('\n', at + 1)) {
            // The test for at > 0 comes first so that a file starting with a line feed doesn't
            // read before its text. ASSERT ends the test at the first bad line, where EXPECT would
            // report each line of a file with plain line feeds.
            ASSERT_TRUE(at > 0 && entry.text[at - 1] == '\r') << entry.name << " byte " << at;
        }
        // Asks for a line end after the last line. It also fails for an empty file, which the loop
        // above passes because it finds no line feed there.
        EXPECT_TRUE(entry.text.ends_with("\r\n")) << entry.name;
    }
    // The maps are compared whole, so a folder that isn't listed fails too. Blocks and items
    // together make 315, the number of names in the id list; adding a file changes its folder's
    // count here and, for blocks and items, the counts further down.
    const std::map<std::string, int> want = {{"biomes/", 25},
                                             {"blocks/", 227},
                                             {"creative_tabs.json", 1},
                                             {"items/", 88},
                                             {"recipes/", 168}};
    EXPECT_EQ(perFolder, want);

    // forEachDataFile visits a folder in name order.
    for (auto [prefix, count, first] : {std::tuple<std::string_view, std::size_t, std::string_view>{
                                            "blocks/", 227, "blocks/acacia_leaves.json"},
                                        {"items/", 88, "items/apple.json"}}) {
        std::vector<std::string> seen;
        // The callback copies each name into a string, so the list doesn't depend on how long the
        // views last. The text of the file is ignored.
        forEachDataFile(prefix,
                        [&](std::string_view name, std::string_view) { seen.emplace_back(name); });
        // ASSERT because front() on an empty list is undefined.
        ASSERT_EQ(seen.size(), count);
        EXPECT_EQ(seen.front(), first);
    }
}

TEST(Registry, ShippedDataLoadsWithItsIdsAndSideTables) {
    const Registry& registry = shipped();
    // The later numbers follow from this one: air is 0, ids 1 to 255 are empty, and the other 314
    // names take 256 to 569, so 1 + 255 + 314 = 570.
    ASSERT_EQ(registry.blocks.size(), 570u);
    EXPECT_EQ(block_ids::kNames.size(), 315u);
    EXPECT_EQ(block_ids::air, 0);
    EXPECT_EQ(block_ids::acacia_leaves, 256);
    EXPECT_EQ(block_ids::apple, 259);  // blocks and items share one order
    EXPECT_EQ(block_ids::yellow_wool, 569);

    int blocks = 0, items = 0;
    for (std::size_t id = 0; id < registry.blocks.size(); ++id) {
        const BlockInfo& record = registry.blocks[id];
        // No file has an id in this range, so these records must be blank, and they are left out
        // of the counts and the round trips below.
        if (id >= 1 && id < 256) {
            EXPECT_TRUE(record.id.empty()) << id;
            continue;
        }
        ASSERT_FALSE(record.id.empty()) << id;
        EXPECT_EQ(registry.idOf(record.id), id);
        // The choice yields the counter itself, which is then incremented. Air isn't an item and
        // so counts as a block.
        ++(record.render == RenderKind::item ? items : blocks);
        // An old id must lead back to the record it came from, as 3 does for stone; two records
        // with the same old id would fail here. A record without one has 0, and 0 leads to air, so
        // 0 is expected for it.
        EXPECT_EQ(registry.legacyToId[registry.idToLegacy[id]],
                  registry.idToLegacy[id] == 0 ? 0 : id)
            << record.id;
    }
    EXPECT_EQ(blocks, 227);
    EXPECT_EQ(items, 88);
    EXPECT_EQ(registry[block_ids::oak_leaves].name, "Oak Leaves");
    EXPECT_EQ(registry.legacyToId[0], block_ids::air);
    EXPECT_EQ(registry.legacyToId[3], block_ids::stone);
    EXPECT_EQ(registry.idToLegacy[block_ids::stick], 160);

    // Frames take their indexes in id order.
    EXPECT_EQ(registry.frameBlocks.front(), block_ids::frame);
    EXPECT_EQ(registry.frameBlocks.back(), block_ids::frame_wall_joint);
    // The list and the records refer to each other, and this checks that both directions agree for
    // each frame.
    for (std::size_t index = 0; index < kFrameBlockCount; ++index)
        EXPECT_EQ(registry[registry.frameBlocks[index]].frameIndex, index);
    EXPECT_EQ(registry[block_ids::stone].frameIndex, kNotFrame);

    for (std::uint16_t song = 1; song <= kSongCount; ++song)
        EXPECT_EQ(registry[registry.discForSong(song)].musicDisc, song);
    // Songs start at 1, and a number outside the range gives 0 instead of an error. As 0 is air's
    // id, it can't be taken for a disc.
    EXPECT_EQ(registry.discForSong(0), 0);
    EXPECT_EQ(registry.discForSong(16), 0);

    // The key is the block that gets picked up and the value is the item it turns into. Comparing
    // the whole table means that an unexpected third bucket fails as well.
    const std::unordered_map<std::uint16_t, std::uint16_t> buckets = {
        {block_ids::water, block_ids::water_bucket}, {block_ids::lava, block_ids::lava_bucket}};
    EXPECT_EQ(registry.bucketForBlock, buckets);

    EXPECT_EQ(registry.idOf("oak_planks"), block_ids::planks);  // an alias
    EXPECT_EQ(registry.idOf("pistol"), block_ids::glock_17);
    // Ids are case-sensitive, and an unknown one gives an empty optional, not air.
    EXPECT_EQ(registry.idOf("Stone"), std::nullopt);
}

// Reads values that shipped files give explicitly, picking records so that the different groups of
// keys are each covered. A change to the balance of the shipped data can therefore fail here while
// the loader is fine.
TEST(Registry, ShippedRecordsReadEveryKindOfField) {
    const Registry& registry = shipped();
    const BlockInfo& grass = registry[block_ids::grass];
    EXPECT_EQ(grass.textures[faceUp], "block/grass_top");
    EXPECT_EQ(grass.textures[faceDown], "block/dirt");
    EXPECT_EQ(grass.textures[faceSide], "block/grass_side");
    // Grass gives no front texture, and the loader leaves that face empty without copying the
    // side; the furnace below has one.
    EXPECT_EQ(grass.textures[faceFront], "");
    EXPECT_EQ(grass.tint, TintKind::grass);
    EXPECT_EQ(grass.drop, block_ids::dirt);
    EXPECT_EQ(registry[block_ids::furnace].textures[faceFront], "block/furnace_front");

    const BlockInfo& leaves = registry[block_ids::oak_leaves];
    EXPECT_EQ(leaves.render, RenderKind::cutout);
    EXPECT_TRUE(leaves.solid);
    // Solid and opaque are separate: leaves can't be walked through and yet don't hide what is
    // behind them.
    EXPECT_FALSE(leaves.opaque);
    EXPECT_TRUE(leaves.sway);
    EXPECT_EQ(leaves.igniteOdds, 30);
    EXPECT_EQ(leaves.burnOdds, 60);
    // Equality and not a bit test, so leaves must have this tag and no other.
    EXPECT_EQ(leaves.tags, tagBit(TagKind::leaves));
    EXPECT_FLOAT_EQ(leaves.hardness, 0.2f);
    EXPECT_EQ(leaves.tool, ToolKind::none);
    // ASSERT, because the entries read below only mean something if both were filled in.
    ASSERT_EQ(leaves.lootCount, 2);
    EXPECT_EQ(leaves.loot[0].item, block_ids::stick);
    EXPECT_EQ(leaves.loot[0].countMin, 1);
    EXPECT_EQ(leaves.loot[0].countMax, 2);
    EXPECT_FLOAT_EQ(leaves.loot[0].chance, 0.02f);
    EXPECT_EQ(leaves.loot[1].item, block_ids::apple);
    EXPECT_EQ(leaves.loot[1].countMin, 1);
    EXPECT_EQ(leaves.loot[1].countMax, 1);

    // The file gives three colour bytes, and the stored value has FF above them. Stone's value is
    // plain 0.
    EXPECT_EQ(registry[block_ids::magma_rock].sparkle, 0xFFFF7A22u);
    EXPECT_EQ(registry[block_ids::stone].sparkle, 0u);
    EXPECT_FLOAT_EQ(registry[block_ids::ice].friction, 0.98f);
    EXPECT_FLOAT_EQ(registry[block_ids::stone_slab].height, 0.5f);
    EXPECT_FLOAT_EQ(registry[block_ids::snow_layer].height, 0.125f);
    EXPECT_EQ(registry[block_ids::lantern].model, "block/lantern");
    EXPECT_EQ(registry[block_ids::oak_door].model, "block/door/oak");
    EXPECT_FLOAT_EQ(registry[block_ids::bedrock].hardness, -1.0f);

    const BlockInfo& gun = registry[block_ids::glock_17];
    // The gun's values sit behind a pointer, so it is checked before the lines below follow it.
    ASSERT_NE(gun.gun, nullptr);
    EXPECT_EQ(gun.gun->magazine, 17);
    EXPECT_FLOAT_EQ(gun.gun->rpm, 900.0f);
    EXPECT_FLOAT_EQ(gun.gun->recoilYaw.least, -0.6f);
    EXPECT_FLOAT_EQ(gun.gun->reloadEmpty.time, 2.1f);
    EXPECT_EQ(gun.modelTextureCount, 3);
    EXPECT_EQ(gun.modelTextures[2], "item/model/glock_17_magazine");
    EXPECT_EQ(gun.maxStack, 1);

    const BlockInfo& pickaxe = registry[block_ids::iron_pickaxe];
    EXPECT_EQ(pickaxe.toolType, ToolKind::pickaxe);
    EXPECT_FLOAT_EQ(pickaxe.toolSpeed, 5.0f);
    EXPECT_EQ(pickaxe.maxStack, 1);
    const BlockInfo& beef = registry[block_ids::cooked_beef];
    EXPECT_EQ(beef.nutrition, 8);
    EXPECT_FLOAT_EQ(beef.eatSeconds, 1.6f);
    EXPECT_FLOAT_EQ(registry[block_ids::dried_kelp].eatSeconds, 0.8f);
    const BlockInfo& pipeBomb = registry[block_ids::sticky_pipe_bomb];
    EXPECT_EQ(pipeBomb.fuse, 60u);
    EXPECT_TRUE(pipeBomb.sticky);
    EXPECT_EQ(pipeBomb.maxStack, 16);
    EXPECT_EQ(registry[block_ids::fox_spawn_egg].spawnEgg, "fox");
    // The file names another block, and the record holds that block's id, so the loader has
    // resolved it by the time the registry is ready.
    EXPECT_EQ(registry[block_ids::sweet_berries].places, block_ids::sweet_berry_bush);
    EXPECT_EQ(registry[block_ids::water_bucket].remainder, block_ids::bucket);
    EXPECT_EQ(registry[block_ids::diamond].textures[faceSide], "item/diamond");
}

// An object without keys is the smallest file the loader accepts, so what is seen here comes from
// defaults alone. The name falls back to the id as written, in lower case, and the missing
// textures stay empty without an error.
TEST(RegistryDefaults, ABlockWithoutRenderIsAnOpaqueSolidStoneThatDropsItself) {
    Changed plain = loadWith("blocks/limestone.json", "{}");
    ASSERT_EQ(plain.problem, "");
    const BlockInfo& block = *plain.record;
    EXPECT_EQ(block.name, "limestone");
    EXPECT_EQ(block.render, RenderKind::opaque);
    EXPECT_TRUE(block.solid);
    EXPECT_TRUE(block.opaque);
    EXPECT_EQ(block.drop, block_ids::limestone);
    EXPECT_EQ(block.sound, SoundKind::stone);
    EXPECT_FLOAT_EQ(block.hardness, 1.5f);
    EXPECT_EQ(block.tool, ToolKind::pickaxe);
    EXPECT_TRUE(block.requiresTool);
    EXPECT_FLOAT_EQ(block.friction, 0.6f);
    EXPECT_FLOAT_EQ(block.height, 1.0f);
    EXPECT_EQ(block.textures[faceUp], "");
    EXPECT_EQ(block.fuel, 0);
    EXPECT_EQ(block.lootCount, 0);
    EXPECT_EQ(block.model, "");
}

// The cases show which hint wins. The render kind comes first: a plant has hardness 0 although its
// sound is left at the default. Next comes the leaves tag, and then the sound, so slab with
// "coral" gets 1.5 and a pickaxe. When nothing is said about it, a tool is required where the
// default tool is a pickaxe, and not when an axe is given.
TEST(RegistryDefaults, HardnessAndToolFollowTheKindWhenAbsent) {
    struct Case {
        const char* json;
        RenderKind render;
        bool solid;
        float hardness;
        ToolKind tool;
        bool requiresTool;
    };
    const Case cases[] = {
        {R"({"render": "none"})", RenderKind::none, false, -1.0f, ToolKind::none, false},
        {R"({"render": "water"})", RenderKind::water, false, -1.0f, ToolKind::none, false},
        {R"({"render": "lava"})", RenderKind::lava, false, -1.0f, ToolKind::none, false},
        {R"({"render": "plant"})", RenderKind::plant, false, 0.0f, ToolKind::none, false},
        {R"({"render": "rock"})", RenderKind::rock, false, 0.0f, ToolKind::none, false},
        {R"({"render": "torch"})", RenderKind::torch, false, 0.0f, ToolKind::none, false},
        {R"({"render": "fire"})", RenderKind::fire, false, 0.0f, ToolKind::none, false},
        {R"({"render": "cutout", "tags": ["leaves"]})", RenderKind::cutout, true, 0.2f,
         ToolKind::none, false},
        {R"({"render": "slab", "sound": "coral"})", RenderKind::slab, true, 1.5f, ToolKind::pickaxe,
         true},
        {R"({"render": "plate", "sound": "crystal"})", RenderKind::plate, true, 1.5f,
         ToolKind::pickaxe, true},
        {R"({"render": "model", "sound": "wood"})", RenderKind::model, true, 2.0f, ToolKind::axe,
         false},
        {R"({"sound": "grass"})", RenderKind::opaque, true, 0.6f, ToolKind::shovel, false},
        {R"({"sound": "snow"})", RenderKind::opaque, true, 0.2f, ToolKind::shovel, false},
        {R"({"sound": "cloth"})", RenderKind::opaque, true, 0.8f, ToolKind::none, false},
        {R"({"sound": "glass"})", RenderKind::opaque, true, 0.3f, ToolKind::none, false},
        {R"({"sound": "wet_grass"})", RenderKind::opaque, true, 0.5f, ToolKind::none, false},
        {R"({"sound": "moss"})", RenderKind::opaque, true, 0.1f, ToolKind::none, false},
        {R"({"sound": "lantern"})", RenderKind::opaque, true, 3.5f, ToolKind::pickaxe, true},
        {R"({"sound": "ladder"})", RenderKind::opaque, true, 0.4f, ToolKind::axe, false},
        {R"({"sound": "water"})", RenderKind::opaque, true, 0.5f, ToolKind::none, false},
        {R"({"sound": "gravel"})", RenderKind::opaque, true, 0.5f, ToolKind::shovel, false},
        {R"({"sound": "sand"})", RenderKind::opaque, true, 0.5f, ToolKind::shovel, false},
        {R"({"sound": "mud"})", RenderKind::opaque, true, 0.5f, ToolKind::shovel, false},
        // A given value wins; any negative hardness is unbreakable.
        {R"({"hardness": -7, "tool": "axe"})", RenderKind::opaque, true, -1.0f, ToolKind::axe,
         false},
        {R"({"hardness": 4, "requires_tool": false})", RenderKind::opaque, true, 4.0f,
         ToolKind::pickaxe, false},
        {R"({"sound": "cloth", "tool": "shovel", "requires_tool": true, "solid": false})",
         RenderKind::opaque, false, 0.8f, ToolKind::shovel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Changed changed = loadWith("blocks/limestone.json", c.json);
        // A failed load leaves no record to read, so this ends the test, and with it the cases
        // that follow.
        ASSERT_EQ(changed.problem, "");
        EXPECT_EQ(changed.record->render, c.render);
        EXPECT_EQ(changed.record->solid, c.solid);
        EXPECT_FLOAT_EQ(changed.record->hardness, c.hardness);
        EXPECT_EQ(changed.record->tool, c.tool);
        EXPECT_EQ(changed.record->requiresTool, c.requiresTool);
    }
    // A model block without a "model" key gets one made from its id, whereas the plain block above
    // keeps an empty one.
    Changed model = loadWith("blocks/limestone.json", R"({"render": "model"})");
    EXPECT_EQ(model.record->model, "block/limestone");
    Changed slab = loadWith("blocks/limestone.json", R"({"render": "slab"})");
    EXPECT_FLOAT_EQ(slab.record->height, 0.5f);
    EXPECT_FALSE(slab.record->opaque);
}

TEST(RegistryDefaults, PlanksAndLogsBurnItemsDoNotUnlessTheySay) {
    const Registry& registry = shipped();
    EXPECT_EQ(registry[block_ids::planks].fuel, 300);
    EXPECT_EQ(registry[block_ids::birch_log].fuel, 300);
    EXPECT_EQ(registry[block_ids::plank_slab].fuel, 150);  // given
    EXPECT_EQ(registry[block_ids::stone].fuel, 0);
    EXPECT_EQ(registry[block_ids::diamond].fuel, 0);
    EXPECT_EQ(registry[block_ids::coal].fuel, 1500);

    // Limestone has nothing to do with wood, so the 300 can come from nothing but the tag.
    Changed planks = loadWith("blocks/limestone.json", R"({"tags": ["planks"]})");
    EXPECT_EQ(planks.record->fuel, 300);
    Changed item = loadWith("items/diamond.json", R"({"texture": "item/diamond"})");
    EXPECT_EQ(item.record->fuel, 0);
}

// It is the presence of the key that counts, not its value: "attack_damage" 0 still makes a weapon
// that stacks to 1. A given "max_stack" wins over the kind, as with the gun that stacks to 16.
TEST(RegistryDefaults, ItemsStackTo64ButGunsToolsAndWeaponsTo1) {
    struct Case {
        const char* json;
        int maxStack;
    };
    const Case cases[] = {
        {R"({"texture": "t"})", 64},
        {R"({"texture": "t", "gun": {}})", 1},
        {R"({"texture": "t", "gun": {}, "max_stack": 16})", 16},
        {R"({"texture": "t", "tool": {"type": "axe"}})", 1},
        {R"({"texture": "t", "attack_damage": 0})", 1},
        {R"({"texture": "t", "attack_damage": 5, "max_stack": 64})", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The gun's own file is used for all the cases; since it is replaced whole, the first case
        // has no gun left and stacks to 64.
        Changed changed = loadWith("items/glock_17.json", c.json);
        ASSERT_EQ(changed.problem, "");
        EXPECT_EQ(changed.record->maxStack, c.maxStack);
    }
}

// An empty "gun" object still makes the item a gun, with a full set of defaults behind its
// pointer. These numbers are what a gun file may leave out, so changing a default alters each gun
// that relies on it, and this test is where that shows.
TEST(RegistryDefaults, AnEmptyGunAndAPlainItemTakeEveryDefault) {
    Changed changed = loadWith("items/glock_17.json", R"({"texture": "item/x", "gun": {}})");
    ASSERT_EQ(changed.problem, "");
    const BlockInfo& item = *changed.record;
    EXPECT_EQ(item.name, "glock_17");
    EXPECT_EQ(item.render, RenderKind::item);
    EXPECT_FALSE(item.solid);
    EXPECT_EQ(item.textures[faceUp], "item/x");
    EXPECT_EQ(item.textures[faceDown], "item/x");
    // The single texture of an item goes to the up, down and side faces, while the front stays
    // empty.
    EXPECT_EQ(item.textures[faceFront], "");
    EXPECT_FLOAT_EQ(item.attackDamage, 1.0f);
    EXPECT_FLOAT_EQ(item.toolSpeed, 1.0f);
    EXPECT_FLOAT_EQ(item.eatSeconds, 1.6f);
    EXPECT_EQ(item.musicDisc, 0);
    EXPECT_EQ(item.drop, block_ids::glock_17);
    ASSERT_NE(item.gun, nullptr);
    const GunInfo& gun = *item.gun;
    EXPECT_EQ(gun.fireModes, fireModeBit(FireMode::semi));
    EXPECT_EQ(gun.burst, 3);
    EXPECT_FLOAT_EQ(gun.rpm, 600.0f);
    EXPECT_EQ(gun.magazine, 17);
    EXPECT_EQ(gun.bolt, BoltKind::closed);
    EXPECT_FLOAT_EQ(gun.damage, 4.0f);
    EXPECT_EQ(gun.pellets, 1);
    EXPECT_FLOAT_EQ(gun.range, 128.0f);
    EXPECT_FLOAT_EQ(gun.knockback, 0.0f);
    EXPECT_FLOAT_EQ(gun.draw, 0.6f);
    EXPECT_FLOAT_EQ(gun.aimTime, 0.2f);
    EXPECT_FLOAT_EQ(gun.reloadTactical.feed, 1.0f);
    EXPECT_FLOAT_EQ(gun.reloadTactical.time, 1.5f);
    EXPECT_FLOAT_EQ(gun.reloadEmpty.feed, 1.0f);
    EXPECT_FLOAT_EQ(gun.reloadEmpty.time, 2.0f);
    EXPECT_FLOAT_EQ(gun.inspectLoaded, 3.0f);
    EXPECT_FLOAT_EQ(gun.inspectEmpty, 2.5f);
    EXPECT_FLOAT_EQ(gun.spreadHip, 2.0f);
    EXPECT_FLOAT_EQ(gun.spreadAim, 0.2f);
    EXPECT_FLOAT_EQ(gun.spreadMoving, 1.5f);
    EXPECT_FLOAT_EQ(gun.spreadSneaking, 0.7f);
    EXPECT_FLOAT_EQ(gun.spreadAirborne, 5.0f);
    EXPECT_FLOAT_EQ(gun.recoilPitch.least, 1.5f);
    EXPECT_FLOAT_EQ(gun.recoilPitch.most, 2.0f);
    EXPECT_FLOAT_EQ(gun.recoilYaw.least, -0.5f);
    EXPECT_FLOAT_EQ(gun.recoilYaw.most, 0.5f);

    Changed modes = loadWith("items/glock_17.json",
                             R"({"texture": "t", "gun": {"fire_modes": ["burst", "auto"],
                                 "bolt": "open", "reload": {"empty": {"time": 3}}}})");
    ASSERT_EQ(modes.problem, "");
    // The list becomes a set of bits, so its order is lost, and the default "semi" is replaced,
    // not added to. The file's word "auto" corresponds to automatic, as auto is a keyword in C++.
    EXPECT_EQ(modes.record->gun->fireModes,
              fireModeBit(FireMode::burst) | fireModeBit(FireMode::automatic));
    EXPECT_EQ(modes.record->gun->bolt, BoltKind::open);
    // The file gives only the time, and the feed keeps its default. The rule 0 < feed <= time is
    // met by the combined pair, 1 and 3.
    EXPECT_FLOAT_EQ(modes.record->gun->reloadEmpty.feed, 1.0f);
    EXPECT_FLOAT_EQ(modes.record->gun->reloadEmpty.time, 3.0f);
}

// The three entries cover the three forms of "count": absent gives 1 to 1, a number n gives n to
// n, and a pair gives its own limits, here 2 to 5.
TEST(RegistryDefaults, LootCountsAndChancesAndTheBucketTable) {
    Changed loot = loadWith("blocks/limestone.json",
                            R"({"loot": [{"item": "coal"}, {"item": "oak_planks", "count": 3},
                                         {"item": "stick", "count": [2, 5], "chance": 1}]})");
    ASSERT_EQ(loot.problem, "");
    ASSERT_EQ(loot.record->lootCount, 3);
    EXPECT_EQ(loot.record->loot[0].item, block_ids::coal);
    EXPECT_EQ(loot.record->loot[0].countMin, 1);
    EXPECT_EQ(loot.record->loot[0].countMax, 1);
    EXPECT_FLOAT_EQ(loot.record->loot[0].chance, 1.0f);
    EXPECT_EQ(loot.record->loot[1].item, block_ids::planks);  // through its alias
    EXPECT_EQ(loot.record->loot[1].countMin, 3);
    EXPECT_EQ(loot.record->loot[1].countMax, 3);
    EXPECT_EQ(loot.record->loot[2].countMin, 2);
    EXPECT_EQ(loot.record->loot[2].countMax, 5);

    // Only an item that places something and leaves a bucket is a filled bucket.
    Changed honey = loadWith("items/bone.json", R"({"texture": "t", "remainder": "bucket"})");
    // The two are the shipped water and lava buckets; bone leaves a bucket but places nothing, so
    // it adds no entry.
    EXPECT_EQ(honey.registry.bucketForBlock.size(), 2u);
    Changed mud =
        loadWith("items/bone.json", R"({"texture": "t", "places": "mud", "remainder": "bucket"})");
    // The lookup with at() throws if mud is missing, which fails the test, where [] would quietly
    // add an entry of 0.
    EXPECT_EQ(mud.registry.bucketForBlock.at(block_ids::mud), block_ids::bone);
}

TEST(RegistryDefaults, TheRegistryOfBlockIdsHIsTheOneLinkedIn) {
    // The registry built before main is the one of the compiled-in data. This test program does
    // not link the start-up object, so it builds the same thing the same way.
    Registry registry = loadRegistryOrStop(dataFileTable());
    // Reaching this line already shows that the load succeeded, since a problem would have ended
    // the whole test program.
    EXPECT_EQ(registry.blocks.size(), shipped().blocks.size());
    EXPECT_EQ(registry[block_ids::tnt].name, "TNT");
}

}  // namespace
}  // namespace launcher
