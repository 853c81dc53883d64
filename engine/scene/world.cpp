#include "engine/scene/world.h"

#include <algorithm>
#include <cassert>

#include "engine/platform/log.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"

namespace eng {
namespace {
World* g_current = nullptr;
}

World* World::current() {
  return g_current;
}

World& world() {
  if (!g_current) {
    static World fallback;  // only when nothing made a world yet
  }
  return *g_current;
}

std::string DataProblem::text() const {
  std::string t = file;
  if (!object.empty()) t += ": object \"" + object + "\"";
  if (!component.empty()) t += ", component " + component;
  if (!field.empty()) t += ", field " + field;
  return t + ": " + message;
}

World::DestroyScope::DestroyScope(World& w) : w_(w) {
  ++w_.defer_depth_;
}

World::DestroyScope::~DestroyScope() {
  assert(w_.defer_depth_ > 0);
  --w_.defer_depth_;
  w_.settle();
}

void World::settle() {
  if (!in_frame_ && defer_depth_ == 0 && !building_ && !doomed_.empty()) flush_destroyed();
}

void World::end_build() {
  assert(building_ > 0 && "end_build without begin_build");
  --building_;
}

// The slots and the object ids agree: every object sits in the slot its id names, a free
// slot holds nothing, a marked slot holds a destroyed object waiting to be deleted.
void World::check_slots() const {
#ifndef NDEBUG
  for (size_t i = 1; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    assert(s.generation != 0);
    if (!s.obj) continue;
    assert(s.obj->id_.index == i && s.obj->id_.generation == s.generation);
    assert(s.marked == s.obj->destroyed_);
  }
  for (uint32_t i : free_) assert(i < slots_.size() && !slots_[i].obj);
#endif
}

World::World() {
  previous_ = g_current;
  g_current = this;
  slots_.emplace_back();  // index 0 stands for "no object"
}

World::~World() {
  for (auto& s : sequences_)
    if (s.h) s.h.destroy();
  sequences_.clear();
  tweens_.clear_all();
  // Delete children before parents is not needed: objects own no memory of each other.
  for (auto& s : slots_)
    if (s.obj)
      for (auto& c : s.obj->components_)
        if (c->woke_) c->on_destroy();
  slots_.clear();
  if (g_current == this) g_current = previous_;
}

Object* World::create(std::string name, Object* parent) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  assert(!s.obj && s.generation != 0 && "a free slot holds no object");
  ObjectId id{index, s.generation};
  s.obj = std::make_unique<Object>(*this, id, std::move(name));
  s.marked = false;
  Object* o = s.obj.get();
  by_name_[o->name_].ids.push_back(id);
  if (parent) {
    o->parent_ = parent->id();
    parent->children_.push_back(id);
    o->active_in_hierarchy_ = parent->active_in_hierarchy_;
  } else {
    roots_.push_back(id);
  }
  hierarchy_changed();
  return o;
}

Object* World::get(ObjectId id) const {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  if (s.generation != id.generation || s.marked || !s.obj) return nullptr;
  assert(s.obj->id_ == id && !s.obj->destroyed_);
  return s.obj.get();
}

static std::string_view first_part(std::string_view& path) {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  return head;
}

// The first-made object at a name or path; a path starts at a top object, a bare name
// finds any object.
Object* World::lookup(std::string_view path, bool active_only) const {
  std::string_view rest = path;
  std::string_view head = first_part(rest);
  auto it = by_name_.find(head);
  if (it == by_name_.end()) return nullptr;
  Object* best = nullptr;
  for (ObjectId id : it->second.ids) {
    Object* o = get(id);
    if (!o || (!rest.empty() && o->parent())) continue;
    Object* target = rest.empty() ? o : o->find_child(rest);
    if (!target || (active_only && !target->active_in_hierarchy())) continue;
    if (!best || target->created_seq_ < best->created_seq_) best = target;
  }
  return best;
}

Object* World::find_any(std::string_view path) const {
  return lookup(path, false);
}
Object* World::find(std::string_view path) const {
  return lookup(path, true);
}

