/*
 * Renders a turntable into numbered JPEG files and packs them, base64-encoded, into one
 * self-contained upload form that is then opened. The two button handlers settle the frame size
 * and count and hand over to RenderTurntablePage, which borrows the shared render parameters,
 * renders, checks the pictures and puts the parameters back. BuildTurntablePage joins header,
 * inputs and footer as plain strings, so the pieces only form valid HTML in that order. The
 * pictures must be on disk before the page is built, because their bytes are read at that moment.
 */
#include "voxel/settings/turntable_upload.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/startup/app_main.h"
#include "app/services/base64.h"
#include "app/input/key_table.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/services.h"
#include "platform/win32/diskfile.h"
#include "ui/kit/localized_text.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/render/progressive_render.h"
#include "voxel/render/surface_frame.h"
#include "voxel/settings/render_params.h"
#include "voxel/settings/turntable.h"
#include "voxel/tool/tool_services.h"

namespace voxel {

namespace {

constexpr int kEscape = 0x1B;
// The frame counts are cut to these limits before rendering; each frame also becomes a base64
// input, so they bound the size of the page as well.
constexpr int kMaxVideoFrames = 512, kMaxGalleryFrames = 32;
// Appended when the upload address names only a host, and used alone when there is no address.
constexpr const char* kUploadPath = "/community/participate/upload-screenshot/";
// The value of the upload address's "code" parameter.
constexpr const char* kUploadCode = "quillom-turntable";

// An address goes into attributes: refuse what would end them.
bool IsSafeAddress(const char* a) {
    // The cast keeps UTF-8 bytes above 127 from counting as negative and so as control characters
    // where char is signed.
    for (const char* s = a; *s; ++s)
        if (*s == '"' || *s == '<' || *s == '>' || *s == '\'' || (unsigned char)*s < 32) return false;
    return true;
}

// "scheme://host" of an address, empty when it names none.
std::string SiteOf(const char* address) {
    const std::string a = address ? address : "";
    const size_t scheme = a.find("://");
    if (scheme == std::string::npos) return std::string();
    const size_t end = a.find('/', scheme + 3);
    return a.substr(0, end);
}

// Leaves the form, the table cell and the body open; Footer closes them. With an empty site the
// logo addresses begin at "/images/".
std::string Header(int kind, const std::string& site, const std::string& action) {
    std::string h = "<html>\n<head>\n";
    if (kind == kPageYouTube) h += "<title>Upload turntable video to YouTube</title>\n";
    if (kind == kPageVimeo) h += "<title>Upload turntable video to Vimeo Plus+</title>\n";
    h += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n</head>\n<body>\n";
    if (kind == kPageYouTube)
        h += "<h2><img src=\"" + site + "/images/youtube_logo_upload.png\" align=\"middle\"> Upload turntable video to YouTube</h2>\n";
    else if (kind == kPageVimeo)
        h += "<h2><img src=\"" + site + "/images/vimeo_logo_upload.png\" align=\"middle\"> Upload turntable video to Vimeo Plus*</h2>\n"
             "<p>* only for Vimeo Plus users</p>\n";
    else
        h += "<h2 style=\"color: #72D864; width: 840px\">Turntable gallery new</h2>\n";
    h += "<table height=\"700\" align=\"center\" style=\"font: normal 12px Verdana, arial, verdana, tahoma, sans-serif;\">\n<tr>\n<td>\n";
    h += "<script type=\"text/javascript\" src=\"swfobject.js?ver=2.2\"></script>\n";
    h += "<script type=\"text/javascript\">\n";
    h += "swfobject.embedSWF(\"js-turntable.swf\", \"turntable1\", \"840\", \"";
    h += kind == kPageGallery ? "621" : "508";
    h += "\", \"9.0.115\", \"\", {file: \"temp_turn/000000.jpg\", preview: \"temp_turn/000000.jpg\"}, "
         "{bgcolor: \"#ffffff\"}, {wmode: \"opaque\"});\n";
    h += "function UploadTurntable() {\n"
         "    document.getElementById(\"submit_upload\").style.display = \"none\";\n"
         "    document.getElementById(\"press_text\").style.display = \"none\";\n"
         "    document.getElementById(\"wait_message\").style.display = \"block\";\n"
         "    document.imageUpload.submit();\n"
         "}\n</script>\n";
    // The player replaces the element with this id. The gallery page has it ahead of the form,
    // while the video pages get theirs from FormFields, so a page holds the id once.
    if (kind == kPageGallery) h += "<div id=\"turntable1\"></div>\n";
    h += "<form name=\"imageUpload\" id=\"imageUpload\" method=\"post\" action=\"" + action + "\">\n";
    return h;
}

std::string FormFields(int kind) {
    std::string f = "<p>Title: <input type=\"text\" name=\"img_title\" maxlength=\"50\"></p>\n";
    f += "<p>Description: <input type=\"text\" name=\"img_description\" style=\"width: 300px\" maxlength=\"150\"></p>\n";
    f += "<p>Frames per second: <select name=\"video_fps\">\n<option value=\"7\" selected>7</option>\n";
    for (int v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 17, 20, 22, 25, 27, 30})
        f += "<option value=\"" + std::to_string(v) + "\">" + std::to_string(v) + "</option>\n";
    f += "</select></p>\n<p>Turns: <select name=\"turns\">\n";
    for (int v = 1; v <= 5; ++v) f += "<option value=\"" + std::to_string(v) + "\">" + std::to_string(v) + "</option>\n";
    f += "</select></p>\n<div id=\"turntable1\"></div>\n";
    // This hidden field is what tells the two video sites apart when the form is posted; both
    // kinds otherwise send the same fields.
    f += std::string("<input type=\"hidden\" name=\"ImageAction\" value=\"") +
         (kind == kPageYouTube ? "UploadToYoutube" : "UploadToVimeo") + "\">\n";
    f += "<input type=\"hidden\" name=\"ImageAction2\" value=\"DeleteJPGFiles\">\n";
    return f;
}

std::string Footer(int kind) {
    const char* target = kind == kPageYouTube ? "YouTube" : "Vimeo";
    std::string f = "</form>\n<p id=\"press_text\">";
    if (kind == kPageGallery)
        f += "Press \"Upload to Server\" button to upload this image to Quillom server.";
    else
        f += std::string("Press \"Upload to ") + target + "\" button to upload turntable video to " + target + " server.";
    f += "</p>\n<p><font color=\"red\">Attention:</font> it can take some time to upload (depending from your internet "
         "connection speed)</p>\n";
    f += "<input type=\"button\" id=\"submit_upload\" onclick=\"UploadTurntable()\" value=\"";
    f += kind == kPageGallery ? std::string("Upload to Server") : std::string("Upload to ") + target;
    f += "\">\n<div id=\"wait_message\" style=\"display: none\"><h2>Please wait. The image is uploading to server "
         "now...</h2></div>\n</td>\n</tr>\n</table>\n</body>\n</html>\n";
    return f;
}

// The value attribute is closed even when the picture is unreadable or empty, so a failed read
// costs one picture and leaves the markup whole. The longest number, 11 characters, makes a head
// of 46, which fits the buffer.
void AppendInput(std::string& page, int number, const std::string& picture) {
    char head[64];
    std::snprintf(head, sizeof head, "<input type=\"hidden\" name=\"%d\"value=\"", number);
    page += head;
    comms::NamedBuffer bytes;
    if (comms::cIO::LoadFile(picture.c_str(), &bytes, false) && bytes.Size() > 0)
        page += app::EncodeBase64(bytes.Data(), size_t(bytes.Size()), false, true);
    page += "\">\n";
}

// Frame 12 gives "000012.jpg". The pattern has to agree with the renderer's file names and with
// "temp_turn/000000.jpg", which Header passes to the player.
std::string TempTurnPicture(int frame) {
    char name[48];
    std::snprintf(name, sizeof name, "%06d.jpg", frame);
    return ImagesFolderFor("temp_turn") + name;
}

bool Readable(const std::string& path) { return ::access(win32::DiskPath(path.c_str()).c_str(), R_OK) == 0; }

// The page refers to the player files by relative names, so they have to lie beside "upload.html"
// in the images folder.
void CopyPlayerFile(const char* name) {
    std::string from = comms::cIO::GetProgramFolder().c_str();
    if (!from.empty() && from.back() != '/' && from.back() != '\\') from += '/';
    from += std::string("RenderedImages/") + name;
    comms::NamedBuffer bytes;
    if (!comms::cIO::ReadDiskFile(from.c_str(), bytes)) return;  // a missing player is no error
    const std::string to = ImagesFolderFor("") + name;
    comms::cIO::SaveBytes(to.c_str(), bytes.Data(), int(bytes.Size()), false, false);
}

// Renders the frames of a page and, unless stopped, writes and opens it.
void RenderTurntablePage(int kind, int frames) {
    const std::string folder = PrepareTempTurnFolder();
    RenderParams& r = RenderParamsInstance();
    const std::string kept = TurntableFilePath("rparam2.xml");
    // Saved before the first field is changed, since this file is the only copy of the user's
    // settings that the end of the function can read back.
    r.SaveXmlFile(kept.c_str());
    r.ViewSize = 1;
    // The frame size is taken from the capture globals, so a caller must have set them before this
    // point.
    r.ViewSizeX = CaptureFrameWidth;
    r.ViewSizeY = CaptureFrameHeight;
    // Has to name the same folder as TempTurnPicture, or the check after the render finds no
    // pictures.
    r.SequenceName.Set("temp_turn");
    r.RenderFramesSeq = 1;
    r.NumFinalFrames = frames;
    r.Use_AA = 1;
    r.RenderSubSequence = 0;
    r.StoreAlphaChannel = 0;
    r.SaveAsBMP = 0;
    // A picture left from an earlier run, if the folder could not be emptied, would otherwise pass
    // the readability check as a new frame.
    for (int f = 0; f < frames; ++f) comms::cIO::RemoveFile(TempTurnPicture(f).c_str());
    const uint8_t incremental = IncrementalFrame;
    IncrementalFrame = 0;
    r.Render();
    IncrementalFrame = incremental;

    // Two tests are needed: the first sees Escape held down now, the second a render that was
    // stopped by a key already released.
    if (!app::IsKeyDownNow(kEscape) && !LastRenderStoppedByEscape()) {
        CopyPlayerFile("js-turntable.swf");
        CopyPlayerFile("swfobject.js");
        std::vector<std::string> pictures;
        bool complete = true;
        // Ends at the first unreadable picture. A page is written only when all the frames are
        // there, although BuildTurntablePage itself would accept gaps.
        for (int f = 0; f < frames && complete; ++f) {
            pictures.push_back(TempTurnPicture(f));
            complete = Readable(pictures.back());
        }
        const char* address = ui::UploadEndpoint();
        if (!complete) {
            comms::LogMessage("Turntable page not written: a rendered picture is missing");
        } else if (!IsSafeAddress(address ? address : "")) {
            comms::LogMessage("Turntable page not written: the upload address holds quotes or markup");
        } else {
            const std::string page = BuildTurntablePage(kind, pictures, address, kUploadCode);
            const std::string path = ImagesFolderFor("") + "upload.html";
            if (comms::cIO::SaveBytes(path.c_str(), page.data(), int(page.size()), false, true))
                comms::ShellOpen(win32::DiskPath(path.c_str()).c_str(), "", false);
        }
    }
    // Reached on every path, including a stopped render and a refused address, so the temporary
    // turntable values do not stay in the shared parameters. Sanitize comes last because it has to
    // see the values read from the file.
    r.ResetMembers(&r);
    r.LoadXmlFile(kept.c_str());
    r.Sanitize();
}

}  // namespace

