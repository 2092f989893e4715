/*
 * Packs the current model and a picture of the viewport into a local HTML page, whose form posts
 * both to the sharing site once the person presses its button. The menu command only starts a
 * countdown; UploadCountdownStep lowers it and calls RunUploadPackage when it reaches zero. That
 * run captures the view, exports the model under forced export options, zips the result, embeds
 * archive and picture as base64 and opens the page. The export options are shared with the
 * ordinary exports, so they are saved before being forced and put back at the end, whether or not
 * the model was written.
 */
#include "ui/file_commands/upload_package.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/services/base64.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/io/zip_archive.h"
#include "comms/render/render.h"
#include "io/exchange/export_options.h"
#include "io/exchange/model_import.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/progress_box.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_room_tool.h"
#include "scene/model/paint_scene.h"
#include "ui/menus/menu_commands.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"
#include "ui/options/user_folders.h"
#include "voxel/tool/tool_services.h"
#include "platform/win32/diskfile.h"

namespace ui {

// Steps left until the package is built; 0 means none is pending.
int UploadCountdown = 0;

namespace {

// The addresses the page links to and posts to.
constexpr const char* kUploadEndpoint = "https://sketchfab.com/v1/models";
constexpr const char* kLogoAddress = "https://sketchfab.com/img/logo.png";
constexpr const char* kApiKeyPage = "https://sketchfab.com/settings/password";
constexpr const char* kSignUpPage = "https://sketchfab.com/signup";

// Width in pixels of the preview; UploadPictureHeight derives the matching height from it.
constexpr int kPictureWidth = 835;

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string,
// the same as an empty file.
std::string ReadBytes(const std::string& path) {
    std::ifstream f(win32::DiskPath(path.c_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string Base64OfFile(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    return bytes.empty() ? std::string() : app::EncodeBase64(bytes.data(), bytes.size(), true);
}

// Milliseconds of a steady clock cut to 32 bits, so the value wraps after about 49.7 days. It only
// varies the page's file name and is no time of day.
uint32_t TickCount() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The eight options the upload forces, as they were.
struct SavedUploadOptions {
    bool color, specular, normalmap, specAlpha;
    int resolution, colorExt, specExt, normalMapType;

    // The values are read at construction, so the object has to exist before ForceUploadOptions
    // runs.
    SavedUploadOptions() {
        const io::ExportOpt& o = io::ExportOptions();
        color = o.ExportColor, specular = o.ExportSpecular, normalmap = o.ExportNormalmap;
        specAlpha = o.ExportSpecularAsNormalmapAlpha;
        resolution = o.ExportResolution, colorExt = o.ColorFileExtension, specExt = o.SpecNormExtension;
        normalMapType = opt::NMAP_EXPORT_TYPE;
    }
    // Called by hand, not by a destructor: a return added between forcing and restoring would
    // leave the person's options changed.
    void Restore() const {
        io::ExportOpt& o = io::ExportOptions();
        o.ExportColor = color, o.ExportSpecular = specular, o.ExportNormalmap = normalmap;
        o.ExportSpecularAsNormalmapAlpha = specAlpha;
        o.ExportResolution = resolution, o.ColorFileExtension = colorExt, o.SpecNormExtension = specExt;
        opt::NMAP_EXPORT_TYPE = normalMapType;
    }
};

// Each option set here needs its counterpart in SavedUploadOptions, or the upload's value would
// stay in force for later exports.
void ForceUploadOptions() {
    io::ExportOpt& o = io::ExportOptions();
    o.ExportColor = o.ExportSpecular = o.ExportNormalmap = o.ExportSpecularAsNormalmapAlpha = true;
    o.ExportResolution = 1;
    o.ColorFileExtension = o.SpecNormExtension = 0;
    opt::NMAP_EXPORT_TYPE = 1;  // "NM_MAYA"
}

// The model by the room of the active tool; false when nothing was written.
bool WriteUploadModel(const std::string& path) {
    paint::BasicTool* tool = paint::GetActiveTool();
    // No active tool, or a tool without a room name, gives an empty room and so falls through to
    // the general model export.
    const std::string room = tool && tool->GetRoomName() ? tool->GetRoomName() : "";
    if (room == "Voxels") return voxel::ExportVoxelMesh(path.c_str(), false);
    if (room == "Retopo") {
        // The whole retopology mesh as it lies on the surface: hidden groups
        // and the export's extrusion are choices of the room's own exports.
        comms::PolyMesh mesh;
        retopo::GlobalRetopoTool().Mesh.ExportToMesh(mesh, nullptr, 0);
        return comms::cMeshIO::SaveMesh(&mesh, path.c_str());
    }
    return io::RunModelExport(scene::AppScene, path.c_str(), 3);
}

}  // namespace

// Turns a program-relative path into a writable one. When the mapping leaves no text, the relative
// path itself is used, so it must not be null.
std::string UploadTempPath(const char* relative) {
    comms::cStr path = comms::cIO::FullPath(relative);
    comms::cIO::MapToWriteFolder(path);
    std::string out = path.text ? path.text : relative;
    // The engine's paths use backslashes; the files here are opened directly.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Keeps the proportions and drops the fraction: 1920 x 1080 gives 835 / 1920 * 1080 = 469.69, so
// 469. A width of zero or less gives 0 and avoids the division.
int UploadPictureHeight(int width, int height) {
    return width > 0 ? int(double(kPictureWidth) / width * height) : 0;
}

void CaptureViewportImage(comms::cImage& image) {
    // Emptied first, so every early return leaves an image without size; RunUploadPackage tests
    // the width to see whether the capture worked.
    image.Free();
    comms::cImage screen;
    if (!comms::cRender::GetRenderer() || !comms::cRender::ReadScreen(&screen) || !screen.data) return;
    float rect[4];
    GetViewportRect(rect);
    // Written as a negation so that a NaN width is refused too.
    if (!(rect[2] > 0)) return;
    // Flipped before the crop, because the rows below are counted from the top of the flipped
    // picture.
    screen.FlipVertical();
    // The copy below steps four bytes per pixel, so any other format would be read at wrong
    // offsets.
    if (!screen.ConvertTo(comms::cImage::Rgba8)) return;
    int x0 = int(rect[0]), y0 = int(rect[1]), w = int(rect[2]), h = int(rect[3]);
    // The corner is clamped before the size, so the room left is never negative. On a screen 1920
    // wide, x 100 and width 1900 give 1820. A viewport wholly to the right gets x0 = 1920 and
    // width 0, and is dropped below.
    x0 = std::clamp(x0, 0, screen.width);
    y0 = std::clamp(y0, 0, screen.height);
    w = std::min(w, screen.width - x0);
    h = std::min(h, screen.height - y0);
    if (w <= 0 || h <= 0) return;
    InitImageRGBA8(image, w, h);
    for (int i = 0; i < h; ++i)
        std::copy_n(screen.data + (size_t(y0 + i) * screen.width + x0) * 4, size_t(w) * 4,
                    image.data + size_t(i) * w * 4);
}

// Both arguments go into quoted attributes without escaping. Base64 text has no quotes or angle
// brackets; other text would need escaping first.
std::string BuildModelUploadPage(const std::string& archive, const std::string& picture) {
    std::string page;
    // The script hides the button before submitting, so a long upload is not started twice by a
    // second press.
    page += "<html>\n<head>\n<title>Upload 3d model to Sketchfab</title>\n"
            "<script type=\"text/javascript\">\n"
            "function UploadSubmit() {\n"
            "  document.getElementById('submit_upload').style.display = 'none';\n"
            "  document.getElementById('press_text').style.display = 'none';\n"
            "  document.getElementById('wait_message').style.display = 'block';\n"
            "  document.forms['modelUpload'].submit();\n"
            "}\n</script>\n</head>\n<body>\n"
            "<table align=\"center\" height=\"700\" style=\"font-family: Verdana; font-size: 12px;\">\n"
            "<tr><td align=\"center\"><h2><img src=\"";
    page += kLogoAddress;
    // The visible preview is loaded from the file by a relative name, so the page must lie in the
    // same folder as image64.jpg. The form sends the embedded copy instead.
    page += "\"> Upload 3d model to Sketchfab</h2>\n"
            "<img src=\"image64.jpg\" title=\"3d model preview\"></td></tr>\n"
            "<tr><td>\n<form name=\"modelUpload\" id=\"upload\" method=\"post\" action=\"";
    page += kUploadEndpoint;
    // Title, description and API key are typed in the browser; this program neither fills them in
    // nor reads them back.
    page += "\">\n"
            "Title: <input type=\"text\" name=\"img_title\" required pattern=\".{1,}\" maxlength=\"50\"><br>\n"
            "Description: <input type=\"text\" name=\"img_description\" maxlength=\"150\" style=\"width: 300px;\"><br>\n"
            "<div id=\"apikey_content\">API Key: <input type=\"text\" name=\"token\" id=\"apikey_input\" "
            "title=\"Sketchfab API Key\" maxlength=\"32\">\n<a href=\"";
    page += kApiKeyPage;
    page += "\" target=\"_blank\">Get your Sketchfab API Key here</a><br>\nNot registered yet ? <a href=\"";
    page += kSignUpPage;
    page += "\" target=\"_blank\">Create an Sketchfab account.</a></div>\n"
            "<input type=\"hidden\" name=\"fileExt\" value=\"zip\">\n"
            "<input type=\"hidden\" name=\"model64\" value=\"\n";
    page += archive;
    page += "\">\n<input type=\"hidden\" name=\"ImageAction\" value=\"UploadToSketchfab\">\n"
            "<input type=\"hidden\" name=\"image64\" value=\"";
    page += picture;
    page += "\">\n</form>\n</td></tr>\n"
            "<tr><td><div id=\"press_text\">Press \"Upload to Sketchfab\" button to upload your model to Sketchfab "
            "server.</div>\n<div style=\"font-size: 10px;\"><b style=\"color: red;\">Attention:</b> it can take some "
            "time to upload (depending from your internet connection speed)</div></td></tr>\n"
            "<tr><td align=\"center\"><input type=\"button\" id=\"submit_upload\" value=\"Upload to Sketchfab\" "
            "onclick=\"UploadSubmit()\">\n"
            "<div id=\"wait_message\" style=\"display: none;\"><h3 align=\"center\">Please wait. The model is "
            "uploading to server now...</h3></div></td></tr>\n</table>\n</body>\n</html>\n";
    return page;
}

void UploadCountdownStep() {
    // Idle steps end here, so the countdown does not run below zero. From 3, the first two calls
    // only count and the third builds the package.
    if (UploadCountdown == 0) return;
    if (--UploadCountdown == 0) RunUploadPackage();
}

bool RunUploadPackage() {
    const std::string picturePath = UploadTempPath("Temp/image64.jpg");
    comms::cImage picture;
    CaptureViewportImage(picture);
    if (picture.width > 0 && picture.Resize(kPictureWidth, UploadPictureHeight(picture.width, picture.height)))
        SaveImageFile(picture, picturePath.c_str());
    paint::ShowProgressText("PreparingToUpload", 0, 0);

    const std::string folder = UploadTempPath("Temp/sketchfab/");
    // The whole folder is zipped later, so files left from an earlier upload would otherwise
    // travel along with the new model.
    comms::cIO::RemoveFolder(folder.c_str(), true);
    comms::cIO::CreateFolders(folder.c_str());
    const std::string modelPath = UploadTempPath("Temp/sketchfab/exportquillom.obj");

    const SavedUploadOptions saved;
    ForceUploadOptions();
    // Stored while forced, then stored again after Restore; without that second call the saved
    // settings would keep the upload's values.
    io::SaveExportOptions();
    const bool written = WriteUploadModel(modelPath);
    if (written) {
        const std::string temp = UploadTempPath("Temp/");
        comms::cList<comms::cStr> pages;
        app::CollectFiles(temp.c_str(), "*.html", pages);
        for (const comms::cStr& name : pages) comms::cIO::RemoveFile((temp + name.c_str()).c_str());
        // The archive lies beside the packed folder, not in it, so it cannot become one of its own
        // entries.
        const std::string archive = UploadTempPath("Temp/sketchfab.zip");
        if (!comms::WriteZipArchive(folder.c_str(), archive.c_str(), false, nullptr))
            comms::LogMessage("Upload: the archive \"%s\" could not be written", archive.c_str());
        char name[64];
        std::snprintf(name, sizeof name, "Temp/uploadsketch%08X.html", TickCount());
        const std::string pagePath = UploadTempPath(name);
        // Archive and page are held in memory whole, and base64 makes four characters of three
        // bytes: a 30 MB archive adds about 40 MB of text.
        const std::string page = BuildModelUploadPage(Base64OfFile(archive), Base64OfFile(picturePath));
        std::FILE* f = std::fopen(win32::DiskPath(pagePath.c_str()).c_str(), "wb");
        if (f) {
            std::fwrite(page.data(), 1, page.size(), f);
            // Closed before the page is opened, so that the browser finds the buffered text on the
            // disk.
            std::fclose(f);
            ShellExecuteCommand("open", pagePath.c_str(), "");
        } else {
            comms::LogMessage("Can't save file \"%s\"", pagePath.c_str());
        }
    }
    saved.Restore();
    io::SaveExportOptions();
    // Tells whether the model was exported; a page that could not be saved is only logged.
    return written;
}

bool UploadModelToSharingSite() {
    // A second command while one is pending sets the count back to 3, so it delays the run rather
    // than adding another.
    UploadCountdown = 3;
    return false;
}

}  // namespace ui
