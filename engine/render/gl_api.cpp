/*
 * Looks up each entry of the shared table by name at run time. load() passes every slot through
 * fetch(), which stores the address and notes the first name that came back null. Other code calls
 * GL through `api`, whose pointers stay null until load() has run.
 */
#include "engine/render/gl_api.h"

namespace eng::gl {

Api api{};

namespace {

// F is deduced from the slot, so the untyped address is cast to that member's own signature;
// `missing` may be null.
template <class F>
bool fetch(F& slot, const char* name, void* (*get_proc)(const char*), const char** missing) {
  slot = reinterpret_cast<F>(get_proc(name));
  if (!slot && missing && !*missing) *missing = name;
  return slot != nullptr;
}

}  // namespace

bool load(void* (*get_proc)(const char*), const char** missing) {
  if (missing) *missing = nullptr;
  bool ok = true;
// HV_GL(Clear) becomes fetch(api.Clear, "glClear", get_proc, missing). The &= does not
// short-circuit, so after a failure the remaining slots are still looked up and only the failed
// ones stay null.
#define HV_GL(name) ok &= fetch(api.name, "gl" #name, get_proc, missing)
  HV_GL(GetString);
  HV_GL(GetError);
  HV_GL(GetIntegerv);
  HV_GL(Viewport);
  HV_GL(Scissor);
  HV_GL(ClearColor);
  HV_GL(Clear);
  HV_GL(Enable);
  HV_GL(Disable);
  HV_GL(BlendFunc);
  HV_GL(DepthMask);
  HV_GL(DepthFunc);
  HV_GL(CullFace);
  HV_GL(FrontFace);
  HV_GL(Finish);
  HV_GL(CreateShader);
  HV_GL(ShaderSource);
  HV_GL(CompileShader);
  HV_GL(GetShaderiv);
  HV_GL(GetShaderInfoLog);
  HV_GL(DeleteShader);
  HV_GL(CreateProgram);
  HV_GL(AttachShader);
  HV_GL(LinkProgram);
  HV_GL(GetProgramiv);
  HV_GL(GetProgramInfoLog);
  HV_GL(DeleteProgram);
  HV_GL(UseProgram);
  HV_GL(GetUniformLocation);
  HV_GL(Uniform1i);
  HV_GL(Uniform2f);
  HV_GL(Uniform3fv);
  HV_GL(Uniform4fv);
  HV_GL(UniformMatrix4fv);
  HV_GL(GenVertexArrays);
  HV_GL(DeleteVertexArrays);
  HV_GL(BindVertexArray);
  HV_GL(GenBuffers);
  HV_GL(DeleteBuffers);
  HV_GL(BindBuffer);
  HV_GL(BufferData);
  HV_GL(BufferSubData);
  HV_GL(VertexAttribPointer);
  HV_GL(EnableVertexAttribArray);
  HV_GL(VertexAttribDivisor);
  HV_GL(DrawElements);
  HV_GL(DrawElementsInstanced);
  HV_GL(GenTextures);
  HV_GL(DeleteTextures);
  HV_GL(BindTexture);
  HV_GL(ActiveTexture);
  HV_GL(TexImage2D);
  HV_GL(TexParameteri);
  HV_GL(GenerateMipmap);
  HV_GL(PixelStorei);
  HV_GL(ReadPixels);
  HV_GL(ReadBuffer);
  HV_GL(BindFramebuffer);
  HV_GL(GenFramebuffers);
  HV_GL(DeleteFramebuffers);
  HV_GL(FramebufferTexture2D);
  HV_GL(FramebufferRenderbuffer);
  HV_GL(CheckFramebufferStatus);
  HV_GL(GenRenderbuffers);
  HV_GL(DeleteRenderbuffers);
  HV_GL(BindRenderbuffer);
  HV_GL(RenderbufferStorage);
  HV_GL(BlitFramebuffer);
#undef HV_GL
  return ok;
}

}  // namespace eng::gl
