#pragma once
// comms::cIO: the engine's file system. It knows the program folder, turns
// relative paths into full ones, shadows the program folder with a writable
// write folder (reads take the user's copy first, writes go there), loads and
// saves whole files through an ordered list of file sources, lists and
// manages folders, and remembers the folders of the file browsers.
//
// Engine paths use backslashes; "/" is accepted everywhere on input. On disk
// both become "/" (platform/win32/diskfile.h).

#include <cstdint>
#include <sys/stat.h>

#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/str.h"
#include "comms/core/text_primitives.h"

namespace comms {

// True for "X:..." (a letter and a colon), for two leading separators, and
// for one leading separator (the root of a POSIX path, "/" or its engine form
// "\"). Needs at least one character for the last form, two for the others.
bool IsAbsolutePath(const char* path);

// Readers refuse files of this size or more (sizes and seeks are 32-bit).
constexpr int64_t kMaxFileSize = 0x7FFFFFFF;

class SourceFolder;
class cImage;
class cModel;
class cAnimData;
struct cCamera;  // camera record of the media codecs
class cBsp;     // BSP record of the mesh library

class cIO {
public:
    // A file source: relative paths are loaded and saved within it.
    class Source {
    public:
        virtual ~Source() = default;
        virtual bool Load(const char* path, NamedBuffer& target) = 0;
        virtual bool Save(const char* path, const void* data, int count, bool append) = 0;
        // The source's root: a folder's folder, an archive's file.
        virtual const cStr& GetFolder() = 0;
    };

    struct PlaceEntry {
        cStr name;
        cStr folder;
    };

    // Starts the file system once: program folder, default source.
    static void Init();
    // The program folder for an executable's full file name: the file name
    // cut off, and a last "Debug" or "Release" folder (any letter case) cut
    // too, with a log line. Separators become backslashes.
    static cStr ProgramFolderFor(const char* executable);
    static SourceFolder* DefaultSource();

    // Paths.
    static bool IsURL(const char* path);
    static cStr FullPath(const char* path);
    static const cStr& GetProgramFolder();
    static void SetWriteFolder(const char* folder);
    static const cStr& GetWriteFolder();
    static bool MapToWriteFolder(cStr& path);

    // Whole files.
    static bool LoadFile(const char* path, NamedBuffer* target, bool report);
    static bool SaveBytes(const char* path, const void* data, int count, bool append, bool report);
    static bool SaveFile(const char* path, NamedBuffer& buffer, bool append, bool report);
    static bool ReadDiskFile(const char* path, NamedBuffer& target);
    static bool ReadWholeFile(const char* fileName, NamedBuffer& target);
    static bool WriteDiskFile(const char* path, const void* data, int count, bool append);
    static void ClearReadOnly(const char* path);

    // Folders.
    static void ListFolderEntries(const char* fullFolder, const char* prefix, cList<cStr>& out, bool directories);
    static void ListEntries(const char* path, cList<cStr>& out, bool directories);
    static void ListFolders(const char* path, cList<cStr>& out);
    static void ListFiles(const char* path, cList<cStr>& out, bool merge);
    static void ListFilesRecursive(const char* path, cList<cStr>& out);
    static void ListAllFiles(const char* path, cList<cStr>& out);
    static void ListFilesByExtension(const char* folder, cList<cStr>& out, const char* extensions);
    static bool CreateFolders(const char* path);
    static bool RemoveFile(const char* path);
    static bool RemoveFolder(const char* path, bool recursive);
    static bool IsOlder(const char* first, const char* second);
    static void GetExistingPrefixStat(const char* path, struct stat* record);
    static bool OnDifferentVolumes(const char* first, const char* second);

    // Places and the media browsers.
    static void SetPlace(const char* name, const char* folder);
    static cStr GetPlace(const char* name);
    static bool HasPlace(const char* name);
    static void SetLastMediaFolder(const char* text);
    static void SetLastBspFile(const char* text);
    static void SetLastCameraFile(const char* text);
    static void SetLastModelFile(const char* text);
    static void SetLastAnimFile(const char* text);
    static void SetLastSoundFile(const char* text);
    static void SetLastImageFolder(const char* text);
    static void SetLastImageFile(const char* text);
    static void SetLastXmlFolder(const char* text);
    static void SetLastXmlFile(const char* text);
    static const cStr& GetLastImageFolder();
    static const cStr& GetLastImageFile();
    static const cStr& GetLastXmlFolder();
    static const cStr& GetLastXmlFile();
    static bool BrowseBspFile(cStr& out);
    static bool BrowseCameraFile(cStr& out);
    static bool BrowseModelFile(cStr& out);
    static bool BrowseAnimFile(cStr& out);
    static bool BrowseSoundFile(cStr& out);
    static bool BrowseImageFile(cStr& out);
    static bool BrowseImageFileToSave(cStr& out);
    static bool BrowseXmlFile(cStr& out);
    static bool BrowseXmlFileToSave(cStr& out);

