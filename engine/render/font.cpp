/*
 * Turns UTF-8 text into line breaks, measurements and textured glyph quads, using stb_truetype
 * metrics and one atlas shared by two faces at four sizes. A successful load comes first: it reads
 * both fonts, tabulates glyph indices and advances by slot, and packs the atlas if asked. measure
 * and layout then share Impl::run, which decodes, breaks lines, aligns and, for layout with an
 * atlas, emits quads. Slot numbers follow the order of kRanges and index the per-glyph tables, so
 * code that fills a table must walk the ranges in that order.
 */
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/platform/log.h"

namespace eng {

namespace {

// Code points we pack: ASCII and Cyrillic (the game's two languages), plus Latin-1
// and the punctuation Russian texts use (« » — … №, the rouble sign).
struct Range {
  // The run is consecutive: {32, 95} covers 32 to 126.
  char32_t first;
  int count;
};
constexpr Range kRanges[] = {{32, 95},     {0x0400, 96}, {0x00A0, 96},
                             {0x2010, 24}, {0x2116, 1},  {0x20BD, 1}};
constexpr int kRangeCount = static_cast<int>(std::size(kRanges));
constexpr int slot_total() {
  int n = 0;
  for (const Range& r : kRanges) n += r.count;
  return n;
}
// 95 + 96 + 96 + 24 + 1 + 1 = 313, worked out at compile time because it sizes the arrays in Face.
constexpr int kSlots = slot_total();

// Packed sizes: a text uses the smallest at least its own size, scaled down by the GPU.
constexpr float kPackSizes[] = {16, 26, 40, 64};
constexpr int kPackCount = static_cast<int>(std::size(kPackSizes));
constexpr int kAtlasWidth = 2048;
constexpr int kAtlasHeight = 2048;

// Ranges are laid end to end: U+0410 is 16 into the second, so its slot is 95 + 16 = 111. A code
// point outside them gives -1.
int slot_of(char32_t cp) {
  int offset = 0;
  for (const Range& r : kRanges) {
    if (cp >= r.first && cp < r.first + static_cast<char32_t>(r.count))
      return offset + static_cast<int>(cp - r.first);
    offset += r.count;
  }
  return -1;
}

bool read_file(const std::string& path, std::vector<unsigned char>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !out.empty();
}

// A line feed counts as a control too, so code that breaks lines must test for it first.
bool is_control(char32_t cp) {
  return cp < 32 || cp == 0x7F;
}

}  // namespace

// Appends to out without clearing it. On malformed input it emits one U+FFFD and moves on by a
// single byte, so a bad lead byte cannot swallow the valid characters after it.
void decode_utf8(std::string_view s, std::vector<char32_t>& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    // The lead byte's high bits give the length: 0xD0 >> 5 is 6, so two bytes. A stray
    // continuation byte matches nothing and gets 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: D0 96 starts as 0x10, shifts to 0x400 and gains
      // 0x16, giving 0x416.
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F, below the two-byte minimum of 0x80, so it is rejected as overlong.
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
}

struct FontLibrary::Impl {
  struct Face {
    // The stbtt_fontinfo points into these bytes instead of copying them, so they must stay in
    // place as long as info is used.
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    // In unscaled font units. Descent is normally negative, which is why line heights subtract it.
    int ascent = 0, descent = 0, gap = 0;
    // Glyph index by slot; 0 means the font lacks the character.
    int glyph[kSlots] = {};
    int advance[kSlots] = {};
    stbtt_packedchar packed[kPackCount][kSlots] = {};
    bool packed_ok = false;
  };
  Face faces[2];
  // Enough for measuring; quads also need atlas, which is set only after packing.
  bool loaded = false;
  bool atlas = false;
  int used_height = 0;
  std::vector<uint8_t> pixels;
  // load refuses a font without this glyph, so draw_slot can rely on it.
  int fallback_slot = slot_of(U'?');

  const Face& face(FontFace f) const { return faces[static_cast<int>(f) & 1]; }

