// Every problem the registry loader reports, each on the shipped data with one file broken,
// added or removed, with its exact message; and the start-up path, which writes the message and
// ends the process (in a death test's child process).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "data/registry.h"
#include "data_copy.h"

namespace launcher {
namespace {

using testing::DataCopy;

// One case of the table-driven test below: it is applied to a fresh copy of the shipped data,
// which is then loaded, and the loader's answer is compared with the message. The message isn't
// derived from the file name, because a problem can surface elsewhere: giving apple the alias
// "pistol" is reported against items/glock_17.json, and turning frame_ridge opaque is reported
// against "blocks/" as a whole, with 51 frames found where 52 are expected.
struct Row {
    // The path inside the data folder, without a leading "data/". It may name a file the shipped
    // data doesn't have, such as blocks/marble.json; setting its text then adds it.
    const char* file;
    // This replaces the whole file and isn't merged into it, so a key left out is absent. That is
    // why item rows about other keys still give a "texture": without one, {"food": {"nutrition":
    // 4}} stops at the missing texture and not at the food. An empty string isn't the same as
    // nullptr: it leaves a file with no content, which "isn't a JSON object".
    const char* text;  // the file's new text; nullptr removes it
    // The full text, with the keys that lead to the fault, as in "gun: reload: empty:". A refused
    // value is printed back as JSON, so 1e300 in the file reads 1e+300 here. Which wording applies
    // depends on how the value fails: "light_emission" 2.5 "can't be 2.5", while 16 is a whole
    // number beyond the limit and gets the range message, "is 0..15".
    const char* message;
};

// Files that nothing else names, so that breaking one breaks only itself.
const Row kRows[] = {
    // The file itself.
    {"blocks/stone.json", "[1, 2]", "blocks/stone.json isn't a JSON object"},
    {"blocks/stone.json", "{\"name\": ", "blocks/stone.json isn't a JSON object"},
    {"items/apple.json", "", "items/apple.json isn't a JSON object"},
    // Keys.
    {"blocks/stone.json", R"({"colour": 3})", "blocks/stone.json: what is \"colour\"?"},
    {"blocks/stone.json", R"({"texture": "block/stone"})",
     "blocks/stone.json: what is \"texture\"?"},
    {"items/apple.json", R"({"texture": "t", "render": "item"})",
     "items/apple.json: what is \"render\"?"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"rpm": 600, "silencer": true}})",
     "items/glock_17.json: gun: what is \"silencer\"?"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"reload": {"partial": {}}}})",
     "items/glock_17.json: gun: reload: what is \"partial\"?"},
    {"items/glock_17.json",
     R"({"texture": "t", "gun": {"reload": {"empty": {"feed": 1, "x": 1}}}})",
     "items/glock_17.json: gun: reload: empty: what is \"x\"?"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"inspect": {"empty": 1, "idle": 2}}})",
     "items/glock_17.json: gun: inspect: what is \"idle\"?"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"spread": {"crouching": 1}}})",
     "items/glock_17.json: gun: spread: what is \"crouching\"?"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"recoil": {"roll": [0, 1]}}})",
     "items/glock_17.json: gun: recoil: what is \"roll\"?"},
    {"items/dynamite.json", R"({"texture": "t", "throwable": {"fuse": 9, "spin": 1}})",
     "items/dynamite.json: throwable: what is \"spin\"?"},
    {"items/apple.json", R"({"texture": "t", "food": {"nutrition": 2, "poison": 1}})",
     "items/apple.json: food: what is \"poison\"?"},
    {"items/hammer.json", R"({"texture": "t", "tool": {"type": "hammer", "level": 2}})",
     "items/hammer.json: tool: what is \"level\"?"},
    {"blocks/stone.json", R"({"flammable": {"ignite_odds": 1, "smoke": 2}})",
     "blocks/stone.json: flammable: what is \"smoke\"?"},
    {"blocks/stone.json", R"({"loot": [{"item": "coal", "weight": 2}]})",
     "blocks/stone.json: loot: what is \"weight\"?"},
    // Values of a wrong type or out of range.
    {"blocks/stone.json", R"({"solid": "yes"})", "blocks/stone.json: \"solid\" can't be \"yes\""},
    {"blocks/stone.json", R"({"render": "glowing"})",
     "blocks/stone.json: \"render\" can't be \"glowing\""},
    {"blocks/stone.json", R"({"name": 7})", "blocks/stone.json: \"name\" can't be 7"},
    {"blocks/stone.json", R"({"light_emission": 2.5})",
     "blocks/stone.json: \"light_emission\" can't be 2.5"},
    {"blocks/stone.json", R"({"light_dampening": 300})",
     "blocks/stone.json: \"light_dampening\" can't be 300"},
    {"blocks/stone.json", R"({"sound": "squeak"})",
     "blocks/stone.json: \"sound\" can't be \"squeak\""},
    {"blocks/stone.json", R"({"tint": ["grass"]})",
     "blocks/stone.json: \"tint\" can't be [\"grass\"]"},
    {"blocks/stone.json", R"({"blast_resistance": -1})",
     "blocks/stone.json: \"blast_resistance\" can't be -1"},
    {"blocks/stone.json", R"({"hardness": 1e300})",
     "blocks/stone.json: \"hardness\" can't be 1e+300"},
    {"blocks/stone.json", R"({"tool": "spoon"})", "blocks/stone.json: \"tool\" can't be \"spoon\""},
    {"blocks/stone.json", R"({"height": 0})", "blocks/stone.json: \"height\" can't be 0"},
    {"blocks/stone.json", R"({"fuel": 70000})", "blocks/stone.json: \"fuel\" can't be 70000"},
    {"blocks/stone.json", R"({"tags": "dirt"})", "blocks/stone.json: \"tags\" can't be \"dirt\""},
    {"blocks/stone.json", R"({"flammable": 5})", "blocks/stone.json: \"flammable\" can't be 5"},
    {"blocks/stone.json", R"({"flammable": {"burn_odds": -1}})",
     "blocks/stone.json: flammable: \"burn_odds\" can't be -1"},
    {"blocks/stone.json", R"({"legacy_id": 256})", "blocks/stone.json: \"legacy_id\" can't be 256"},
    {"blocks/stone.json", R"({"aliases": "rock"})",
     "blocks/stone.json: \"aliases\" can't be \"rock\""},
    {"blocks/stone.json", R"({"drop": 4})", "blocks/stone.json: \"drop\" can't be 4"},
    {"items/apple.json", R"({"texture": "t", "food": {"nutrition": "lots"}})",
     "items/apple.json: food: \"nutrition\" can't be \"lots\""},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"bolt": "lever"}})",
     "items/glock_17.json: gun: \"bolt\" can't be \"lever\""},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"reload": []}})",
     "items/glock_17.json: gun: \"reload\" can't be []"},
    {"items/hammer.json", R"({"texture": "t", "tool": {"type": "spoon"}})",
     "items/hammer.json: tool: \"type\" can't be \"spoon\""},
    {"items/hammer.json", R"({"texture": "t", "tool": "hammer"})",
     "items/hammer.json: \"tool\" can't be \"hammer\""},
    {"items/dynamite.json", R"({"texture": "t", "throwable": {"fuse": 9, "sticky": 1}})",
     "items/dynamite.json: throwable: \"sticky\" can't be 1"},
    {"items/bone.json", R"({"texture": "t", "spawn_egg": true})",
     "items/bone.json: \"spawn_egg\" can't be true"},
    // Kinds and shapes of values with messages of their own.
    {"blocks/stone.json", R"({"render": "item"})", "blocks/stone.json: items go in data/items/"},
    {"blocks/stone.json", R"({"light_emission": 16})",
     "blocks/stone.json: \"light_emission\" is 0..15"},
    {"blocks/stone.json", R"({"friction": 0})",
     "blocks/stone.json: \"friction\" is over 0, up to 1"},
    {"blocks/stone.json", R"({"friction": 1.5})",
     "blocks/stone.json: \"friction\" is over 0, up to 1"},
    {"blocks/stone.json", R"({"model": "block/stone"})",
     "blocks/stone.json: only \"render\": \"model\" blocks have a model"},
    {"blocks/stone.json", R"({"textures": 5})",
     "blocks/stone.json: \"textures\" is a name or {\"up\", \"down\", \"side\"} (and \"front\")"},
    {"blocks/stone.json", R"({"textures": {"up": "a", "down": "b"}})",
     "blocks/stone.json: \"textures\" is a name or {\"up\", \"down\", \"side\"} (and \"front\")"},
    {"blocks/stone.json", R"({"textures": {"up": "a", "down": "b", "side": "c", "north": "d"}})",
     "blocks/stone.json: \"textures\" is a name or {\"up\", \"down\", \"side\"} (and \"front\")"},
    {"blocks/stone.json", R"({"sparkle": "#12345g"})",
     "blocks/stone.json: \"sparkle\" is a colour \"#rrggbb\", not #12345g"},
    {"blocks/stone.json", R"({"sparkle": 255})",
     "blocks/stone.json: \"sparkle\" is a colour \"#rrggbb\", not 255"},
    {"blocks/stone.json", R"({"tags": ["dirt", "shiny"]})",
     "blocks/stone.json: no such tag \"shiny\""},
    {"blocks/stone.json", R"({"tool": "none", "requires_tool": true})",
     "blocks/stone.json: \"requires_tool\" needs a \"tool\""},
    {"blocks/stone.json", R"({"render": "plant", "requires_tool": true})",
     "blocks/stone.json: \"requires_tool\" needs a \"tool\""},
    // Names of other blocks and items.
    {"blocks/stone.json", R"({"drop": "marble"})",
     "blocks/stone.json: drop: \"marble\" is no block's id"},
    {"blocks/stone.json", R"({"loot": [{"item": "coal"}, {"item": "marble"}]})",
     "blocks/stone.json: loot: \"marble\" is no block's id"},
    {"items/water_bucket.json", R"({"texture": "t", "places": "sea"})",
     "items/water_bucket.json: places: \"sea\" is no block's id"},
    {"items/water_bucket.json", R"({"texture": "t", "remainder": "pail"})",
     "items/water_bucket.json: remainder: \"pail\" is no block's id"},
    // Loot.
    {"blocks/stone.json", R"({"loot": {"item": "coal"}})",
     "blocks/stone.json: loot is a list of 1 to 8 {\"item\", \"count\", \"chance\"}"},
    {"blocks/stone.json", R"({"loot": []})",
     "blocks/stone.json: loot is a list of 1 to 8 {\"item\", \"count\", \"chance\"}"},
    {"blocks/stone.json", R"({"loot": ["coal"]})",
     "blocks/stone.json: loot is a list of 1 to 8 {\"item\", \"count\", \"chance\"}"},
    {"blocks/stone.json",
     R"({"loot": [{"item": "coal"}, {"item": "coal"}, {"item": "coal"}, {"item": "coal"},
                  {"item": "coal"}, {"item": "coal"}, {"item": "coal"}, {"item": "coal"},
                  {"item": "coal"}]})",
     "blocks/stone.json: loot is a list of 1 to 8 {\"item\", \"count\", \"chance\"}"},
    {"blocks/stone.json", R"({"loot": [{"count": 2}]})",
     "blocks/stone.json: loot: each needs an \"item\""},
    {"blocks/stone.json", R"({"loot": [{"item": "coal", "count": "two"}]})",
     "blocks/stone.json: loot: \"count\" is n or [min, max]"},
    {"blocks/stone.json", R"({"loot": [{"item": "coal", "count": [1, 2, 3]}]})",
     "blocks/stone.json: loot: \"count\" is n or [min, max]"},
    {"blocks/stone.json", R"({"loot": [{"item": "coal", "count": 0}]})",
     "blocks/stone.json: loot: \"count\" is 1..64 (min <= max) and \"chance\" over 0, up to 1"},
    {"blocks/stone.json", R"({"loot": [{"item": "coal", "count": [3, 2]}]})",
     "blocks/stone.json: loot: \"count\" is 1..64 (min <= max) and \"chance\" over 0, up to 1"},
    {"blocks/stone.json", R"({"loot": [{"item": "coal", "count": [1, 65]}]})",
     "blocks/stone.json: loot: \"count\" is 1..64 (min <= max) and \"chance\" over 0, up to 1"},
    {"blocks/stone.json", R"({"loot": [{"item": "coal", "chance": 0}]})",
     "blocks/stone.json: loot: \"count\" is 1..64 (min <= max) and \"chance\" over 0, up to 1"},
    {"blocks/stone.json", R"({"loot": [{"item": "coal", "chance": 1.5}]})",
     "blocks/stone.json: loot: \"count\" is 1..64 (min <= max) and \"chance\" over 0, up to 1"},
    // Items.
    {"items/apple.json", R"({"food": {"nutrition": 4}})", "items/apple.json: needs a \"texture\""},
    {"items/apple.json", R"({"texture": 5})", "items/apple.json: needs a \"texture\""},
    {"items/dynamite.json", R"({"texture": "t", "throwable": {"power": 2}})",
     "items/dynamite.json: throwable: needs a \"fuse\" (ticks)"},
    {"items/dynamite.json", R"({"texture": "t", "throwable": {"fuse": 0}})",
     "items/dynamite.json: throwable: needs a \"fuse\" (ticks)"},
    {"items/dynamite.json", R"({"texture": "t", "throwable": {"fuse": -20}})",
     "items/dynamite.json: throwable: needs a \"fuse\" (ticks)"},
    {"items/dynamite.json", R"({"texture": "t", "throwable": {"fuse": "soon"}})",
     "items/dynamite.json: throwable: \"fuse\" can't be \"soon\""},
    {"items/music_disc_wax.json", R"({"texture": "t", "music_disc": 16})",
     "items/music_disc_wax.json: \"music_disc\" is a song 1..15"},
    {"items/bone.json", R"({"texture": "t", "max_stack": 0})",
     "items/bone.json: \"max_stack\" is 1..64"},
    {"items/bone.json", R"({"texture": "t", "max_stack": 65})",
     "items/bone.json: \"max_stack\" is 1..64"},
    {"items/glock_17.json", R"({"texture": "t", "gun": true})",
     "items/glock_17.json: gun is an object"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"fire_modes": []}})",
     "items/glock_17.json: gun: \"fire_modes\" is a list of \"semi\", \"auto\", \"burst\""},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"fire_modes": ["semi", "laser"]}})",
     "items/glock_17.json: gun: \"fire_modes\" is a list of \"semi\", \"auto\", \"burst\""},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"fire_modes": "semi"}})",
     "items/glock_17.json: gun: \"fire_modes\" is a list of \"semi\", \"auto\", \"burst\""},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"rpm": 0}})",
     "items/glock_17.json: gun: \"rpm\", \"magazine\" (1..255), \"burst\", \"pellets\" and "
     "\"range\" are more than 0"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"magazine": 256}})",
     "items/glock_17.json: gun: \"rpm\", \"magazine\" (1..255), \"burst\", \"pellets\" and "
     "\"range\" are more than 0"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"burst": 0}})",
     "items/glock_17.json: gun: \"rpm\", \"magazine\" (1..255), \"burst\", \"pellets\" and "
     "\"range\" are more than 0"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"pellets": 0}})",
     "items/glock_17.json: gun: \"rpm\", \"magazine\" (1..255), \"burst\", \"pellets\" and "
     "\"range\" are more than 0"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"range": -5}})",
     "items/glock_17.json: gun: \"rpm\", \"magazine\" (1..255), \"burst\", \"pellets\" and "
     "\"range\" are more than 0"},
    {"items/glock_17.json",
     R"({"texture": "t", "gun": {"reload": {"tactical": {"feed": 2, "time": 1.5}}}})",
     "items/glock_17.json: gun: reload: tactical: 0 < \"feed\" <= \"time\""},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"reload": {"empty": {"feed": 0}}}})",
     "items/glock_17.json: gun: reload: empty: 0 < \"feed\" <= \"time\""},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"recoil": {"pitch": [2, 1]}}})",
     "items/glock_17.json: gun: recoil: \"pitch\" is [least, most] (degrees)"},
    {"items/glock_17.json", R"({"texture": "t", "gun": {"recoil": {"yaw": "left"}}})",
     "items/glock_17.json: gun: recoil: \"yaw\" is [least, most] (degrees)"},
    {"items/hammer.json", R"({"texture": "t", "tool": {"speed": 2}})",
     "items/hammer.json: tool: needs a \"type\" and a \"speed\" of 1 or more"},
    {"items/hammer.json", R"({"texture": "t", "tool": {"type": "axe", "speed": 0.5}})",
     "items/hammer.json: tool: needs a \"type\" and a \"speed\" of 1 or more"},
    {"items/hammer.json", R"({"texture": "t", "model_textures": ["item/model/a", 5]})",
     "items/hammer.json: \"model_textures\" are texture names (\"item/model/stone\")"},
    {"items/hammer.json", R"({"texture": "t", "model_textures": "item/model/a"})",
     "items/hammer.json: \"model_textures\" is a list of up to 8 texture names"},
    {"items/hammer.json",
     R"({"texture": "t", "model_textures": ["a", "b", "c", "d", "e", "f", "g", "h", "i"]})",
     "items/hammer.json: \"model_textures\" is a list of up to 8 texture names"},
    {"items/hammer.json", R"({"texture": "t", "attack_damage": 101})",
     "items/hammer.json: \"attack_damage\" is 0..100"},
    {"items/hammer.json", R"({"texture": "t", "attack_damage": -1})",
     "items/hammer.json: \"attack_damage\" is 0..100"},
    {"items/apple.json", R"({"texture": "t", "food": {"saturation": 1}})",
     "items/apple.json: food: \"nutrition\" is 1..20, \"saturation\" 0 or more, \"seconds\" 0.1 "
     "or more"},
    {"items/apple.json", R"({"texture": "t", "food": {"nutrition": 21}})",
     "items/apple.json: food: \"nutrition\" is 1..20, \"saturation\" 0 or more, \"seconds\" 0.1 "
     "or more"},
    {"items/apple.json", R"({"texture": "t", "food": {"nutrition": 2, "saturation": -1}})",
     "items/apple.json: food: \"nutrition\" is 1..20, \"saturation\" 0 or more, \"seconds\" 0.1 "
     "or more"},
    {"items/apple.json", R"({"texture": "t", "food": {"nutrition": 2, "seconds": 0.05}})",
     "items/apple.json: food: \"nutrition\" is 1..20, \"saturation\" 0 or more, \"seconds\" 0.1 "
     "or more"},
    // Ids: the list, the folders, aliases and old ids.
    {"blocks/marble.json", R"({})",
     "blocks/marble.json: not in block_ids.h (reconfigure: cmake -B build)"},
    {"items/stone.json", R"({"texture": "item/stone"})",
     "items/stone.json: there's a block and an item called stone"},
    {"blocks/basalt.json", nullptr,
     "basalt: in block_ids.h but no file has it (reconfigure: cmake -B build)"},
    {"items/apple.json", R"({"texture": "t", "aliases": ["stone"]})",
     "items/apple.json: \"aliases\" are ids no other block has"},
    // apple's alias comes first, so the gun's own alias is the second one.
    {"items/apple.json", R"({"texture": "t", "aliases": ["pistol"]})",
     "items/glock_17.json: \"aliases\" are ids no other block has"},
    {"items/apple.json", R"({"texture": "t", "legacy_id": 3})",
     "items/apple.json: \"legacy_id\" 3 is blocks/stone.json's too"},
    // Frames and discs.
    {"blocks/stone.json", R"({"render": "frame"})",
     "blocks/stone.json: a new frame block needs its shape in world/blocks/frame.cpp (and "
     "FRAME_KINDS)"},
    {"blocks/frame_ridge.json", R"({"render": "opaque"})",
     "blocks/: 52 frame blocks expected (world/blocks/frame.cpp), found 51"},
    {"items/music_disc_wax.json", R"({"texture": "t", "music_disc": 1})",
     "items/music_disc_wax.json: another disc has song 1"},
    {"items/music_disc_wax.json", R"({"texture": "t"})", "items/: no music disc has song 13"},
};