    // ---- Codecs by file extension (codec_registry.cpp) -----------------------
    class ImageCodec {
    public:
        virtual ~ImageCodec() = default;
        virtual bool Decode(NamedBuffer& source, cImage& target) = 0;
        virtual bool Encode(const cImage& source, NamedBuffer& target) = 0;
    };
    class ModelCodec {
    public:
        virtual ~ModelCodec() = default;
        virtual bool CanEncode() = 0;
        virtual bool Decode(NamedBuffer& source, cModel& target) = 0;
        virtual bool Encode(const cModel& source, NamedBuffer& target) = 0;
    };
    class AnimCodec {
    public:
        virtual ~AnimCodec() = default;
        virtual bool CanEncode() = 0;
        virtual bool Decode(NamedBuffer& source, cAnimData& target) = 0;
        virtual bool Encode(const cAnimData& source, NamedBuffer& target) = 0;
    };
    class CameraCodec {
    public:
        virtual ~CameraCodec() = default;
        virtual bool CanEncode() = 0;
        virtual bool Decode(NamedBuffer& source, cCamera& target) = 0;
        virtual bool Encode(const cCamera& source, NamedBuffer& target) = 0;
    };
    template <class Codec>
    struct CodecEntry {
        cStr key;  // extension without the dot, as registered
        Codec* codec = nullptr;  // owned by the table for the life of the process
    };
    using ImageCodecTable = cList<CodecEntry<ImageCodec>>;
    using ModelCodecTable = cList<CodecEntry<ModelCodec>>;
    using AnimCodecTable = cList<CodecEntry<AnimCodec>>;
    using CameraCodecTable = cList<CodecEntry<CameraCodec>>;

    // Makers of the built-in codecs that live in the media codec library. That
    // library fills them before the file system starts; an empty slot is
    // skipped when the built-ins are registered.
    struct BuiltinCodecMakers {
        ImageCodec* (*dds)() = nullptr;
        ImageCodec* (*bmp)() = nullptr;
        ImageCodec* (*tga)() = nullptr;
        AnimCodec* (*anim)() = nullptr;
        AnimCodec* (*md5Anim)() = nullptr;
        AnimCodec* (*fbxAnim)() = nullptr;
        ModelCodec* (*model)() = nullptr;
        ModelCodec* (*md5Model)() = nullptr;
        ModelCodec* (*obj)() = nullptr;
        ModelCodec* (*fbxModel)() = nullptr;
        CameraCodec* (*camera)() = nullptr;
        CameraCodec* (*fbxCamera)() = nullptr;
    };
    static BuiltinCodecMakers& GetBuiltinCodecMakers();
    // Registers the built-in codecs in their fixed order (called by Init).
    static void RegisterBuiltinCodecs();

    static bool AddImageCodec(const char* key, ImageCodec* codec);
    static bool AddModelCodec(const char* key, ModelCodec* codec);
    static bool AddAnimCodec(const char* key, AnimCodec* codec);
    static bool AddCameraCodec(const char* key, CameraCodec* codec);
    static ImageCodecTable& GetImageCodecs();
    static ModelCodecTable& GetModelCodecs();
    static AnimCodecTable& GetAnimCodecs();
    static CameraCodecTable& GetCameraCodecs();

    static bool LoadImage(const char* path, cImage& target);
    // Why the last load on this thread failed, in words for the user ("the
    // file cannot be opened", a codec's own reason); empty after a load that
    // succeeded. A codec that refuses a file sets its reason while it
    // decodes.
    static const char* GetLoadRefusal();
    static void SetLoadRefusal(const char* why);
    // What the calling thread's last LoadImage found missing from a file it
    // decoded as far as it went (data that ends before the picture does), in
    // the user's words; empty when the file was whole. A codec sets it while
    // it decodes.
    static const char* GetLoadShortfall();
    static void SetLoadShortfall(const char* what);
    static bool LoadModel(const char* path, cModel& target);
    static bool LoadAnim(const char* path, cAnimData& target);
    static bool LoadCamera(const char* path, cCamera& target);
    static bool LoadBsp(const char* path, cBsp& target);
    static bool SaveImage(const char* path, const cImage& source);

    // ---- Resource tables and reload (resources.cpp) --------------------------
    struct AnimResource {
        cAnimData* record = nullptr;  // owned; null until the first good load
        cStr file;
        cMat4 transform = cMat4::Identity;
        int loadedRate = 0;
        int rateOverride = 0;  // above 0: replaces the record's frame rate
    };
    struct CameraResource {
        cCamera* record = nullptr;  // owned
        cStr file;
    };
    struct ModelResource {
        cModel* record = nullptr;  // owned
        cStr file;
        uint8_t proxy = 0;  // kept as data only: no materials, no render buffers
    };
    static cList<AnimResource>& GetAnimResources();
    static cList<CameraResource>& GetCameraResources();
    static cList<ModelResource>& GetModelResources();
    static bool ReloadAnim(int index);
    static bool ReloadCamera(int index);
    static bool ReloadModel(int index);
    static void ReloadAnims();
    static void ReloadCameras();
    static void ReloadModels();
};

// The folder source: relative paths resolve against `folder`; saves go to
// `writeFolder` when one is set.
class SourceFolder : public cIO::Source {
public:
    cStr folder;
    cStr writeFolder;

    SourceFolder(const char* folderText, const char* writeFolderText);
    bool Load(const char* path, NamedBuffer& target) override;
    bool Save(const char* path, const void* data, int count, bool append) override;
    const cStr& GetFolder() override { return folder; }
    // The default source's folder is also the one relative disk names lie in.
    void SetFolder(const char* text);
    void SetWriteFolder(const char* text) { writeFolder.Set(text); }
};

// Asks the desktop to show a folder; true when the request was made.
bool ShellExplore(const char* path);

}  // namespace comms
