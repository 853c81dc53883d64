// What the game plays: stings that duck the music, one loop at a time with fades, the
// player's two switches (stored), and looping effects that ramp in and out.
#include "core/game_audio.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "core/game_sounds.h"
#include "engine/audio/audio_source.h"

namespace {

class GameAudioTest : public CoreTest {
 protected:
  GameAudioTest() {
    hv::register_game_sounds();
    hv::reset_game_audio();
    eng::take_started_clips();
  }
  ~GameAudioTest() override { hv::reset_game_audio(); }
  // Real seconds of the audio's fades, a frame at a time.
  static void pass(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
      hv::update_game_audio(1.0f / 60.0f);
  }
  static int started(const std::string& name) {
    std::vector<std::string> s = eng::take_started_clips();
    return static_cast<int>(std::count(s.begin(), s.end(), name));
  }
};

TEST_F(GameAudioTest, AStingDucksTheMusicWhichComesBackAfterIt) {
  hv::play_music("music_town");
  EXPECT_EQ(started("music_town"), 1);
  EXPECT_LT(hv::music_level(), 0.05f) << "a track fades in, it does not jump in";
  pass(1.0f);
  EXPECT_NEAR(hv::music_level(), 1.0f, 1e-4f);
  hv::play_sting("success");
  EXPECT_EQ(started("success"), 1);
  pass(0.2f);
  EXPECT_LT(hv::music_level(), 0.35f) << "under the sting";
  pass(0.4f);  // the jingle is 0.78 s long: the music still waits
  EXPECT_LT(hv::music_level(), 0.35f);
  pass(1.2f);
  EXPECT_NEAR(hv::music_level(), 1.0f, 1e-4f) << "back once the sting is over";
}

TEST_F(GameAudioTest, OneLoopAtATimeTheSameGoesOnAnotherTakesOver) {
  hv::play_music("music_town");
  pass(1.0f);
  hv::play_music("music_town");  // the next town scene: the loop goes on
  EXPECT_EQ(started("music_town"), 1);
  EXPECT_NEAR(hv::music_level(), 1.0f, 1e-4f);
  hv::play_music("music_road");
  EXPECT_EQ(started("music_road"), 1);
  EXPECT_EQ(hv::music_playing(), "music_road");
  pass(0.4f);
  EXPECT_GT(hv::music_level(), 0.3f);
  EXPECT_LT(hv::music_level(), 0.7f) << "halfway through the crossfade";
  pass(1.0f);
  EXPECT_NEAR(hv::music_level(), 1.0f, 1e-4f);
  hv::play_music("");
  pass(1.0f);
  EXPECT_EQ(hv::music_playing(), "");
  EXPECT_EQ(hv::music_level(), 0.0f);
  hv::play_music("no_such_track");  // a name without a clip plays nothing, and says so once
  EXPECT_EQ(hv::music_playing(), "");
}

TEST_F(GameAudioTest, TheSwitchesAreStoredUnderKeysOfOursAndHeardAtOnce) {
  EXPECT_TRUE(hv::sound_on()) << "absent keys: on";
  EXPECT_TRUE(hv::music_on());
  hv::set_sound_on(false);
  EXPECT_EQ(eng::prefs().get_int(hv::kSoundSwitchKey), 0);
  hv::play_sound("click");
  hv::play_sting("failure");
  EXPECT_TRUE(eng::take_started_clips().empty()) << "nothing plays with the sound off";
  EXPECT_EQ(hv::effects_gain(), 0.0f);
  hv::set_sound_on(true);
  EXPECT_EQ(eng::prefs().get_int(hv::kSoundSwitchKey), 1);
  hv::play_sound("click");
  EXPECT_EQ(started("click"), 1);

  hv::set_music_on(false);
  EXPECT_EQ(eng::prefs().get_int(hv::kMusicSwitchKey), 0);
  hv::play_music("music_garage");
  EXPECT_EQ(started("music_garage"), 0) << "nothing starts with the music off";
  pass(1.0f);
  EXPECT_EQ(hv::music_level(), 0.0f);
  hv::set_music_on(true);  // the scene's track starts now, fading in
  EXPECT_EQ(started("music_garage"), 1);
  pass(1.0f);
  EXPECT_NEAR(hv::music_level(), 1.0f, 1e-4f);

  // A new game reads them from the store.
  eng::prefs().set_int(hv::kMusicSwitchKey, 0);
  hv::reset_game_audio();
  EXPECT_FALSE(hv::music_on());
}

TEST_F(GameAudioTest, ALoopingEffectRampsInAndOutAndFallsQuietWhileTheGameIsHeld) {
  hv::LoopVoice v;
  v.set_clip("engine");
  v.follow(0.0f, 1.0f, 1.0f / 60.0f);
  EXPECT_FALSE(v.playing()) << "silent: not started";
  v.follow(0.8f, 1.2f, 1.0f / 60.0f);
  EXPECT_TRUE(v.playing());
  EXPECT_EQ(started("engine"), 1);
  EXPECT_GT(v.level(), 0.0f);
  EXPECT_LT(v.level(), 0.4f) << "ramps up over a few frames, no click";
  for (int i = 0; i < 10; ++i) v.follow(0.8f, 1.2f, 1.0f / 60.0f);
  EXPECT_NEAR(v.level(), 0.8f, 1e-4f);
  EXPECT_NEAR(v.source().pitch(), 1.2f, 1e-4f);
  EXPECT_NEAR(v.source().volume(), 0.8f, 1e-4f);
  // Held at a time scale of 0 (the settings window), the engine falls quiet, then stops.
  world.time().set_scale(0.0f);
  for (int i = 0; i < 10; ++i) v.follow(0.8f, 1.2f, 1.0f / 60.0f);
  EXPECT_EQ(v.level(), 0.0f);
  EXPECT_FALSE(v.playing());
  world.time().set_scale(1.0f);
  v.follow(0.5f, 1.0f, 1.0f / 60.0f);
  EXPECT_TRUE(v.playing());
  EXPECT_EQ(started("engine"), 1) << "and starts again when the game goes on";
}

}  // namespace
