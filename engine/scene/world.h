#pragma once
// The world: every live object, the current scene, time, sequences, tweens and the
// frame loop. One world is current at a time (the game's, or a test's).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/data_problem.h"
#include "engine/scene/fwd.h"
#include "engine/time/game_time.h"
#include "engine/time/sequence.h"
#include "engine/time/tween.h"

namespace eng {

// A platform service plugged into the frame loop at fixed points.
class Service {
 public:
  virtual ~Service() = default;
  virtual void input_phase(World&) {}                // events into input, UI pointer events
  virtual void physics_phase(World&, float step) {}  // one physics step and its contact events
  virtual void commit_phase(World&) {}               // end-of-frame store commit
  virtual void durable_commit(World&) {}             // at pause and quit
  virtual void render_phase(World&) {}
  virtual void scene_unloaded(World&) {}  // the old scene's objects are gone
};

class World {
 public:
  // A step run outside the frame loop: what it destroys is deleted when the outermost
  // scope ends (or with the frame, when one is running), never while the step may still
  // be walking over it.
  class DestroyScope {
   public:
    explicit DestroyScope(World& w);
    ~DestroyScope();
    DestroyScope(const DestroyScope&) = delete;
    DestroyScope& operator=(const DestroyScope&) = delete;

   private:
    World& w_;
  };

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- objects
  Object* create(std::string name, Object* parent = nullptr);
  Object* get(ObjectId id) const;
  // First active object with this name; a path "a/b" walks from a top object.
  Object* find(std::string_view name_or_path) const;
  // Also inactive objects (driver and tests).
  Object* find_any(std::string_view name_or_path) const;
  Object* find_with_tag(std::string_view tag) const;
  std::vector<Object*> find_all_with_tag(std::string_view tag) const;
  // Marks the object and its children: their names and handles are gone at once. They
  // are deleted later, never inside the call: at the end of the frame, or when the
  // outermost DestroyScope ends outside a frame (loads, wakes, pause, quit and the
  // driver's calls run in one).
  void destroy(Object* o);
  void destroy_after(Object* o, float seconds);
  // Every top-level object, in creation order.
  std::vector<Object*> roots() const;
  // First live component of a type in the scene (object creation order).
  Component* find_component(std::string_view type_name) const;
  template <class T>
  T* find_component() const {
    for (Object* r : roots())
      if (T* t = r->get_in_children<T>()) return t;
    return nullptr;
  }

  // ---- templates
  // Places a copy of a template, named template name + "(Clone)", and wakes it.
  Object* spawn(const TemplateRef& t, const glm::vec3& pos, const glm::quat& rot,
                Object* parent = nullptr);
  Object* spawn(const TemplateRef& t, Object* parent = nullptr);
  // Copies a live object's tree (its data as loaded, plus its current transform).
  Object* spawn_copy(const Object& original, const glm::vec3& pos, const glm::quat& rot,
                     Object* parent = nullptr);

  // ---- scenes
  void set_build_list(std::vector<std::string> scenes);
  const std::vector<std::string>& build_list() const { return build_list_; }
  int scene_index(std::string_view name) const;
  const std::string& scene_name() const { return scene_name_; }
  int current_scene_index() const { return scene_index(scene_name_); }
  // Replaces the current scene at the end of the frame; persistent objects survive.
  void load_scene(std::string_view name);
  void load_scene(int build_index);
  // Loads now (outside a frame: start-up, tests). False with a logged problem on bad data.
  bool load_scene_now(std::string_view name);
  bool scene_change_pending() const { return !pending_scene_.empty(); }
  // For a scene that loaded but cannot be played (its truck cannot be built): back to the
  // scene the player came from, else the first of the build list, at the end of the frame.
  void leave_scene();
  // The last data problems of a failed load.
  const std::vector<DataProblem>& load_problems() const { return problems_; }

  // ---- time, sequences, tweens
  GameTime& time() { return time_; }
  const GameTime& time() const { return time_; }
  Tweens& tweens() { return tweens_; }
  void start_sequence(ObjectId owner, Sequence seq);
  size_t running_sequences() const { return sequences_.size(); }

