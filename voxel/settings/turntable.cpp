/*
 * Runs the turntable commands: each sets the capture frame size, shows a modal dialog over a
 * centred preview frame, then passes the pressed button to a render routine. The capture size is
 * shared state, written by the commands and by the records' change handlers and read by the
 * preview frame and the sequence render. The screenshot path loads its record from the user data
 * folder, saves it back once confirmed, and borrows the general render parameters for one run
 * before restoring them. The two settings records are single instances, so the dialog and the
 * render work on the same values.
 */
#include "voxel/settings/turntable.h"

#include <cstring>
#include <vector>

#include "ClassEngine/diskfile.h"
#include "app/startup/app_main.h"
#include "app/input/key_table.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/shell.h"
#include "ui/options/draw2d.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/member_registrar.h"
#include "voxel/settings/render_params.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/render/progressive_render.h"
#include "voxel/render/surface_frame.h"
#include "voxel/tool/tool_services.h"

namespace voxel {

int TurntableVideoSite = 0;
// Both flags are cleared after every turntable dialog, whichever button closed it.
uint8_t RenderPollFlag = 0, RenderPollFlag2 = 0;

namespace {

constexpr int kMaxFrameSide = 16384;
constexpr int kMaxVideoFrames = 512;
constexpr int kEscape = 0x1B;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A folder name that stays inside the user data folder's "RenderedImages/":
// plain names only, and no link along it that leads out.
bool IsPlainRelativePath(const std::string& path) { return StaysInRenderedImages(path.c_str()); }

// Strips every slash or backslash at the end, so "shots/a//" becomes "shots/a". A path made only
// of separators comes back empty.
std::string WithoutTrailingSeparators(std::string path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

// Starts the program (a file of its own, never through a shell), with the
// folder as its one argument when one is given.
void StartPostRenderProgram(const char* program, const std::string& folder) {
    // Program and folder are separate elements, so a folder name with spaces still arrives as one
    // argument. An empty folder adds no argument at all.
    std::vector<std::string> argv{win32::DiskPath(program)};
    if (!folder.empty()) argv.push_back(win32::DiskPath(folder.c_str()));
    comms::LogMessage("Execute (open) : %s\nParams:%s", program, folder.c_str());
    // A failed start is only logged; the caller carries on and may still open the pictures folder.
    if (!win32::Spawn(argv, false, nullptr)) comms::LogMessage("Can't start \"%s\"", program);
}

bool PaintRenderHelper() {
    DrawCentredFrame();
    return false;
}
bool RenderHelperClicked() { return false; }

// The preview frame is sized from the capture globals as it is added, so callers must set those
// first. The record may be null, as it is for UploadTurntable.
int OpenTurntableDialog(BaseClass* record) {
    AddRenderHelper();
    const int button = ui::ShowModalDialog(" ", "TurnableParameters", ui::DialogButtonsNextCancel, 0, record);
    return button;
}

void AfterTurntableDialog() { RenderPollFlag = RenderPollFlag2 = 0; }

}  // namespace

TurnScr& TurnScrInstance() {
    static TurnScr* record = new TurnScr();  // lives until exit
    return *record;
}

TurnYT& TurnYTInstance() {
    static TurnYT* record = new TurnYT();  // lives until exit
    return *record;
}

// Copies the edited resolution to the capture globals, which is where RenderTurntableSequence
// takes its view size from.
bool TurnScr::OnMemberChanged(void*, void*, void*, void*) {
    CaptureFrameWidth = FrameResolutionX;
    CaptureFrameHeight = FrameResolutionY;
    if (NumFramesInSequence < 1) NumFramesInSequence = 1;
    return false;
}

// Brings the record into range after a load and again before a render: 0 frames become 1, a width
// of 20000 becomes 16384 and a height of 0 becomes 1.
void TurnScr::Sanitize() {
    if (NumFramesInSequence < 1) NumFramesInSequence = 1;
    FrameResolutionX = Clamp(FrameResolutionX, 1, kMaxFrameSide);
    FrameResolutionY = Clamp(FrameResolutionY, 1, kMaxFrameSide);
    if (!IsPlainRelativePath(SequenceName.c_str())) {
        comms::LogMessage("Turntable folder name \"%s\" is not a plain folder name; \"render\" taken.",
                          SequenceName.c_str());
        SequenceName.Set("render");
    }
}

bool TurnYT::OnMemberChanged(void*, void*, void*, void*) {
    TurnYTFrameSize(*this, &CaptureFrameWidth, &CaptureFrameHeight);
    // The frame count stays within 1 to 512, so an entry of 600 becomes 512.
    NumFramesInSequence = Clamp(NumFramesInSequence, 1, kMaxVideoFrames);
    return false;
}

// Any non-zero FrameResolution selects 1280x720, and zero selects 640x480. Either output pointer
// may be null when that side isn't wanted.
void TurnYTFrameSize(const TurnYT& record, int* width, int* height) {
    const bool hd = record.FrameResolution != 0;
    if (width) *width = hd ? 1280 : 640;
    if (height) *height = hd ? 720 : 480;
}

std::string TurntableFilePath(const char* name) {
    const char* user = app::GetUserDataFolder();
    return std::string(user ? user : "") + "/" + (name ? name : "");
}

bool LoadTurnScr(TurnScr& record) {
    record.ResetMembers(&record);
    // The constructor's values go in before the file is read, so a member listed here that the
    // load does not set keeps its default instead of a value from an earlier dialog.
    const TurnScr defaults;
    record.NumFramesInSequence = defaults.NumFramesInSequence;
    record.FrameResolutionX = defaults.FrameResolutionX;
    record.FrameResolutionY = defaults.FrameResolutionY;
    record.SequenceName.Set(defaults.SequenceName);
    record.PassFolderToCommand = defaults.PassFolderToCommand;
    record.OpenPicturesFolder = defaults.OpenPicturesFolder;
    const bool read = record.LoadXmlFile(TurntableFilePath("TurnRender.xml").c_str());
    // Runs whether or not the load succeeded, since the record is used either way.
    record.Sanitize();
    return read;
}

std::string TurntableFolder(const TurnScr& record) { return ImagesFolderFor(record.SequenceName.c_str()); }

void RenderTurntableSequence(int button) {
    // Comes before the button test so that a cancelled dialog also loses its preview frame. Only
    // button 1 goes on to render.
    RemoveRenderHelper();
    if (button != 1) return;
    TurnScr& t = TurnScrInstance();
    t.Sanitize();
    t.SaveXmlFile(TurntableFilePath("TurnRender.xml").c_str());
    // The folder is named by the user and may be any folder of theirs: it
    // is made where missing, and nothing already in it is removed.
    const std::string folder = TurntableFolder(t);
    comms::cIO::CreateFolders(folder.c_str());

    RenderParams& r = RenderParamsInstance();
    const std::string kept = TurntableFilePath("rparam2.xml");
    // The render parameters are shared with other renders, so they are written to disk before the
    // first one is changed here and read back at the end. Moving this below any assignment would
    // save turntable values as the user's own.
    r.SaveXmlFile(kept.c_str());
    r.ViewSize = 1;
    r.ViewSizeX = CaptureFrameWidth;
    r.ViewSizeY = CaptureFrameHeight;
    r.SequenceName.Set(t.SequenceName);
    r.RenderFramesSeq = 1;
    r.NumFinalFrames = t.NumFramesInSequence;
    r.Use_AA = 1;
    r.RenderSubSequence = 0;
    r.StoreAlphaChannel = t.StoreAlphaChannel;
    // Incremental framing is switched off for this render only; the earlier value is put back
    // straight after it.
    const uint8_t incremental = IncrementalFrame;
    IncrementalFrame = 0;
    r.Render();
    IncrementalFrame = incremental;

    // Escape counts if it is held now or if it stopped the render. It skips the program and the
    // folder window, but the parameters below are still restored.
    if (!app::IsKeyDownNow(kEscape) && !LastRenderStoppedByEscape()) {
        if (t.PostRenderCommand.c_str()[0])
            StartPostRenderProgram(t.PostRenderCommand.c_str(),
                                   t.PassFolderToCommand ? WithoutTrailingSeparators(folder) : std::string());
        if (t.OpenPicturesFolder) comms::ShellExplore(folder.c_str());
    }
    // Resetting first keeps turntable values from surviving in members that the load does not set.
    r.ResetMembers(&r);
    r.LoadXmlFile(kept.c_str());
    r.Sanitize();
}

void AddRenderHelper() {
    ui::BaseWidget* root = ui::InterfaceRoot();
    if (!root) return;
    // A frame already marked dead does not count as present, so a new dialog can add its own while
    // the old one is still in the tree.
    if (ui::BaseWidget* old = root->FindChild("RenderHelper", false); old && !old->Dead) return;
    auto* helper = new ui::BaseWidget;
    helper->Name = "RenderHelper";
    float view[4] = {0, 0, 0, 0};
    ui::GetViewportRect(view);
    // Centres the frame in the viewport, drops the fraction, then makes the position relative to
    // the root. With a view 1921 wide starting at 0 and a frame of 840, 960.5 - 420 = 540.5 gives
    // 540, less the root's ScreenX.
    helper->X = view[0] + float(int(view[2] / 2 - float(CaptureFrameWidth) / 2)) - root->ScreenX;
    helper->Y = view[1] + float(int(view[3] / 2 - float(CaptureFrameHeight) / 2)) - root->ScreenY;
    helper->Width = float(CaptureFrameWidth);
    helper->Height = float(CaptureFrameHeight);
    helper->SetCallback(ui::kEventPaint, ui::NewCallback(helper, &PaintRenderHelper));
    helper->SetCallback(ui::kEventLeftDown, ui::NewCallback(helper, &RenderHelperClicked));
    root->AddChild(helper);
}

void RemoveRenderHelper() {
    ui::BaseWidget* root = ui::InterfaceRoot();
    if (ui::BaseWidget* helper = root ? root->FindChild("RenderHelper", false) : nullptr) helper->MarkDead();
}

// ---- the turntable commands of the render menu

void RenderTurntableScreenshots() {
    TurnScr& t = TurnScrInstance();
    LoadTurnScr(t);
    // Must follow the load and precede the dialog, whose preview frame takes its size from these
    // globals.
    CaptureFrameWidth = t.FrameResolutionX;
    CaptureFrameHeight = t.FrameResolutionY;
    RenderTurntableSequence(OpenTurntableDialog(&t));
    AfterTurntableDialog();
}

void UploadTurntableToVideoSite(int site) {
    // Any site number other than 1 is treated as 0.
    TurntableVideoSite = site == 1 ? 1 : 0;
    TurnYT& t = TurnYTInstance();
    TurnYTFrameSize(t, &CaptureFrameWidth, &CaptureFrameHeight);
    RenderTurntableVideo(OpenTurntableDialog(&t));
    AfterTurntableDialog();
}

void UploadTurntable() {
    CaptureFrameWidth = 840;
    CaptureFrameHeight = 585;
    RenderTurntableUpload(OpenTurntableDialog(nullptr));
    AfterTurntableDialog();
}

}  // namespace voxel

QUIL_MEMBERS(voxel::TurnScr)
{
    GetTypeHandler<_int>();
    GetTypeHandler<_bool>();
    GetTypeHandler<_str>();
    voxel::MemberRegistrar r{this};
    r.Value<_int>(&NumFramesInSequence, "NumFramesInSequence");
    r.Value<_int>(&FrameResolutionX, "FrameResolutionX");
    r.Value<_int>(&FrameResolutionY, "FrameResolutionY");
    r.Value<_bool>(&StoreAlphaChannel, "StoreAlphaChannel");
    r.Value<_str>(&SequenceName, "SequenceName");
    r.Value<_str>(&PostRenderCommand, "PostRenderCommand", false, const_cast<char*>("*.exe;*.bat;*.app;*.sh;*.cmd"));
    r.Value<_bool>(&PassFolderToCommand, "PassFolderToCommand");
    r.Value<_bool>(&OpenPicturesFolder, "OpenPicturesFolder");
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::TurnYT)
{
    GetTypeHandler<_int>();
    Enumerator* sizes = EnumeratorRegistry::GetOrCreate("YT_FrameResolution");
    voxel::MemberRegistrar r{this};
    r.Value<_int>(&NumFramesInSequence, "NumFramesInSequence");
    r.Index(&FrameResolution, "FrameResolution", sizes);
    // The enumerator is fetched by name from a registry and may already be filled, so names are
    // added only while it is empty; otherwise they would repeat. Their order must match
    // TurnYTFrameSize: index 0 is 640x480, index 1 is 1280x720.
    if (sizes->GetCount() == 0) {
        sizes->AddName("640x480");
        sizes->AddName("1280x720");
    }
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
