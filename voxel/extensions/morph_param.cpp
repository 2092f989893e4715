/*
 * Holds the settings of the morph render as one shared object, exposes them as editable members
 * and keeps them in an XML file under the user data path. LoadMorphParams brings the frame count
 * into range after reading, and GetRenderFolder derives the output folder from the destination or,
 * failing that, from the source name.
 */
#include "voxel/extensions/morph_param.h"

#include <cstring>
#include <string>

#include "ClassEngine/slider_range.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "ui/options/user_folders.h"

namespace voxel {

namespace {

constexpr int kMinFrames = 2;
constexpr int kMaxFrames = 1024;

// One separator or colon is enough, so a relative "out/a" also counts and is not placed under the
// user folder.
bool IsAbsoluteOrNested(const char* d) { return std::strpbrk(d, ":\\/") != nullptr; }

// Everything after the last '/' or '\' (the whole text without one).
const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    // A path that ends in a separator gives the empty text, never null.
    return name;
}

std::string MorphParamsFile() { return ui::GetUserDataPath("Temp/rendermorph.xml"); }

}  // namespace

QUIL_MEMBERS(MorphParam)
::RegisterMember<_str>(this, &MorphSource, "MorphSource", const_cast<char*>("*.qx"));
AddMember<CtrlISlider>(&NumFrames, "NumFrames", MemberTypeName<int>(), sizeof(int),
                       new IntSliderRange{kMinFrames, kMaxFrames, 64});
QUIL_DELIMITER("162");
QUIL_STR_MEMBER(RenderDestination);
if (auto* command = _method<MorphParam>::Make(&MorphParam::OpenRenderFolder))
    RegisterMember(this, command, this, "Open", nullptr, GetClassName(), 0, -1);
QUIL_MEMBERS_END

comms::cStr MorphParam::GetRenderFolder() const {
    const char* destination = RenderDestination.string.TextOr("");
    comms::cStr d;
    if (!IsAbsoluteOrNested(destination)) {
        d.Set(ui::GetUserDataPath("RenderedImages/").c_str());
        if (*destination) {
            d.Append(destination);
        } else {
            const char* name = FileNamePart(MorphSource.string.TextOr(""));
            d.Append(*name ? name : "render_morph");
        }
        if (d.length == 0 || (d[d.length - 1] != '\\' && d[d.length - 1] != '/')) d.Append("\\");
    } else {
        d.Set(destination);
    }
    // Runs for both branches, so a destination of "out/a" is returned as "out\a".
    for (int i = 0; i < d.length; ++i)
        if (d[i] == '/') d[i] = '\\';
    return d;
}

void MorphParam::OpenRenderFolder() {
    const comms::cStr folder = GetRenderFolder();
    // The folder is user text: it goes to both calls as one path, never
    // through a shell.
    comms::cIO::CreateFolders(folder.c_str());
    comms::ShellExplore(folder.c_str());
}

MorphParam& MorphParams() {
    static MorphParam params;
    return params;
}

bool LoadMorphParams() {
    MorphParam& p = MorphParams();
    GetTypeHandler<MorphParam>();
    if (!p.LoadXmlFile(MorphParamsFile().c_str())) return false;
    // The slider's limits do not bind a value read from the file: 1 becomes 2 and 5000 becomes
    // 1024. The message is logged before the assignment so that it shows the value read.
    if (p.NumFrames < kMinFrames || p.NumFrames > kMaxFrames) {
        const int clamped = p.NumFrames < kMinFrames ? kMinFrames : kMaxFrames;
        comms::LogMessage("rendermorph.xml: NumFrames %d taken as %d", p.NumFrames, clamped);
        p.NumFrames = clamped;
    }
    return true;
}

bool SaveMorphParams() {
    GetTypeHandler<MorphParam>();
    return MorphParams().SaveXmlFile(MorphParamsFile().c_str());
}

}  // namespace voxel
