// The game's icons, painted on the CPU into the engine's atlas: every icon must be visible
// and unlike the others, every material's and truck's of the tables among them.
#include "core/game_icons.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "core/content.h"
#include "engine/render/interface_art.h"
#include "engine/render/sprite_atlas.h"
#include "engine/scene/json.h"
#include "support/changed_tables.h"

namespace {

const eng::SpriteAtlas& atlas() {
  static eng::SpriteAtlas a = [] {
    hv::register_game_icons();
    eng::SpriteAtlas x;
    x.build();
    return x;
  }();
  return a;
}

std::vector<std::string> required_names() {
  std::vector<std::string> n;
  for (const hv::ResourceInfo& r : hv::resource_catalogue()) n.push_back(r.code);
  for (const hv::TruckInfo& t : hv::content().trucks)
    n.push_back("truck_" + std::to_string(t.index));
  for (const hv::HouseKindInfo& h : hv::content().house_kinds) n.push_back(h.template_name);
  for (const hv::VipPlotInfo& v : hv::content().vip_plots)
    n.push_back("vip_house_" + std::to_string(v.plot));
  for (const char* s :
       {"coin", "ruby",       "lock",        "hand",  "phone", "check",  "plus",   "minus",
        "dust", "arrow_left", "arrow_right", "close", "gear",  "play",   "house",  "garage",
        "star", "video",      "sound",       "music", "panel", "shadow", "circle", "white"})
    n.push_back(s);
  return n;
}

// Share of pixels with coverage above half, and whether some pixels are transparent.
struct Coverage {
  double opaque_share;
  bool has_transparent;
};

Coverage coverage_of(const std::vector<uint8_t>& px) {
  size_t opaque = 0, clear = 0, n = px.size() / 4;
  for (size_t i = 0; i < n; ++i) {
    if (px[i * 4 + 3] > 127) ++opaque;
    if (px[i * 4 + 3] < 8) ++clear;
  }
  return {static_cast<double>(opaque) / static_cast<double>(n), clear > 0};
}

// Mean absolute difference of two icons' pixels, 0..1.
double difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double diff = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) diff += std::abs(a[k] - b[k]);
  return diff / (static_cast<double>(a.size()) * 255.0);
}

TEST(GameIcons, EveryNamedIconExistsWithItsOwnRect) {
  const auto& a = atlas();
  ASSERT_TRUE(a.built());
  EXPECT_TRUE(hv::game_icon_problems().empty()) << hv::game_icon_problems()[0].text();
  EXPECT_EQ(a.names().size(), required_names().size());
  for (const std::string& name : required_names()) {
    eng::SpriteId id = a.sprite_id(name);
    ASSERT_TRUE(id) << name;
    EXPECT_EQ(a.name(id), name);
    const eng::SpriteRect& r = a.rect(id);
    EXPECT_GT(r.size.x, 60) << name;  // icons must hold up at 64 px on screen
    EXPECT_LE(r.pos.x + r.size.x, a.size().x);
    EXPECT_LE(r.pos.y + r.size.y, a.size().y);
    EXPECT_LE(r.half_uv1.y, 1.0f);
    EXPECT_NEAR(r.uv1.x - r.uv0.x, static_cast<float>(r.size.x) / a.size().x, 1e-6f);
  }
  EXPECT_FALSE(a.sprite_id("no_such_icon"));
  EXPECT_FALSE(a.sprite_id(""));
}

TEST(GameIcons, IconsAreShapesNotBlankOrFullSquares) {
  const auto& a = atlas();
  std::vector<uint8_t> px;
  for (const std::string& name : required_names()) {
    a.copy_sprite(a.sprite_id(name), px);
    Coverage c = coverage_of(px);
    EXPECT_GT(c.opaque_share, 0.12) << name << " is nearly empty";
    if (name != "white") {
      EXPECT_TRUE(c.has_transparent) << name << " is a filled square";
    }
  }
}

TEST(GameIcons, IconsArePairwiseDistinct) {
  const auto& a = atlas();
  const auto names = required_names();
  std::vector<std::vector<uint8_t>> px(names.size());
  for (size_t i = 0; i < names.size(); ++i) a.copy_sprite(a.sprite_id(names[i]), px[i]);
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = i + 1; j < names.size(); ++j) {
      ASSERT_EQ(px[i].size(), px[j].size());
      // Trucks share a layout; still every pair must differ visibly (2% of the range).
      EXPECT_GT(difference(px[i], px[j]), 0.02) << names[i] << " looks like " << names[j];
    }
  }
}