std::string BuildTurntablePage(int kind, const std::vector<std::string>& pictures, const char* uploadAddress,
                               const char* code) {
    const std::string address = uploadAddress ? uploadAddress : "";
    const std::string site = SiteOf(address.c_str());
    std::string action = site.empty() && address.empty() ? std::string(kUploadPath) : address;
    if (site.empty() && !address.empty() && address.find('/') == std::string::npos) action = address + kUploadPath;
    if (!site.empty() && address.size() == site.size()) action = site + kUploadPath;
    action += std::string("?code=") + (code ? code : "");
    std::string page = Header(kind, site, action);
    // The video pages carry the first picture twice, here under -1 and again under 0 in the loop
    // below. The test for an empty list guards pictures[0].
    if (kind != kPageGallery && !pictures.empty()) {
        AppendInput(page, -1, pictures[0]);
        page += FormFields(kind);
    }
    for (size_t i = 0; i < pictures.size(); ++i) AppendInput(page, int(i), pictures[i]);
    page += Footer(kind);
    return page;
}

std::string PrepareTempTurnFolder() {
    const std::string folder = ImagesFolderFor("temp_turn");
    comms::cIO::RemoveFolder(folder.c_str(), true);
    comms::cIO::CreateFolders(folder.c_str());
    return folder;
}