// Each row is checked with EXPECT and not ASSERT, so a message that has changed fails its own row
// and the remaining rows still run. To cover a new loader message, add a row; the loop needs no
// change as long as one file is enough to cause the problem.
TEST(RegistryFailures, EachProblemStopsLoadingWithItsMessage) {
    for (const Row& row : kRows) {
        // All rows fail on the same source line, so this trace is what tells which row it was. The
        // brackets around the choice are needed, since + binds tighter than ?:, and the choice
        // itself keeps a null pointer from being appended to a string. The trace ends with the
        // iteration.
        SCOPED_TRACE(std::string(row.file) + " = " + (row.text ? row.text : "(removed)"));
        // Made anew for each row, because changes to a copy add up. With one shared copy, a broken
        // blocks/stone.json from an earlier row would still be there when an items/ row runs, and
        // since blocks are read first, stone's problem would be reported in place of the item's.
        DataCopy copy;
        // This tests the pointer, not the length: the row that gives items/apple.json the text ""
        // goes to set, and blocks/basalt.json with nullptr goes to remove.
        if (row.text) {
            copy.set(row.file, row.text);
        } else {
            // With the file gone, its id is still in the compiled id list, and that mismatch is
            // what the basalt row expects to be reported, under the bare id because there is no
            // file left to name.
            copy.remove(row.file);
        }
        // The comparison is with the whole message. A lost prefix, a second problem appended to
        // the first or a reworded hint all fail here, so a change of wording in the loader has to
        // be repeated in the table.
        EXPECT_EQ(copy.problem(), row.message);
    }
}