TEST(GameIcons, NoSpriteMapsToPureWhite) {
  const auto& a = atlas();
  glm::vec2 uv = a.white_uv();
  EXPECT_EQ(a.rect(eng::SpriteId{}).uv0, uv);
  EXPECT_EQ(a.rect(eng::SpriteId{9999}).uv0, uv);  // an id from nowhere draws plain
  int x = static_cast<int>(uv.x * a.size().x), y = static_cast<int>(uv.y * a.size().y);
  const uint8_t* p = &a.pixels()[(static_cast<size_t>(y) * a.size().x + x) * 4];
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], 255);
  EXPECT_GT(a.rect(a.sprite_id("panel")).border, 0);
}

TEST(GameIcons, NamesOnlyBuildGivesTheSameIdsAndRectsWithoutPixels) {
  eng::SpriteAtlas names;
  names.build(false);
  EXPECT_TRUE(names.built());
  EXPECT_FALSE(names.painted());
  EXPECT_TRUE(names.pixels().empty());
  ASSERT_EQ(names.names(), atlas().names());
  for (const std::string& n : required_names()) {
    EXPECT_EQ(names.sprite_id(n), atlas().sprite_id(n));
    EXPECT_EQ(names.rect(names.sprite_id(n)).uv0, atlas().rect(atlas().sprite_id(n)).uv0);
  }
  std::vector<uint8_t> px;
  names.copy_sprite(names.sprite_id("coin"), px);  // nothing to copy, and no crash
  EXPECT_TRUE(px.empty());
}

TEST(GameIcons, HalfSizeCopyLooksLikeTheIcon) {
  // Small draws sample the half-size copy: it must hold the same picture, not a neighbour:
  // each of its pixels near the mean of the four full-size pixels it stands for.
  const auto& a = atlas();
  auto at = [&](glm::ivec2 p, int k) {
    return static_cast<double>(a.pixels()[(static_cast<size_t>(p.y) * a.size().x + p.x) * 4 + k]);
  };
  for (const std::string& name : required_names()) {
    const eng::SpriteRect& r = a.rect(a.sprite_id(name));
    EXPECT_NEAR((r.half_uv1.x - r.half_uv0.x) * 2, r.uv1.x - r.uv0.x, 1e-6f);
    const glm::ivec2 full = r.pos;
    const glm::ivec2 half = glm::ivec2(glm::round(r.half_uv0 * glm::vec2(a.size())));
    double diff = 0;
    int n = 0;
    for (int y = 0; y < r.size.y / 2; ++y)
      for (int x = 0; x < r.size.x / 2; ++x)
        for (int k = 0; k < 4; ++k, ++n) {
          glm::ivec2 f = full + 2 * glm::ivec2(x, y);
          double mean = (at(f, k) + at(f + glm::ivec2(1, 0), k) + at(f + glm::ivec2(0, 1), k) +
                         at(f + glm::ivec2(1, 1), k)) /
                        4;
          diff += std::abs(mean - at(half + glm::ivec2(x, y), k));
        }
    EXPECT_LT(diff / n, 6.0) << name;  // of 255
  }
}

// GL ES 3.0 promises textures of 2048 texels a side and no more: the icons and the glyphs
// together must fit, or a phone at that limit would show no interface at all.
TEST(GameIcons, TheInterfaceTextureFitsEveryGlEs3Device) {
  (void)atlas();  // the game's icons registered
  eng::InterfaceArt art = eng::make_interface_art({});
  ASSERT_TRUE(art.problem.empty()) << art.problem;
  EXPECT_LE(art.size.x, 2048);
  EXPECT_LE(art.size.y, 2048);
}

TEST(GameIcons, WritesTheAtlasForInspection) {
  // Kept beside the build so a person can look at the icons.
  const auto& a = atlas();
  std::string path = HV_BINARY_DIR "/game_icons.png";
  ASSERT_TRUE(
      stbi_write_png(path.c_str(), a.size().x, a.size().y, 4, a.pixels().data(), a.size().x * 4));
}