void RenderTurntableVideo(int button) {
    // Comes before the cancel test so that the helper frame goes away whichever button closed the
    // dialog.
    RemoveRenderHelper();
    if (button == 2) return;
    TurnYT& t = TurnYTInstance();
    // Called without a real change, just to bring the turntable frame size in line with the chosen
    // resolution before the render reads it.
    t.OnMemberChanged(nullptr, nullptr, nullptr, nullptr);
    const int frames = t.NumFramesInSequence < 1 ? 1 : (t.NumFramesInSequence > kMaxVideoFrames ? kMaxVideoFrames : t.NumFramesInSequence);
    RenderTurntablePage(TurntableVideoSite == 1 ? kPageVimeo : kPageYouTube, frames);
}

void RenderTurntableUpload(int button) {
    RemoveRenderHelper();
    if (button == 2) return;
    // Set before RenderTurntablePage, which copies both into the view size.
    CaptureFrameWidth = 840;
    CaptureFrameHeight = 585;
    TurnYT& t = TurnYTInstance();
    // The count is shared with the video turntable, so its default of 64 is cut to 32 here; 0 or
    // less becomes 1. The record itself keeps its value.
    const int frames = t.NumFramesInSequence < 1 ? 1 : (t.NumFramesInSequence > kMaxGalleryFrames ? kMaxGalleryFrames : t.NumFramesInSequence);
    RenderTurntablePage(kPageGallery, frames);
}

}  // namespace voxel
