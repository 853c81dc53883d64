/*
 * Declares by hand the GL types, enum values and function pointers that callers need, so including
 * it pulls in no platform header. The k constants carry GL's own numeric values and go straight
 * into calls through the Api pointers. A caller makes a context current, runs load(), checks its
 * result and then calls through the one shared `api`. Each signature has to match GL's, since
 * load() casts the address it gets without any check.
 */
#pragma once
// The small slice of OpenGL (3.3 core / ES 3.0 common subset) the renderer uses,
// loaded through SDL_GL_GetProcAddress: no loader library, no system GL headers.
#include <cstddef>
#include <cstdint>

namespace eng::gl {

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLfloat = float;
using GLchar = char;
using GLubyte = unsigned char;
using GLintptr = std::ptrdiff_t;
using GLsizeiptr = std::ptrdiff_t;

constexpr GLenum kFalse = 0, kTrue = 1;
constexpr GLenum kZero = 0, kOne = 1;
constexpr GLenum kTriangles = 0x0004;
constexpr GLenum kUnsignedByte = 0x1401, kUnsignedShort = 0x1403, kUnsignedInt = 0x1405;
// Packed 32-bit pixels with the first component in the lowest byte: with kBgra, opaque red is
// 0xFFFF0000.
constexpr GLenum kUnsignedInt8888Rev = 0x8367;
constexpr GLenum kFloat = 0x1406;
// Bit flags, unlike the enums around them: Clear and BlitFramebuffer take them ORed, both together
// being 0x4100.
constexpr GLenum kColorBufferBit = 0x4000, kDepthBufferBit = 0x0100;
constexpr GLenum kDepthTest = 0x0B71, kCullFace = 0x0B44, kBlend = 0x0BE2, kScissorTest = 0x0C11;
constexpr GLenum kLess = 0x0201, kLequal = 0x0203;
constexpr GLenum kBack = 0x0405, kCcw = 0x0901, kCw = 0x0900;
// As source factor, kSrcAlpha suits straight alpha; premultiplied colours need kOne there, or they
// are multiplied by their alpha twice.
constexpr GLenum kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303;
constexpr GLenum kVersion = 0x1F02, kRendererName = 0x1F01, kVendor = 0x1F00;
constexpr GLenum kShadingLanguageVersion = 0x8B8C;
constexpr GLenum kVertexShader = 0x8B31, kFragmentShader = 0x8B30;
constexpr GLenum kCompileStatus = 0x8B81, kLinkStatus = 0x8B82, kInfoLogLength = 0x8B84;
constexpr GLenum kArrayBuffer = 0x8892, kElementArrayBuffer = 0x8893;
constexpr GLenum kStaticDraw = 0x88E4, kDynamicDraw = 0x88E8, kStreamDraw = 0x88E0;
// Unit n is kTexture0 + n for ActiveTexture, but a sampler uniform takes the bare n: unit 2 is
// 0x84C2 in one and 2 in the other.
constexpr GLenum kTexture2D = 0x0DE1, kTexture0 = 0x84C0;
constexpr GLenum kTextureMinFilter = 0x2801, kTextureMagFilter = 0x2800;
constexpr GLenum kTextureWrapS = 0x2802, kTextureWrapT = 0x2803, kTextureMaxLevel = 0x813D;
// Only the minifying filter may be kLinearMipmapLinear, and it needs a complete mipmap chain up to
// kTextureMaxLevel.
constexpr GLenum kNearest = 0x2600, kLinear = 0x2601, kLinearMipmapLinear = 0x2703;
constexpr GLenum kClampToEdge = 0x812F;
constexpr GLenum kBgra = 0x80E1, kRgba = 0x1908, kRgba8 = 0x8058, kRed = 0x1903, kR8 = 0x8229;
// Both default to 4, which pads rows: a kRed byte image 5 pixels wide is read as 8 bytes a row
// unless kUnpackAlignment is set to 1.
constexpr GLenum kPackAlignment = 0x0D05, kUnpackAlignment = 0x0CF5;
// Binding kFramebuffer sets the read and draw targets together; a blit between two framebuffers
// needs them bound separately.
constexpr GLenum kFramebuffer = 0x8D40, kReadFramebuffer = 0x8CA8, kDrawFramebuffer = 0x8CA9;
constexpr GLenum kRenderbuffer = 0x8D41, kColorAttachment0 = 0x8CE0, kDepthAttachment = 0x8D00;
constexpr GLenum kDepthComponent24 = 0x81A6, kDepthComponent32f = 0x8CAC;
constexpr GLenum kFramebufferComplete = 0x8CD5;
constexpr GLenum kNoError = 0;

#if defined(_WIN32)
// GL entry points on 32-bit Windows use __stdcall; calling one through a pointer of another
// convention would corrupt the stack.
#define HV_GLAPI __stdcall
#else
#define HV_GLAPI
#endif

// Function table filled by load(); member names are the GL names without "gl".
struct Api {
  const GLubyte*(HV_GLAPI* GetString)(GLenum);
  // Several errors may be pending, so draining them means calling until kNoError comes back.
  GLenum(HV_GLAPI* GetError)();
  void(HV_GLAPI* GetIntegerv)(GLenum, GLint*);
  void(HV_GLAPI* Viewport)(GLint, GLint, GLsizei, GLsizei);
  void(HV_GLAPI* Scissor)(GLint, GLint, GLsizei, GLsizei);
  void(HV_GLAPI* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void(HV_GLAPI* Clear)(GLbitfield);
  void(HV_GLAPI* Enable)(GLenum);
  void(HV_GLAPI* Disable)(GLenum);
  void(HV_GLAPI* BlendFunc)(GLenum, GLenum);
  void(HV_GLAPI* DepthMask)(GLboolean);
  void(HV_GLAPI* DepthFunc)(GLenum);
  void(HV_GLAPI* CullFace)(GLenum);
  void(HV_GLAPI* FrontFace)(GLenum);
  void(HV_GLAPI* Finish)();
  GLuint(HV_GLAPI* CreateShader)(GLenum);
  void(HV_GLAPI* ShaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
  void(HV_GLAPI* CompileShader)(GLuint);
  void(HV_GLAPI* GetShaderiv)(GLuint, GLenum, GLint*);
  void(HV_GLAPI* GetShaderInfoLog)(GLuint, GLsizei, GLsizei*, GLchar*);
  void(HV_GLAPI* DeleteShader)(GLuint);
  GLuint(HV_GLAPI* CreateProgram)();
  void(HV_GLAPI* AttachShader)(GLuint, GLuint);
  void(HV_GLAPI* LinkProgram)(GLuint);
  void(HV_GLAPI* GetProgramiv)(GLuint, GLenum, GLint*);
  void(HV_GLAPI* GetProgramInfoLog)(GLuint, GLsizei, GLsizei*, GLchar*);
  void(HV_GLAPI* DeleteProgram)(GLuint);
  void(HV_GLAPI* UseProgram)(GLuint);
  // Gives -1 for a name that is not an active uniform, and the Uniform calls silently ignore that
  // location.
  GLint(HV_GLAPI* GetUniformLocation)(GLuint, const GLchar*);
  void(HV_GLAPI* Uniform1i)(GLint, GLint);
  void(HV_GLAPI* Uniform2f)(GLint, GLfloat, GLfloat);
  void(HV_GLAPI* Uniform3fv)(GLint, GLsizei, const GLfloat*);
  void(HV_GLAPI* Uniform4fv)(GLint, GLsizei, const GLfloat*);
  void(HV_GLAPI* UniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*);
  void(HV_GLAPI* GenVertexArrays)(GLsizei, GLuint*);
  void(HV_GLAPI* DeleteVertexArrays)(GLsizei, const GLuint*);
  void(HV_GLAPI* BindVertexArray)(GLuint);
  void(HV_GLAPI* GenBuffers)(GLsizei, GLuint*);
  void(HV_GLAPI* DeleteBuffers)(GLsizei, const GLuint*);
  void(HV_GLAPI* BindBuffer)(GLenum, GLuint);
  void(HV_GLAPI* BufferData)(GLenum, GLsizeiptr, const void*, GLenum);
  void(HV_GLAPI* BufferSubData)(GLenum, GLintptr, GLsizeiptr, const void*);
  // The last argument is a byte offset into the buffer bound to kArrayBuffer at the time of the
  // call, which the vertex array then remembers.
  void(HV_GLAPI* VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
  void(HV_GLAPI* EnableVertexAttribArray)(GLuint);
  void(HV_GLAPI* VertexAttribDivisor)(GLuint, GLuint);
  void(HV_GLAPI* DrawElements)(GLenum, GLsizei, GLenum, const void*);
  void(HV_GLAPI* DrawElementsInstanced)(GLenum, GLsizei, GLenum, const void*, GLsizei);
  void(HV_GLAPI* GenTextures)(GLsizei, GLuint*);
  void(HV_GLAPI* DeleteTextures)(GLsizei, const GLuint*);
  void(HV_GLAPI* BindTexture)(GLenum, GLuint);
  void(HV_GLAPI* ActiveTexture)(GLenum);
  void(HV_GLAPI* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                             const void*);
  void(HV_GLAPI* TexParameteri)(GLenum, GLenum, GLint);
  void(HV_GLAPI* GenerateMipmap)(GLenum);
  void(HV_GLAPI* PixelStorei)(GLenum, GLint);
  // Rows come bottom-up, so a top-down image needs them reversed.
  void(HV_GLAPI* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
  void(HV_GLAPI* ReadBuffer)(GLenum);
  void(HV_GLAPI* BindFramebuffer)(GLenum, GLuint);
  void(HV_GLAPI* GenFramebuffers)(GLsizei, GLuint*);
  void(HV_GLAPI* DeleteFramebuffers)(GLsizei, const GLuint*);
  void(HV_GLAPI* FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
  void(HV_GLAPI* FramebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
  GLenum(HV_GLAPI* CheckFramebufferStatus)(GLenum);
  void(HV_GLAPI* GenRenderbuffers)(GLsizei, GLuint*);
  void(HV_GLAPI* DeleteRenderbuffers)(GLsizei, const GLuint*);
  void(HV_GLAPI* BindRenderbuffer)(GLenum, GLuint);
  void(HV_GLAPI* RenderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
  // Takes the source corners first, then the destination's; a blit that includes depth must use
  // kNearest.
  void(HV_GLAPI* BlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                  GLbitfield, GLenum);
};

// The table of the current context; valid after a successful load().
extern Api api;

// Fills `api` through `get_proc`; returns false and names the first missing
// function in `missing` when the context lacks one.
bool load(void* (*get_proc)(const char*), const char** missing);

}  // namespace eng::gl