Object* World::find_with_tag(std::string_view tag) const {
  auto it = by_tag_.find(tag);
  if (it == by_tag_.end()) return nullptr;
  Object* best = nullptr;
  for (ObjectId id : it->second.ids) {
    Object* o = get(id);
    if (o && o->active_in_hierarchy() && (!best || o->created_seq_ < best->created_seq_)) best = o;
  }
  return best;
}

std::vector<Object*> World::find_all_with_tag(std::string_view tag) const {
  std::vector<Object*> out;
  auto it = by_tag_.find(tag);
  if (it == by_tag_.end()) return out;
  for (ObjectId id : it->second.ids)
    if (Object* o = get(id); o && o->active_in_hierarchy()) out.push_back(o);
  std::sort(out.begin(), out.end(),
            [](Object* a, Object* b) { return a->created_seq_ < b->created_seq_; });
  return out;
}

// A renamed object leaves its old name at once (it was most likely just made, so it is
// looked for from the back); a destroyed one is only counted dead until half the bucket is.
void World::index_drop(NameIndex& m, const std::string& key, ObjectId id, bool destroyed) {
  auto it = m.find(key);
  if (it == m.end()) return;
  IdBucket& b = it->second;
  if (destroyed) {
    if (2 * ++b.dead >= b.ids.size()) {
      std::erase_if(b.ids, [this](ObjectId i) { return !get(i); });
      b.dead = 0;
    }
  } else if (auto at = std::find(b.ids.rbegin(), b.ids.rend(), id); at != b.ids.rend()) {
    *at = b.ids.back();
    b.ids.pop_back();
  }
  if (b.ids.empty()) m.erase(it);
}

void World::rename(Object& o, const std::string& old_name) {
  if (o.destroyed_) return;  // it left the index when it was destroyed
  index_drop(by_name_, old_name, o.id(), false);
  by_name_[o.name_].ids.push_back(o.id());
}

void World::retag(Object& o, const std::string& old_tag) {
  if (o.destroyed_) return;
  if (!old_tag.empty()) index_drop(by_tag_, old_tag, o.id(), false);
  if (!o.tag_.empty()) by_tag_[o.tag_].ids.push_back(o.id());
}

void World::set_root(ObjectId id, bool is_root) {
  if (auto at = std::find(roots_.rbegin(), roots_.rend(), id); at != roots_.rend())
    roots_.erase(std::next(at).base());
  if (is_root) roots_.push_back(id);
  hierarchy_changed();
}

void World::drop_dead_roots() {
  std::erase_if(roots_, [this](ObjectId id) { return !get(id); });
  dead_roots_ = 0;
}

std::vector<Object*> World::roots() const {
  std::vector<Object*> out;
  out.reserve(roots_.size());
  for (ObjectId id : roots_)
    if (Object* o = get(id)) out.push_back(o);
  return out;
}

Component* World::find_component(std::string_view type_name) const {
  Component* best = nullptr;
  uint64_t best_seq = ~0ull;
  for (const Slot& s : slots_) {
    if (!s.obj || s.marked || !s.obj->active_in_hierarchy()) continue;
    if (s.obj->created_seq_ >= best_seq) continue;
    if (Component* c = s.obj->get_by_type_name(type_name)) {
      best = c;
      best_seq = s.obj->created_seq_;
    }
  }
  return best;
}

// Marks now: the name and the handle are gone at once, deletion waits for the frame's end.
void World::mark_destroyed(Object* o) {
  if (!o || o->destroyed_) return;
  for (size_t i = 0; i < o->children_.size(); ++i) mark_destroyed(get(o->children_[i]));
  o->destroyed_ = true;
  Slot& s = slots_[o->id_.index];
  s.marked = true;
  index_drop(by_name_, o->name_, o->id_, true);
  if (!o->tag_.empty()) index_drop(by_tag_, o->tag_, o->id_, true);
  doomed_.push_back(o->id_);
  hierarchy_changed();
}