  int pack_for(float size) const {
    // Needs kPackSizes in ascending order. The 5% slack allows slight enlargement: size 27 asks
    // for 25.65 and takes 26, while 28 asks for 26.6 and takes 40. Sizes too big for all of them
    // use 64, scaled up.
    for (int i = 0; i < kPackCount; ++i)
      if (kPackSizes[i] >= size * 0.95f) return i;
    return kPackCount - 1;
  }

  // Slot to draw for `cp`: its own glyph, or the '?' fallback.
  int draw_slot(const Face& f, char32_t cp, bool* missing) const {
    int s = slot_of(cp);
    if (s < 0 || f.glyph[s] == 0) {
      if (missing) *missing = true;
      return fallback_slot;
    }
    return s;
  }

  // Width in pixels of text[b, e) with trailing spaces trimmed.
  float run_width(const Face& f, const std::vector<char32_t>& t, uint32_t b, uint32_t e,
                  float scale) const {
    while (e > b && (t[e - 1] == U' ' || is_control(t[e - 1]))) --e;
    float w = 0;
    int prev = -1;
    for (uint32_t i = b; i < e; ++i) {
      // Skipped without touching prev, so the glyphs on either side still kern as neighbours.
      if (is_control(t[i])) continue;
      int s = draw_slot(f, t[i], nullptr);
      if (prev >= 0) w += stbtt_GetGlyphKernAdvance(&f.info, prev, f.glyph[s]) * scale;
      w += f.advance[s] * scale;
      prev = f.glyph[s];
    }
    return w;
  }

  // Splits out.scratch_text into lines (wrapping at max_w when > 0).
  void break_lines(const Face& f, float scale, float max_w, TextLayout& out) const {
    // Greedy wrapping in one pass: pen sums the advances, and a glyph that would cross max_w
    // forces a break at the last space or, failing that, between letters. Lines are half-open
    // index ranges into scratch_text.
    const std::vector<char32_t>& t = out.scratch_text;
    auto& lines = out.scratch_lines;
    lines.clear();
    const auto n = static_cast<uint32_t>(t.size());
    // Empty text has no lines, but a lone line feed has two: one pushed when it is met and an
    // empty one from the final push.
    if (n == 0) return;
    uint32_t begin = 0;
    int64_t last_space = -1;
    float pen = 0;
    int prev = -1;
    auto push = [&](uint32_t b, uint32_t e) {
      lines.push_back({b, e, run_width(f, t, b, e, scale)});
    };
    for (uint32_t i = 0; i < n; ++i) {
      char32_t cp = t[i];
      if (cp == U'\n') {
        push(begin, i);
        begin = i + 1;
        pen = 0;
        prev = -1;
        last_space = -1;
        continue;
      }
      if (is_control(cp)) continue;
      // A wrapped line does not start with the spaces it broke at.
      if (cp == U' ' && i == begin && !lines.empty() && t[i - 1] != U'\n') {
        begin = i + 1;
        continue;
      }
      int s = draw_slot(f, cp, nullptr);
      int g = f.glyph[s];
      float adv = f.advance[s] * scale +
                  (prev >= 0 ? stbtt_GetGlyphKernAdvance(&f.info, prev, g) * scale : 0);
      if (cp == U' ') {
        // A space only marks a break point and may hang past max_w, since run_width trims trailing
        // spaces.
        last_space = i;
      } else if (max_w > 0 && pen + adv > max_w && i > begin) {
        if (last_space >= static_cast<int64_t>(begin)) {
          // The letters scanned since the space move to the new line and are measured again. With
          // 10-pixel letters and max_w 50, "aa bbb" overflows at the last b: "aa" is pushed, pen
          // restarts at 20 and the b takes it to 30.
          push(begin, static_cast<uint32_t>(last_space));
          begin = static_cast<uint32_t>(last_space) + 1;
          while (begin < i && t[begin] == U' ') ++begin;
          pen = run_width(f, t, begin, i, scale);
          prev = begin < i ? f.glyph[draw_slot(f, t[i - 1], nullptr)] : -1;
          // The preceding glyph may now be on the line above, so the kerning is worked out again.
          adv = f.advance[s] * scale +
                (prev >= 0 ? stbtt_GetGlyphKernAdvance(&f.info, prev, g) * scale : 0);
        }
        // A word longer than the box breaks between letters.
        if (pen + adv > max_w && i > begin) {
          push(begin, i);
          // The test for i > begin leaves at least one glyph on the line, so a box narrower than a
          // letter still makes progress.
          begin = i;
          pen = 0;
          prev = -1;
          adv = f.advance[s] * scale;
        }
        // The remembered space is now behind begin and must not be used for another break.
        last_space = -1;
      }
      pen += adv;
      prev = g;
    }
    push(begin, n);
  }

