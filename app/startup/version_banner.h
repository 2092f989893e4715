#pragma once
// The version banner of each program build: the window title's tail, the
// "Version : %s" log line and the crash report's banner.

#include <string>

namespace app {

enum class BuildRenderer { Direct3D, OpenGL };

// The version alone: the banner until the program names its build.
constexpr char kVersionBanner[] = "QUILLOM 4.00.BETA12";

// "QUILLOM 4.00.BETA12", then "(CUDA)" in the CUDA builds, then "(DX)" or "(GL)".
std::string ComposeBanner(BuildRenderer renderer, bool cuda);

// Names the running build: the frame's banner (which "ToolsPresets/title.txt"
// may still replace on the first frame) and the crash report's. The program
// calls it first thing, as the application library is the same for every build.
void SetBuildBanner(BuildRenderer renderer, bool cuda);
// The running build has the CUDA path (as last named by SetBuildBanner).
bool BuildHasCudaPath();

}  // namespace app