// This can't be a row of the table, because the outcome depends on which id list the load uses.
// Against the compiled list a new file is refused for its missing id, before its frame shape
// matters; against a list remade from the files it gets past that and meets the frame check.
TEST(RegistryFailures, AddingA53rdFrameBlockStopsLoadingAfterReconfiguring) {
    // A new frame file, with the id list that reconfiguring makes from the files.
    DataCopy copy;
    // The shipped data already has the 52 frames the loader expects, so this makes 53. The file
    // name is also absent from the compiled id list, which gives the two stages below their
    // different messages.
    copy.set("blocks/frame_zigzag.json", R"({"render": "frame"})");
    // The same registry goes through a refused load and then a good one, so the size checked at
    // the end would also show records left behind by the refused one.
    Registry registry;
    // The files are the same for this check and the next; the id list is what differs. Here it is
    // the compiled one, which has no frame_zigzag.
    EXPECT_EQ(copy.problem(),
              "blocks/frame_zigzag.json: not in block_ids.h (reconfigure: cmake -B build)");
    // The argument true asks for the id list remade from the copy's files, as reconfiguring would
    // do. The new id is then known, and the load goes on until it finds a frame block without a
    // shape.
    EXPECT_EQ(copy.load(registry, true),
              "blocks/frame_zigzag.json: a new frame block needs its shape in "
              "world/blocks/frame.cpp (and FRAME_KINDS)");
    // Without the new shape it loads, with the next ids.
    copy.set("blocks/frame_zigzag.json", R"({"render": "opaque"})");
    // An empty string means the load found no problem. This has to be an ASSERT: after a failed
    // load the id might be unknown, and the lookup below would then dereference an empty optional.
    ASSERT_EQ(copy.load(registry, true), "");
    // The shipped registry has 570 records: air, the unused ids 1 to 255 and 314 more. One more
    // file makes 571, so this number moves whenever a block or item is added to the shipped data.
    EXPECT_EQ(registry.blocks.size(), 571u);
    // The id still starts with "frame_", but the block renders as opaque and has no frame index.
    // It is the "render" value that makes a frame, not the name.
    EXPECT_EQ(registry[*registry.idOf("frame_zigzag")].frameIndex, kNotFrame);
}

