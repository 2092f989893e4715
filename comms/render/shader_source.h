#pragma once
// Shader source files and the precompiled shader cache.
//
// A shader file holds both stages, cut apart at the marker lines
// "// Vertex shader" and "// Fragment shader" (or "// Pixel shader"), after
// an optional "// Precompile" block of define lines. `PrecompileShaders`
// compiles every listed variant with the platform's external compiler and
// writes "Cache.txt" beside the compiled files; `LoadShaderCache` reads that
// list once and `FindCachedShader` finds a variant's byte code in it.

#include "comms/core/list.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/str.h"

namespace comms {

struct ShaderPlatform {
    const char* folder;
    const char* extension;
    const char* compiler;  // relative to the program folder
    const char* vertexTemplate;
    const char* pixelTemplate;
};

// Platform 0 (PC) or 1 (Xbox 360); null for any other index.
const ShaderPlatform* GetShaderPlatform(int index);

// Loads a source file and cuts it into its two stage texts; the line numbers
// are the 1-based file lines at which each stage text begins.
bool SplitShaderSource(const char* path, cStr* vertexText, cStr* pixelText, int* vertexLine, int* pixelLine);

// The text the Direct3D back end compiles for one stage: the defines, a line
// end, "#line <firstLine + 1>", the stage text.
cStr HlslStageSource(const cStr& defines, int firstLine, const cStr& text);

// The five strings the OpenGL back end gives the driver for one stage, in
// order: an empty one; the helper macros (saturate, lerp); the defines and a
// line end (nothing without defines); "#line <firstLine - 1>", which makes
// drivers below GLSL 3.30 number the stage's lines as the file does; the
// stage text.
void GlslStageStrings(const cStr& defines, int firstLine, const cStr& text, cStr (&strings)[5]);

// Normal form of a define set: the noise words removed, the rest cut into
// tokens at blanks, commas, semicolons and tabs, sorted byte-wise and joined
// with single blanks.
cStr NormalizeDefines(const char* text, const char* const* noiseWords, int noiseCount);

// Fills the cached-shader list from "Shaders/PC/Cache.txt" (silent when the
// file is missing).
void LoadShaderCache();
// The cached-shader list: triples of source path, normalised define line and
// base name.
cList<cStr>& ShaderCacheList();
// Looks up the variant of a source path and define text and loads its ".VS"
// and ".PS" byte code.
bool FindCachedShader(const char* sourcePath, const char* defines, NamedBuffer* vertexCode, NamedBuffer* pixelCode);

// Compiles every variant of every shader source into the platform's folder
// and writes its "Cache.txt". The new cache is read at the next start.
void PrecompileShaders(int platform);

// Eight-digit base name of variant k of the source file at position j.
cStr ShaderVariantBaseName(int j, int k);

}  // namespace comms