void World::destroy(Object* o) {
  if (!o || o->destroyed_) return;
  Object* p = o->parent();
  if (p) {
    // Children are most often destroyed newest first.
    auto& v = p->children_;
    if (auto at = std::find(v.rbegin(), v.rend(), o->id_); at != v.rend())
      v.erase(std::next(at).base());
  }
  mark_destroyed(o);
  if (!p && 2 * ++dead_roots_ >= roots_.size()) drop_dead_roots();
  // Never deleted here: whoever called may still be walking over it. A frame's end or
  // the end of the step's scope deletes it.
}

void World::destroy_after(Object* o, float seconds) {
  if (!o) return;
  if (seconds <= 0) {
    destroy(o);
    return;
  }
  delayed_.push_back({o->id(), time_.now_ + seconds});
}

void World::flush_destroyed() {
  assert(walking_ == 0 && "objects are deleted only when no walk is in progress");
  for (ObjectId id : doomed_) {
    (void)id;
    assert(
        id.index < slots_.size() &&
        (!slots_[id.index].obj || (slots_[id.index].marked && slots_[id.index].obj->destroyed_)));
  }
  // Steps first, so a component's on_destroy may still look at its neighbours.
  for (size_t i = 0; i < doomed_.size(); ++i) {
    Slot& s = slots_[doomed_[i].index];
    if (!s.obj) continue;
    for (auto& c : s.obj->components_) {
      if (c->enable_sent_) {
        c->enable_sent_ = false;
        c->on_disable();
      }
      if (c->woke_) c->on_destroy();
    }
  }
  if (tweens_.count() > 0)
    tweens_.clear_for_targets([this](ObjectId t) {
      return t.index < slots_.size() && slots_[t.index].marked &&
             slots_[t.index].generation == t.generation;
    });
  for (ObjectId id : doomed_) {
    Slot& s = slots_[id.index];
    if (!s.obj) continue;
    sources_.erase(id);
    s.obj.reset();
    s.marked = false;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    free_.push_back(id.index);
  }
  doomed_.clear();
  if (dead_roots_ > 0) drop_dead_roots();
  hierarchy_changed();
  check_slots();
}

void World::wake_tree(Object& root) {
  if (building_) return;
  DestroyScope scope(*this);  // a wake step may destroy objects this walk still holds
  wake_walk(root);
}

void World::wake_walk(Object& root) {
  ++walking_;
  std::vector<ObjectId> order;
  std::vector<ObjectId> stack{root.id()};
  while (!stack.empty()) {
    ObjectId id = stack.back();
    stack.pop_back();
    Object* o = get(id);
    if (!o || !o->active_in_hierarchy()) continue;
    order.push_back(id);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  for (ObjectId id : order) {
    Object* o = get(id);
    if (!o || !o->active_in_hierarchy()) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (!c->enabled_) continue;
      if (!c->woke_) {
        c->woke_ = true;
        c->on_wake();
      }
      if (!get(id) || !o->active_in_hierarchy()) break;
      if (c->enabled_ && !c->enable_sent_) {
        c->enable_sent_ = true;
        c->on_enable();
      }
    }
  }
  --walking_;
  hierarchy_changed();
}

const Json* World::source_of(ObjectId id) const {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : it->second.get();
}

void World::remember_source(ObjectId id, std::shared_ptr<const Json> src) {
  sources_[id] = std::move(src);
}

Object* World::spawn(const TemplateRef& t, Object* parent) {
  std::vector<DataProblem> problems;
  begin_build();
  Object* o = build_template(*this, t.name, parent, problems);
  end_build();
  if (!o) {
    for (auto& p : problems) log_problem(p.text());
    return nullptr;
  }
  o->set_name(o->name() + "(Clone)");
  wake_tree(*o);
  return get(o->id()) ? o : nullptr;
}

Object* World::spawn(const TemplateRef& t, const glm::vec3& pos, const glm::quat& rot,
                     Object* parent) {
  std::vector<DataProblem> problems;
  begin_build();
  Object* o = build_template(*this, t.name, parent, problems);
  end_build();
  if (!o) {
    for (auto& p : problems) log_problem(p.text());
    return nullptr;
  }
  o->set_name(o->name() + "(Clone)");
  o->set_world_position(pos);
  o->set_world_rotation(rot);
  wake_tree(*o);
  return get(o->id()) ? o : nullptr;
}