  void run(std::string_view text, const TextStyle& style, glm::vec2 box, float max_w,
           bool want_quads, TextLayout& out) const {
    // Results are cleared before any early return, so a reused TextLayout holds nothing from its
    // last text.
    out.quads.clear();
    out.scratch_text.clear();
    out.missing = 0;
    out.size = {0, 0};
    out.origin = {0, 0};
    out.lines = 0;
    if (!loaded) {
      out.scratch_lines.clear();
      return;
    }
    decode_utf8(text, out.scratch_text);
    const Face& f = face(style.face);
    // A NaN, infinite or negative size becomes 0, which makes the scale 0 instead of spreading NaN
    // into the layout.
    float size = std::isfinite(style.size) && style.size > 0 ? style.size : 0.0f;
    float scale = stbtt_ScaleForMappingEmToPixels(&f.info, size);
    break_lines(f, scale, max_w, out);
    out.lines = static_cast<int>(out.scratch_lines.size());
    float line_h = (f.ascent - f.descent + f.gap) * scale * style.line_spacing;
    float widest = 0;
    for (const auto& l : out.scratch_lines) widest = std::max(widest, l.width);
    out.size = {widest, line_h * static_cast<float>(out.lines)};
    // Text taller than the box gets a negative top: height 60 in a box of 40 starts at -10 when
    // centred and -20 at the bottom.
    float top = style.v_align == VAlign::top      ? 0.0f
                : style.v_align == VAlign::middle ? (box.y - out.size.y) * 0.5f
                                                  : box.y - out.size.y;
    out.origin = {style.h_align == HAlign::left     ? 0.0f
                  : style.h_align == HAlign::centre ? (box.x - widest) * 0.5f
                                                    : box.x - widest,
                  top};
    // Done before the quad check, so missing is filled in when only measuring too.
    for (char32_t cp : out.scratch_text) {
      bool miss = false;
      if (!is_control(cp)) draw_slot(f, cp, &miss);
      out.missing += miss ? 1 : 0;
    }
    if (!want_quads || !atlas) return;
    int pack = pack_for(size);
    // Packed boxes are in pixels of the packed size: size 20 uses the 26 pack with k about 0.77.
    // Advances come from font units and use scale instead.
    float k = size / kPackSizes[pack];
    const glm::vec2 inv(1.0f / kAtlasWidth, 1.0f / kAtlasHeight);
    for (int li = 0; li < out.lines; ++li) {
      const auto& l = out.scratch_lines[li];
      // Each line is aligned by its own width, whereas out.origin above uses the widest.
      float x0 = style.h_align == HAlign::left     ? 0.0f
                 : style.h_align == HAlign::centre ? (box.x - l.width) * 0.5f
                                                   : box.x - l.width;
      // Whole pixels keep glyph edges sharp.
      float pen = std::round(x0);
      // Top plus ascent, as y grows downward. Only the baseline and the line's start are rounded;
      // pen then moves in fractions, in step with run_width.
      float base = std::round(top + f.ascent * scale + line_h * static_cast<float>(li));
      int prev = -1;
      for (uint32_t i = l.begin; i < l.end; ++i) {
        char32_t cp = out.scratch_text[i];
        if (is_control(cp)) continue;
        int s = draw_slot(f, cp, nullptr);
        int g = f.glyph[s];
        if (prev >= 0) pen += stbtt_GetGlyphKernAdvance(&f.info, prev, g) * scale;
        const stbtt_packedchar& pc = f.packed[pack][s];
        // A space has an empty packed box: it gets no quad, but pen still advances.
        if (pc.x1 > pc.x0 && pc.y1 > pc.y0) {
          GlyphQuad q;
          q.p0 = {pen + pc.xoff * k, base + pc.yoff * k};
          q.p1 = {pen + pc.xoff2 * k, base + pc.yoff2 * k};
          q.uv0 = glm::vec2(pc.x0, pc.y0) * inv;
          q.uv1 = glm::vec2(pc.x1, pc.y1) * inv;
          out.quads.push_back(q);
        }
        pen += f.advance[s] * scale;
        prev = g;
      }
    }
  }
};

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {}
FontLibrary::~FontLibrary() = default;
// Delegating first gives this object an empty Impl to swap, so the source is left usable, with no
// font loaded, instead of holding null.
FontLibrary::FontLibrary(FontLibrary&& other) : FontLibrary() {
  std::swap(impl_, other.impl_);
}
FontLibrary& FontLibrary::operator=(FontLibrary&& other) noexcept {
  // The other object receives this one's fonts and frees them when it goes.
  std::swap(impl_, other.impl_);
  return *this;
}

std::string FontLibrary::default_path(FontFace face) {
  return face == FontFace::bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

bool FontLibrary::load(const Options& o, std::string* why) {
  // Each failure puts a fresh Impl in place, so a half-read font is not left behind. Fonts from an
  // earlier load are already gone by then.
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    impl_ = std::make_unique<Impl>();
    return false;
  };
  impl_ = std::make_unique<Impl>();
  const std::string paths[2] = {
      o.regular_path.empty() ? default_path(FontFace::regular) : o.regular_path,
      o.bold_path.empty() ? default_path(FontFace::bold) : o.bold_path};
  for (int fi = 0; fi < 2; ++fi) {
    Impl::Face& f = impl_->faces[fi];
    if (!read_file(paths[fi], f.ttf)) return fail("cannot read font " + paths[fi]);
    if (!stbtt_InitFont(&f.info, f.ttf.data(), stbtt_GetFontOffsetForIndex(f.ttf.data(), 0)))
      return fail("not a font: " + paths[fi]);
    stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.gap);
    int slot = 0;
    for (const Range& r : kRanges) {
      for (int k = 0; k < r.count; ++k, ++slot) {
        f.glyph[slot] = stbtt_FindGlyphIndex(&f.info, static_cast<int>(r.first) + k);
        int lsb = 0;
        stbtt_GetGlyphHMetrics(&f.info, f.glyph[slot], &f.advance[slot], &lsb);
      }
    }
    if (f.glyph[impl_->fallback_slot] == 0) return fail("font has no '?': " + paths[fi]);
  }
  impl_->loaded = true;
  if (!o.build_atlas) return true;