TEST(GameIcons, ALaterRowsRecipeIsPaintedLikeAnyOther) {
  test::ChangedTables t;
  const std::string code = "material_" + std::to_string(hv::resource_count());
  eng::Json sand = t.tables["materials.json"]["materials"][3];
  sand["code"] = code;
  sand["name_key"] = "Песок " + code;
  sand["text_key"] = "res_" + std::to_string(hv::resource_count() + 1);
  sand["limit_field"] = code + "_max";
  sand["cargo"]["object"] = "cargo_" + code;
  sand["icon"] = eng::Json::parse(R"({"shapes": [
      {"polygon": [[8, 84], [50, 24], [92, 84]], "colours": ["#f4dc9a", "#c9a45a"], "outline": true},
      {"ellipse": [50, 84], "radii": [42, 6], "colour": "#b08a44"},
      {"polyline": [[30, 66], [50, 48], [70, 66]], "width": 2, "colour": "#fff3d0"},
      {"arc": [50, 30], "radius": 12, "width": 3, "from": 200, "to": 340, "colour": "#e0c070"}]})");
  t.tables["materials.json"]["materials"].push_back(sand);
  eng::Json truck = t.tables["trucks.json"]["trucks"][0];
  truck["name"] = "Volvo " + std::to_string(hv::content().trucks.size());
  truck["text_key"] = "car_" + std::to_string(hv::content().trucks.size() + 1);
  t.tables["trucks.json"]["trucks"].push_back(truck);
  // Its picture is its model file: another truck's parts, all in a green of its own.
  eng::Json model = test::read_json(eng::source_tree() + "/data/models/truck_12.json");
  for (eng::Json& part : model["parts"]) part["colour"] = "#0b6e4fff";
  t.files["models/truck_" + std::to_string(hv::content().trucks.size()) + ".json"] = model;
  t.apply();
  hv::register_game_icons();
  ASSERT_TRUE(hv::game_icon_problems().empty()) << hv::game_icon_problems()[0].text();
  eng::SpriteAtlas a;
  a.build();
  const std::string truck_icon = "truck_" + std::to_string(hv::content().trucks.size() - 1);
  std::vector<uint8_t> mine, other;
  for (const std::string& name : {code, truck_icon}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(a.sprite_id(name));
    a.copy_sprite(a.sprite_id(name), mine);
    Coverage c = coverage_of(mine);
    EXPECT_GT(c.opaque_share, 0.12);
    EXPECT_TRUE(c.has_transparent);
    for (const std::string& o : a.names()) {
      if (o == name) continue;
      a.copy_sprite(a.sprite_id(o), other);
      EXPECT_GT(difference(mine, other), 0.02) << "looks like " << o;
    }
  }
}

// Where an icon's pixels are more than half covered.
std::vector<bool> mask_of(const std::vector<uint8_t>& px) {
  std::vector<bool> m(px.size() / 4);
  for (size_t i = 0; i < m.size(); ++i) m[i] = px[i * 4 + 3] > 127;
  return m;
}

TEST(GameIcons, EveryHouseKindsPictureHasAShapeOfItsOwn) {
  // Once every card of the house shop showed one picture in thirteen colours.
  const auto& a = atlas();
  std::vector<std::vector<bool>> masks;
  for (const hv::HouseKindInfo& h : hv::content().house_kinds) {
    std::vector<uint8_t> px;
    a.copy_sprite(a.sprite_id(h.template_name), px);
    masks.push_back(mask_of(px));
  }
  for (size_t i = 0; i < masks.size(); ++i)
    for (size_t j = i + 1; j < masks.size(); ++j) {
      long either = 0, one = 0;
      for (size_t k = 0; k < masks[i].size(); ++k) {
        either += masks[i][k] || masks[j][k];
        one += masks[i][k] != masks[j][k];
      }
      EXPECT_GT(static_cast<double>(one) / static_cast<double>(either), 0.08)
          << hv::content().house_kinds[i].template_name << " has the outline of "
          << hv::content().house_kinds[j].template_name;
    }
}

// The icons registered again from the tables in force, and the pixels of one of them
// (its width in `w`; 0 and no pixels when a table fault kept it from being painted).
std::vector<uint8_t> painted_alone(const std::string& name, int& w) {
  hv::register_game_icons();
  EXPECT_TRUE(hv::game_icon_problems().empty()) << hv::game_icon_problems()[0].text();
  eng::SpriteAtlas a;
  a.build();
  std::vector<uint8_t> px;
  w = 0;
  if (!a.sprite_id(name)) return px;
  a.copy_sprite(a.sprite_id(name), px);
  w = a.rect(a.sprite_id(name)).size.x;
  return px;
}