Object* World::spawn_copy(const Object& original, const glm::vec3& pos, const glm::quat& rot,
                          Object* parent) {
  const Json* src = source_of(original.id());
  if (!src) {
    log_problem("spawn_copy: " + original.name() + " was not made from data and cannot be copied");
    return nullptr;
  }
  // The copy is made as a template instance of the object's own data.
  std::vector<DataProblem> problems;
  begin_build();
  Object* o = build_template_json(*this, *src, original.name(), parent, problems);
  end_build();
  if (!o) {
    for (auto& p : problems) log_problem(p.text());
    return nullptr;
  }
  o->set_name(original.name() + "(Clone)");
  o->set_local_scale(original.local_scale());
  o->set_world_position(pos);
  o->set_world_rotation(rot);
  wake_tree(*o);
  return get(o->id()) ? o : nullptr;
}

void World::set_build_list(std::vector<std::string> scenes) {
  build_list_ = std::move(scenes);
}

int World::scene_index(std::string_view name) const {
  for (size_t i = 0; i < build_list_.size(); ++i)
    if (build_list_[i] == name) return static_cast<int>(i);
  return -1;
}

void World::load_scene(std::string_view name) {
  pending_scene_ = std::string(name);
}

void World::load_scene(int build_index) {
  if (build_index < 0 || build_index >= static_cast<int>(build_list_.size())) {
    log_problem("load_scene: no scene at build index " + std::to_string(build_index));
    // The caller has put up its loading screen: a fresh copy of this scene takes it down.
    pending_scene_ = scene_name_;
    return;
  }
  pending_scene_ = build_list_[build_index];
}

void World::leave_scene() {
  std::string back = came_from_;
  if (back.empty() || back == scene_name_)
    back = build_list_.empty() ? scene_name_ : build_list_.front();
  log_problem("Scene \"" + scene_name_ + "\" cannot be played; back to \"" + back + "\"");
  pending_scene_ = back;
}

// A scene that cannot be loaded sends the player back where they came from (or to the
// first scene of the build list), freshly loaded, so no loading screen stays up.
void World::change_scene(const std::string& next) {
  std::string from = scene_name_;
  if (load_scene_now(next)) {
    if (next != from) came_from_ = from;
    return;
  }
  std::vector<std::string> tried{next};
  for (const std::string& back :
       {from, build_list_.empty() ? std::string() : build_list_.front()}) {
    if (back.empty() || std::find(tried.begin(), tried.end(), back) != tried.end()) continue;
    tried.push_back(back);
    log_problem("Scene \"" + next + "\" cannot be loaded; back to \"" + back + "\"");
    if (load_scene_now(back)) return;
  }
  log_problem("Scene \"" + next + "\" cannot be loaded, and no scene to go back to loads");
}

void World::unload_scene() {
  for (ObjectId id : std::vector<ObjectId>(roots_)) {
    Object* o = get(id);
    if (o && !o->persistent_) destroy(o);
  }
  // Sequences of the old scene end with it.
  for (auto& s : sequences_)
    if (s.h && !get(s.owner)) {
      s.h.destroy();
      s.h = nullptr;
    }
  flush_destroyed();
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [this](const DelayedDestroy& d) { return !get(d.id); }),
                 delayed_.end());
  for (Service* s : services_) s->scene_unloaded(*this);
}

bool World::load_scene_now(std::string_view name) {
  problems_.clear();
  std::string n(name);
  // Check the file before the old scene goes, so bad data never leaves an empty world.
  std::string err;
  if (!data_json("scenes/" + n + ".json", &err)) {
    problems_.push_back({"scenes/" + n + ".json", "", "", "", err});
    for (auto& p : problems_) log_problem(p.text());
    return false;
  }
  unload_scene();
  std::vector<ObjectId> roots;
  begin_build();
  bool ok = build_scene(*this, n, problems_, &roots);
  end_build();
  if (!ok) {
    for (auto& p : problems_) log_problem(p.text());
    return false;
  }
  scene_name_ = n;
  DestroyScope scope(*this);
  for (ObjectId id : roots)
    if (Object* o = get(id)) wake_tree(*o);
  return true;
}

