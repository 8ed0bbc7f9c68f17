// The records of the block and item registry: one BlockInfo per id (items are records too, with
// render kind item), the GunInfo of a gun item, and the kinds the JSON files name by text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace launcher {

// Each kind's JSON names stand in value order, so a name's index is its value.
// clang-format off
enum class RenderKind : std::uint8_t {
    none, opaque, cutout, plant, water, slab, rock, frame, torch, item, lava, fire, plate, model
};
inline constexpr std::array<std::string_view, 14> kRenderKindNames = {
    "none", "opaque", "cutout", "plant", "water", "slab", "rock", "frame", "torch", "item",
    "lava", "fire", "plate", "model"};

enum class TintKind : std::uint8_t { none, grass, foliage, birch, spruce };
inline constexpr std::array<std::string_view, 5> kTintKindNames = {
    "none", "grass", "foliage", "birch", "spruce"};

enum class SoundKind : std::uint8_t {
    stone, wood, gravel, grass, sand, snow, cloth, glass, wetGrass, coral, mud, moss, crystal,
    lantern, ladder, water
};
inline constexpr std::array<std::string_view, 16> kSoundKindNames = {
    "stone", "wood", "gravel", "grass", "sand", "snow", "cloth", "glass", "wet_grass", "coral",
    "mud", "moss", "crystal", "lantern", "ladder", "water"};

enum class ToolKind : std::uint8_t { none, pickaxe, axe, shovel, hammer };
inline constexpr std::array<std::string_view, 5> kToolKindNames = {
    "none", "pickaxe", "axe", "shovel", "hammer"};

// Tags are bits of BlockInfo::tags: bit n is the n-th name.
enum class TagKind : std::uint8_t {
    leaves, logs, dirt, sand, terracotta, coralBlocks, doublePlants, falling, replaceable, fire,
    hanging, planks
};
inline constexpr std::array<std::string_view, 12> kTagKindNames = {
    "leaves", "logs", "dirt", "sand", "terracotta", "coral_blocks", "double_plants", "falling",
    "replaceable", "fire", "hanging", "planks"};

// Fire modes are bits of GunInfo::fireModes.
enum class FireMode : std::uint8_t { semi, automatic, burst };
inline constexpr std::array<std::string_view, 3> kFireModeNames = {"semi", "auto", "burst"};

enum class BoltKind : std::uint8_t { closed, open };
inline constexpr std::array<std::string_view, 2> kBoltKindNames = {"closed", "open"};
// clang-format on

static_assert(kRenderKindNames.size() == static_cast<std::size_t>(RenderKind::model) + 1);
static_assert(kTintKindNames.size() == static_cast<std::size_t>(TintKind::spruce) + 1);
static_assert(kSoundKindNames.size() == static_cast<std::size_t>(SoundKind::water) + 1);
static_assert(kToolKindNames.size() == static_cast<std::size_t>(ToolKind::hammer) + 1);
static_assert(kTagKindNames.size() == static_cast<std::size_t>(TagKind::planks) + 1);
static_assert(kFireModeNames.size() == static_cast<std::size_t>(FireMode::burst) + 1);
static_assert(kBoltKindNames.size() == static_cast<std::size_t>(BoltKind::open) + 1);

constexpr std::uint16_t tagBit(TagKind tag) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(tag));
}
constexpr std::uint8_t fireModeBit(FireMode mode) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(mode));
}

// What the registry holds at most, and how many of some things the game expects exactly.
inline constexpr std::size_t kMaxLoot = 8;
inline constexpr std::size_t kMaxModelTextures = 8;
inline constexpr std::size_t kFrameBlockCount = 52;  // the shapes the game's frame code knows
inline constexpr std::uint16_t kSongCount = 15;
inline constexpr std::uint8_t kNotFrame = 0xFF;  // frameIndex of every block that is no frame

// A reload: the magazine is fed after `feed` seconds, the whole reload takes `time` seconds.
struct ReloadTiming {
    float feed;
    float time;
};

// Least and most of a random recoil kick, in degrees.
struct RecoilRange {
    float least;
    float most;
};