  impl_->pixels.assign(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
  stbtt_pack_context ctx;
  // Two pixels of padding keep texture filtering from picking up a neighbouring glyph.
  if (!stbtt_PackBegin(&ctx, impl_->pixels.data(), kAtlasWidth, kAtlasHeight, 0, 2, nullptr))
    return fail("glyph atlas: pack start failed");
  // Characters the font lacks take no atlas space; draw_slot shows '?' for them.
  stbtt_PackSetSkipMissingCodepoints(&ctx, 1);
  bool all_fit = true;
  for (int p = 0; p < kPackCount; ++p) {
    // Small sizes get horizontal oversampling for sharper stems.
    stbtt_PackSetOversampling(&ctx, kPackSizes[p] <= 26 ? 2 : 1, 1);
    for (int fi = 0; fi < 2; ++fi) {
      Impl::Face& f = impl_->faces[fi];
      stbtt_pack_range ranges[kRangeCount];
      int slot = 0;
      for (int r = 0; r < kRangeCount; ++r) {
        ranges[r] = stbtt_pack_range{};
        // STBTT_POINT_SIZE makes the size mean the em, matching stbtt_ScaleForMappingEmToPixels in
        // run. A bare size would mean ascent minus descent, and the glyphs would not match their
        // advances.
        ranges[r].font_size = STBTT_POINT_SIZE(kPackSizes[p]);
        ranges[r].first_unicode_codepoint_in_range = static_cast<int>(kRanges[r].first);
        ranges[r].num_chars = kRanges[r].count;
        ranges[r].chardata_for_range = &f.packed[p][slot];
        slot += kRanges[r].count;
      }
      // Returns 0 when some glyphs did not fit: they would draw as nothing.
      if (!stbtt_PackFontRanges(&ctx, f.ttf.data(), 0, ranges, kRangeCount)) all_fit = false;
    }
  }
  stbtt_PackEnd(&ctx);
  if (!all_fit) log_problem("Fonts: the glyph atlas is too small; some letters will be missing");
  for (auto& f : impl_->faces) f.packed_ok = all_fit;
  // Finds the lowest glyph edge, so that a reader of the atlas can tell how many rows from the top
  // are in use.
  for (auto& f : impl_->faces)
    for (auto& per_size : f.packed)
      for (const stbtt_packedchar& pc : per_size)
        impl_->used_height = std::max<int>(impl_->used_height, pc.y1 + 2);
  // The two rows added for padding may pass the bottom edge.
  impl_->used_height = std::min(impl_->used_height, kAtlasHeight);
  impl_->atlas = true;
  return true;
}

bool FontLibrary::loaded() const {
  return impl_->loaded;
}

TextMetrics FontLibrary::measure(std::string_view text, const TextStyle& style,
                                 float max_width) const {
  // One per thread: its buffers keep their capacity between calls, and threads do not share them.
  thread_local TextLayout scratch;
  impl_->run(text, style, {0, 0}, style.wrap ? max_width : 0, false, scratch);
  return TextMetrics{scratch.size, scratch.lines};
}

void FontLibrary::layout(std::string_view text, const TextStyle& style, glm::vec2 box,
                         TextLayout& out) const {
  // A box width of 0 or less also turns wrapping off.
  impl_->run(text, style, box, style.wrap ? box.x : 0, true, out);
}

bool FontLibrary::has_glyph(FontFace face, char32_t cp) const {
  if (!impl_->loaded) return false;
  const Impl::Face& f = impl_->face(face);
  int s = slot_of(cp);
  if (s < 0 || f.glyph[s] == 0) return false;
  // Both spaces have no ink, so an empty packed box says nothing about them; without an atlas the
  // font's own answer is enough.
  if (!impl_->atlas || cp == U' ' || cp == 0xA0) return true;
  const stbtt_packedchar& pc = f.packed[0][s];
  return pc.x1 > pc.x0;
}

float FontLibrary::line_height(FontFace face, float size) const {
  if (!impl_->loaded) return 0;
  const Impl::Face& f = impl_->face(face);
  // The height at a line_spacing of 1; run multiplies in the style's own.
  return (f.ascent - f.descent + f.gap) * stbtt_ScaleForMappingEmToPixels(&f.info, size);
}

const std::vector<uint8_t>& FontLibrary::atlas_pixels() const {
  // Refers into the current Impl, so the next load makes the reference invalid. Empty when no
  // atlas was built.
  return impl_->pixels;
}

int FontLibrary::atlas_used_height() const {
  return impl_->atlas ? impl_->used_height : 0;
}

glm::ivec2 FontLibrary::atlas_size() const {
  return impl_->atlas ? glm::ivec2(kAtlasWidth, kAtlasHeight) : glm::ivec2(0, 0);
}

}  // namespace eng