void World::start_sequence(ObjectId owner, Sequence seq) {
  Sequence::Handle h = seq.release();
  if (!h) return;
  h.promise().suspended_frame = time_.frame_;
  h.promise().wake_at = time_.now_;
  h.resume();  // runs to its first wait at once
  if (h.done()) {
    h.destroy();
    return;
  }
  sequences_.push_back({owner, h});
}

void World::run_sequences() {
  size_t n = sequences_.size();
  for (size_t i = 0; i < n; ++i) {
    Sequence::Handle h = sequences_[i].h;
    if (!h) continue;
    if (!get(sequences_[i].owner)) {
      h.destroy();
      sequences_[i].h = nullptr;
      continue;
    }
    auto& p = h.promise();
    if (p.suspended_frame >= time_.frame_ || time_.now_ < p.wake_at) continue;
    h.resume();  // may start more sequences: they go past n and run next frame
    if (h.done()) {
      h.destroy();
      sequences_[i].h = nullptr;
    }
  }
  sequences_.erase(
      std::remove_if(sequences_.begin(), sequences_.end(), [](const SeqEntry& e) { return !e.h; }),
      sequences_.end());
}

void World::rebuild_lists() {
  live_.clear();
  for (Slot& s : slots_) {
    if (!s.obj || s.marked) continue;
    for (auto& c : s.obj->components_)
      if (!c->type_ || c->type_->steps) live_.push_back(c.get());
  }
  std::stable_sort(live_.begin(), live_.end(), [](Component* a, Component* b) {
    return a->owner_->created_seq_ < b->owner_->created_seq_;
  });
  fixed_.clear();
  frame_.clear();
  late_.clear();
  unstarted_.clear();
  for (Component* c : live_) {
    uint8_t h = c->type_ ? c->type_->hooks : 0xff;
    if (h & kFixedHook) fixed_.push_back(c);
    if (h & kFrameHook) frame_.push_back(c);
    if (h & kLateHook) late_.push_back(c);
    if (!c->started_) unstarted_.push_back(c);
  }
  lists_dirty_ = false;
}

template <class F>
void World::each_live(const std::vector<Component*>& list, F&& f) {
  if (lists_dirty_) rebuild_lists();
  // The list stays as it is during the pass; changes take effect at the next pass.
  ++walking_;
  size_t n = list.size();
  for (size_t i = 0; i < n && i < list.size(); ++i) {
    Component* c = list[i];
    if (c->owner_->destroyed_ || !c->enabled_ || !c->owner_->active_in_hierarchy_) continue;
    f(c);
  }
  --walking_;
}