// A gun item's handling. Times are seconds, spreads and recoil degrees, range blocks.
struct GunInfo {
    std::uint8_t fireModes = fireModeBit(FireMode::semi);
    std::uint8_t burst = 3;  // shots of one burst
    float rpm = 600.0f;      // rounds per minute
    std::uint8_t magazine = 17;
    BoltKind bolt = BoltKind::closed;
    float damage = 4.0f;
    std::uint8_t pellets = 1;
    float range = 128.0f;
    float knockback = 0.0f;
    float draw = 0.6f;
    float aimTime = 0.2f;
    ReloadTiming reloadTactical{1.0f, 1.5f};
    ReloadTiming reloadEmpty{1.0f, 2.0f};
    float inspectLoaded = 3.0f;
    float inspectEmpty = 2.5f;
    float spreadHip = 2.0f;
    float spreadAim = 0.2f;
    float spreadMoving = 1.5f;
    float spreadSneaking = 0.7f;
    float spreadAirborne = 5.0f;
    RecoilRange recoilPitch{1.5f, 2.0f};
    RecoilRange recoilYaw{-0.5f, 0.5f};
};

// One line of a block's loot: `item` drops countMin..countMax times with this chance (0, 1].
struct LootEntry {
    std::uint16_t item = 0;
    std::uint8_t countMin = 1;
    std::uint8_t countMax = 1;
    float chance = 1.0f;
};

// Texture slots of a block; an item fills up, down and side with its one texture.
enum TextureFace : std::uint8_t { faceUp = 0, faceDown = 1, faceSide = 2, faceFront = 3 };

// One block or item. Texts view strings the registry owns for its whole life; an empty text is
// "none". The defaults here are those of an unassigned id; the loader fills in the defaults of a
// file's kind.
struct BlockInfo {
    std::string_view id;
    std::string_view name;
    RenderKind render = RenderKind::none;
    std::array<std::string_view, 4> textures{};  // indexed by TextureFace
    bool solid = false;
    bool opaque = false;
    std::uint8_t lightEmission = 0;   // 0..15
    std::uint8_t lightDampening = 0;  // light levels lost passing through
    TintKind tint = TintKind::none;
    bool sway = false;
    bool isotropic = false;
    bool waterlogged = false;
    SoundKind sound = SoundKind::stone;
    std::uint16_t drop = 0;  // id of what breaking it gives
    float blastResistance = 0.0f;
    float friction = 0.6f;
    std::uint32_t sparkle = 0;  // 0xFFRRGGBB, 0 for none
    std::uint8_t igniteOdds = 0;
    std::uint8_t burnOdds = 0;
    float hardness = 0.0f;  // -1: unbreakable
    ToolKind tool = ToolKind::none;
    bool requiresTool = false;
    std::array<LootEntry, kMaxLoot> loot{};
    std::uint8_t lootCount = 0;
    std::uint8_t frameIndex = kNotFrame;
    std::uint16_t tags = 0;  // bits of TagKind
    float height = 1.0f;     // in blocks
    std::string_view model;
    std::uint32_t fuse = 0;  // ticks from throw to blast; 0 for things not thrown
    float power = 0.0f;
    float bounce = 0.0f;
    float roll = 0.0f;
    bool sticky = false;
    std::string_view spawnEgg;    // the creature an egg spawns
    std::uint16_t musicDisc = 0;  // song 1..15, 0 = not a disc
    std::uint8_t maxStack = 64;
    const GunInfo* gun = nullptr;
    ToolKind toolType = ToolKind::none;
    float toolSpeed = 1.0f;
    std::uint16_t fuel = 0;  // furnace ticks
    float attackDamage = 1.0f;
    std::uint8_t nutrition = 0;
    float saturation = 0.0f;
    float eatSeconds = 1.6f;
    std::uint16_t places = 0;     // block an item puts down; 0 for none
    std::uint16_t remainder = 0;  // item left after use; 0 for none
    std::array<std::string_view, kMaxModelTextures> modelTextures{};
    std::uint8_t modelTextureCount = 0;

    bool hasTag(TagKind tag) const { return (tags & tagBit(tag)) != 0; }
};

}  // namespace launcher