TEST(GameIcons, AHousesPictureIsPaintedFromItsModelFile) {
  // A tower and a long low shed in the first kind's model file: the picture follows.
  const std::string name = hv::content().house_kinds[0].template_name;
  std::vector<float> aspect;  // opaque width over height
  for (const char* size : {"[2, 12, 2]", "[12, 2, 3]"}) {
    SCOPED_TRACE(size);
    test::ChangedTables t;
    t.files["models/" + name + ".json"] = eng::Json::parse(
        std::string(
            R"({"parts": [{"kind": "box", "at": [0, 1, 0], "colour": "#d08040ff", "size": )") +
        size + "}]}");
    t.apply();
    int w = 0;
    const std::vector<uint8_t> px = painted_alone(name, w);
    ASSERT_GT(w, 0);
    const int h = static_cast<int>(px.size() / 4) / w;
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[(static_cast<size_t>(y) * w + x) * 4 + 3] > 200) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_GT(x1, x0);
    aspect.push_back(static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0));
  }
  EXPECT_LT(aspect[0], 0.6f) << "a tower is drawn tall";
  EXPECT_GT(aspect[1], 1.3f) << "a shed is drawn wide";
  hv::register_game_icons();
}

TEST(GameIcons, ATrucksPictureIsItsModelFileFrontToTheRight) {
  // Once the strip showed a box van for an open-bed truck: the picture is the model file
  // the road truck is made with. Here a low bed behind (-z) and a tall cab in front (+z).
  test::ChangedTables t;
  t.files["models/truck_0.json"] = eng::Json::parse(R"({"parts": [
      {"kind": "box", "at": [0, 0.5, -1.5], "size": [2, 1, 3], "colour": "#3060c0ff"},
      {"kind": "box", "at": [0, 1.5, 1], "size": [2, 3, 2], "colour": "#c03030ff"}]})");
  t.apply();
  int w = 0;
  const std::vector<uint8_t> px = painted_alone("truck_0", w);
  ASSERT_GT(w, 0);
  const int h = static_cast<int>(px.size() / 4) / w;
  // The rows covered in the picture's left and right thirds, and which colour is where.
  int left = 0, right = 0;
  double red_x = 0, blue_x = 0, reds = 0, blues = 0;
  for (int y = 0; y < h; ++y) {
    bool in_left = false, in_right = false;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      if (p[3] < 200) continue;
      in_left |= x < w / 3;
      in_right |= x > 2 * w / 3;
      if (p[0] > p[2] + 60) red_x += x, ++reds;
      if (p[2] > p[0] + 60) blue_x += x, ++blues;
    }
    left += in_left;
    right += in_right;
  }
  ASSERT_GT(reds, 0);
  ASSERT_GT(blues, 0);
  EXPECT_GT(red_x / reds, blue_x / blues) << "the cab is drawn in front, to the right";
  EXPECT_GT(right, left * 3 / 2) << "the tall cab on the right, the low bed on the left";
  hv::register_game_icons();
}

TEST(GameIcons, AFaultyRecipeIsNamedByTableRowAndField) {
  test::ChangedTables t;
  auto& mats = t.tables["materials.json"]["materials"];
  mats[2]["icon"] = {{"painter", "granite"}};
  mats[5]["icon"] =
      eng::Json::parse(R"({"shapes": [{"circle": [1], "radius": 3, "colour": "#fff"}]})");
  mats[6]["icon"] = eng::Json::parse(R"({"shapes": [{"blob": [1, 2]}]})");
  // A later truck with no picture made for it.
  const std::string pictureless = "trucks.json row " + std::to_string(hv::content().trucks.size());
  t.tables["trucks.json"]["trucks"].push_back(t.tables["trucks.json"]["trucks"][0]);
  t.tables["trucks.json"]["trucks"].back()["name"] = "Nameless";
  t.tables["trucks.json"]["trucks"].back()["text_key"] = "car_99";
  t.tables["house_kinds.json"]["house_kinds"][3]["template"] = "no_such_house";
  t.apply();
  hv::register_game_icons();
  std::set<std::string> found;
  for (const eng::DataProblem& p : hv::game_icon_problems())
    found.insert(p.file + " " + p.object + " " + p.field);
  EXPECT_EQ(found,
            (std::set<std::string>{"materials.json row 2 icon.painter",
                                   "materials.json row 5 icon.shapes[0].circle",
                                   "materials.json row 6 icon.shapes[0]", pictureless + " picture",
                                   "house_kinds.json row 3 template"}));
}

}  // namespace