void World::run_frame(float real_seconds) {
  assert(!in_frame_ && "run_frame inside a frame");
  assert(walking_ == 0 && !building_ && "run_frame from a step or a build");
  in_frame_ = true;
  if (real_seconds < 0) real_seconds = 0;
  time_.unscaled_delta_ = real_seconds;
  time_.delta_ = real_seconds * time_.scale_;
  time_.now_ += time_.delta_;
  time_.unscaled_now_ += real_seconds;
  ++time_.frame_;

  // 1. input events, UI pointer events
  for (Service* s : services_) s->input_phase(*this);
  // 2. start steps for components that have not started
  if (lists_dirty_) rebuild_lists();
  starting_.clear();
  // Whether a component may start changes only with the objects (woken, enabled, active,
  // destroyed), each of which moves the structure version: an unchanged world has nothing
  // new to start.
  if (start_checked_ != structure_version_) {
    start_checked_ = structure_version_;
    for (Component* c : unstarted_)
      if (!c->started_ && c->woke_ && c->enabled_ && c->owner_->active_in_hierarchy() &&
          !c->owner_->destroyed_)
        starting_.push_back(c);
  }
  if (!starting_.empty()) {
    for (Component* c : starting_) {
      if (c->started_ || c->owner_->destroyed_ || !c->is_live()) continue;
      c->started_ = true;
      c->on_start();
    }
    // What started leaves the list (a start that changed the objects rebuilt it anyway).
    if (!lists_dirty_) std::erase_if(unstarted_, [](const Component* c) { return c->started_; });
  }
  // 3. fixed steps: components, physics, contact events
  time_.accumulator_ += time_.delta_;
  int steps = 0;
  while (time_.accumulator_ >= GameTime::kFixedStep - 1e-9) {
    if (steps == GameTime::kMaxFixedStepsPerFrame) {
      time_.accumulator_ = 0;  // too far behind: drop the lag instead of spiralling
      break;
    }
    time_.in_fixed_step_ = true;
    each_live(fixed_, [](Component* c) {
      if (c->started_) c->on_fixed_step();
    });
    for (Service* s : services_) s->physics_phase(*this, GameTime::kFixedStep);
    time_.in_fixed_step_ = false;
    time_.accumulator_ -= GameTime::kFixedStep;
    ++steps;
  }
  // 4. frame steps
  each_live(frame_, [](Component* c) {
    if (c->started_) c->on_frame();
  });
  // 5. timed sequences whose wait is over
  run_sequences();
  // 6. tweens
  tweens_.advance(time_.delta_);
  // 7. late steps
  each_live(late_, [](Component* c) {
    if (c->started_) c->on_late_step();
  });
  // 8. deferred destroys, then a requested scene change
  if (!delayed_.empty()) {
    for (size_t i = 0; i < delayed_.size(); ++i)
      if (time_.now_ >= delayed_[i].at) {
        destroy(get(delayed_[i].id));
        delayed_[i].id = {};
      }
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [](const DelayedDestroy& d) { return !d.id; }),
                   delayed_.end());
  }
  if (!doomed_.empty()) flush_destroyed();
  if (!pending_scene_.empty()) {
    std::string next = std::move(pending_scene_);
    pending_scene_.clear();
    in_frame_ = false;
    change_scene(next);
    in_frame_ = true;
  }
  // 9. the store's commit
  for (Service* s : services_) s->commit_phase(*this);
  in_frame_ = false;
  // 10. rendering (what a visibility step destroys goes right after)
  DestroyScope scope(*this);
  for (Service* s : services_) s->render_phase(*this);
}

void World::add_service(Service* s) {
  if (std::find(services_.begin(), services_.end(), s) == services_.end()) services_.push_back(s);
}

void World::remove_service(Service* s) {
  services_.erase(std::remove(services_.begin(), services_.end(), s), services_.end());
}

void World::send_pause(bool paused) {
  {
    DestroyScope scope(*this);
    each_live(live_, [paused](Component* c) { c->on_app_pause(paused); });
  }
  if (paused)
    for (Service* s : services_) s->durable_commit(*this);
}

void World::send_quit() {
  {
    DestroyScope scope(*this);
    each_live(live_, [](Component* c) { c->on_app_quit(); });
  }
  for (Service* s : services_) s->durable_commit(*this);
}

void World::deliver_contact(ObjectId to, const ContactInfo& info) {
  Object* o = get(to);
  if (!o || !o->active_in_hierarchy()) return;
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (c->is_live() && c->woke_) c->on_contact_begin(info);
    if (!get(to)) return;
  }
}

void World::deliver_pointer(ObjectId to, bool press, const PointerInfo& info) {
  Object* o = get(to);
  if (!o || !o->active_in_hierarchy()) return;
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (!c->is_live() || !c->woke_) continue;
    if (press)
      c->on_pointer_press(info);
    else
      c->on_pointer_release(info);
    if (!get(to)) return;
  }
}

void World::deliver_visibility(ObjectId to, bool visible) {
  Object* o = get(to);
  if (!o) return;
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (!c->enabled_ || !c->woke_) continue;
    if (visible)
      c->on_became_visible();
    else
      c->on_became_invisible();
    if (!get(to)) return;
  }
}

}  // namespace eng