  // ---- the frame loop
  // Runs one frame of the given real seconds. The order lives here and nowhere else.
  void run_frame(float real_seconds);
  void add_service(Service* s);
  void remove_service(Service* s);
  // Application notifications: to every live component, then a durable commit.
  void send_pause(bool paused);
  void send_quit();
  // Delivers a contact-begin to the live components of an object (physics calls it).
  void deliver_contact(ObjectId to, const ContactInfo& info);
  void deliver_pointer(ObjectId to, bool press, const PointerInfo& info);
  void deliver_visibility(ObjectId to, bool visible);
  bool in_frame() const { return in_frame_; }

  // ---- internals used by objects
  void hierarchy_changed() {
    lists_dirty_ = true;
    ++structure_version_;
  }
  // Changes whenever objects, components or active flags change.
  uint64_t structure_version() const { return structure_version_; }
  void rename(Object& o, const std::string& old_name);
  void retag(Object& o, const std::string& old_tag);
  void wake_tree(Object& o);
  void set_root(ObjectId id, bool is_root);
  // True while a file's objects are being built: nothing wakes then; wake_tree() wakes
  // the built objects once the build is over.
  bool building() const { return building_ > 0; }
  void begin_build() { ++building_; }
  void end_build();
  uint64_t next_creation_seq() { return ++creation_seq_; }
  // The JSON an object was made from (for copies).
  const Json* source_of(ObjectId id) const;
  void remember_source(ObjectId id, std::shared_ptr<const Json> src);

  static World* current();

 private:
  struct Slot {
    std::unique_ptr<Object> obj;
    uint32_t generation = 1;
    bool marked = false;
  };
  struct SeqEntry {
    ObjectId owner;
    Sequence::Handle h;
  };
  struct DelayedDestroy {
    ObjectId id;
    double at;
  };
  void mark_destroyed(Object* o);
  Object* lookup(std::string_view path, bool active_only) const;
  void wake_walk(Object& root);
  void flush_destroyed();
  // Deletes what was destroyed, unless a frame or a scope is still running.
  void settle();
  void check_slots() const;
  void rebuild_lists();
  void run_sequences();
  void unload_scene();
  void change_scene(const std::string& next);
  template <class F>
  void each_live(const std::vector<Component*>& list, F&& f);

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  // Destroyed top objects and names stay in their lists until half of a list is dead,
  // then leave it in one pass: destroying many objects one by one stays linear. Every
  // reader skips ids that no longer resolve.
  std::vector<ObjectId> roots_;
  size_t dead_roots_ = 0;
  std::vector<ObjectId> doomed_;
  std::vector<DelayedDestroy> delayed_;
  // Looked up by string_view without building a string: finds run every frame.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct IdBucket {
    std::vector<ObjectId> ids;  // in no particular order
    size_t dead = 0;
  };
  using NameIndex = std::unordered_map<std::string, IdBucket, NameHash, std::equal_to<>>;
  void index_drop(NameIndex& m, const std::string& key, ObjectId id, bool destroyed);
  void drop_dead_roots();
  NameIndex by_name_;
  NameIndex by_tag_;
  std::unordered_map<ObjectId, std::shared_ptr<const Json>> sources_;
  // Components of classes that step, in creation order; and those of them that take part
  // in each pass (a button that only answers presses costs a frame nothing).
  std::vector<Component*> live_;
  std::vector<Component*> fixed_, frame_, late_;
  std::vector<Component*> unstarted_;
  uint64_t start_checked_ = ~0ull;  // the structure version the start step last looked at
  std::vector<Component*> starting_;
  bool lists_dirty_ = true;
  uint64_t structure_version_ = 0;
  std::vector<SeqEntry> sequences_;
  std::vector<Service*> services_;
  std::vector<std::string> build_list_;
  std::string scene_name_;
  std::string pending_scene_;
  std::string came_from_;  // the scene before the current one
  std::vector<DataProblem> problems_;
  GameTime time_;
  Tweens tweens_;
  uint64_t creation_seq_ = 0;
  bool in_frame_ = false;
  int building_ = 0;
  int defer_depth_ = 0;  // open DestroyScopes: deletion waits for the outermost to end
  int walking_ = 0;      // walks over the live list or a tree in progress (debug checks)
  World* previous_ = nullptr;
};

// The current world (the game's one, or a test's).
World& world();
inline GameTime& game_time() {
  return world().time();
}

}  // namespace eng