// The loader stops at one problem, so when several exist the order of its checks decides what is
// seen. This fixes two of those orders: folder against folder, and key check against value check
// within a file.
TEST(RegistryFailures, TheFirstProblemIsTheOneReported) {
    // Two broken files: the block files are read before the item files.
    DataCopy copy;
    // The item is broken before the block on purpose of the check: if the order of the changes
    // decided, apple's "colour" would be the one reported.
    copy.set("items/apple.json", R"({"colour": 1})");
    copy.set("blocks/stone.json", R"({"colour": 2})");
    // Nothing about apple appears in the answer, although its file is broken too; it would come up
    // once stone is mended.
    EXPECT_EQ(copy.problem(), "blocks/stone.json: what is \"colour\"?");
    // Within a file, an unknown key before a bad value.
    copy.set("blocks/stone.json", R"({"solid": 1, "colour": 2})");
    // In the text "solid" stands before "colour", and its value 1 is bad, yet "colour" is
    // reported. The keys of the object are thus checked before values are read, whatever their
    // order in the file. Apple is still broken in this copy as well, so the order of folders is
    // tested again.
    EXPECT_EQ(copy.problem(), "blocks/stone.json: what is \"colour\"?");
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix matters and
// this test stays apart from the RegistryFailures suite. The process that ends is the child; the
// parent carries on, which is what allows a second death check in the same test.
TEST(RegistryFailuresDeathTest, StartUpWritesTheProblemAndEndsTheProcess) {
    DataCopy copy;
    copy.set("blocks/stone.json", R"({"colour": 3})");
    // Taken after the change, so that it holds the broken text, and outside the death statement,
    // so that the load is the one thing that statement runs.
    const std::vector<DataFileEntry> table = copy.table();
    // The check passes if the child ends with a failure and its error output contains this text.
    // HasSubstr is needed because a plain string would be read as a regular expression, in which
    // [data] matches a single letter and ? is an operator. The "[data] data/" in front and the
    // line end come from the start-up path; the loader's own message starts at "blocks/". The
    // leading :: picks the test library's namespace and not one inside launcher.
    EXPECT_DEATH(loadRegistryOrStop(table),
                 ::testing::HasSubstr("[data] data/blocks/stone.json: what is \"colour\"?\n"));
    // This replaces the unknown key, so stone's text is now valid JSON with known keys and a known
    // value. It is refused later, for being a frame without a shape, which shows that the start-up
    // path also stops for problems that aren't about a key.
    copy.set("blocks/stone.json", R"({"render": "frame"})");
    // A second table, because the first was made while stone still had its unknown key.
    const std::vector<DataFileEntry> frames = copy.table();
    EXPECT_DEATH(loadRegistryOrStop(frames),
                 ::testing::HasSubstr("[data] data/blocks/stone.json: a new frame block needs "
                                      "its shape in world/blocks/frame.cpp (and FRAME_KINDS)\n"));
}

}  // namespace
}  // namespace launcher
