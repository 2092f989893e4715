#pragma once
// The engine's model, animation and camera codecs: its own compact resource
// files ("cModel", "cAnim", "cCamera"), Wavefront OBJ as a model, md5mesh and
// md5anim (read only) and FBX scenes (read only, through the scene kit).
// Every decoder clears its record first and clears it again when it fails.

#include "comms/core/camera.h"
#include "comms/core/cio.h"
#include "comms/core/model.h"

namespace comms {

// "cModel": bones, static or skinned meshes and bounds. The encoder refuses a
// record its 16-bit fields cannot hold (more than 32,767 bones or meshes, a
// mesh of more than 65,536 vertices, a name longer than 32,767 bytes).
class cCodecModel : public cIO::ModelCodec {
public:
    bool CanEncode() override { return true; }
    bool Decode(NamedBuffer& source, cModel& target) override;
    bool Encode(const cModel& source, NamedBuffer& target) override;
};

// "cAnim": joints and one pose per joint per frame, positions and scales as
// fixed-256 values (the encoder refuses values beyond -256 .. 256).
class cCodecAnim : public cIO::AnimCodec {
public:
    bool CanEncode() override { return true; }
    bool Decode(NamedBuffer& source, cAnimData& target) override;
    bool Encode(const cAnimData& source, NamedBuffer& target) override;
};

// "cCamera": the frame rate and the camera clips with their keys.
class cCodecCamera : public cIO::CameraCodec {
public:
    bool CanEncode() override { return true; }
    bool Decode(NamedBuffer& source, cCamera& target) override;
    bool Encode(const cCamera& source, NamedBuffer& target) override;
};

// Wavefront OBJ as an engine model: one static mesh per material, smooth
// normals when the file has none. Writes positions, texture coordinates,
// normals and one group per mesh.
class cCodecObj : public cIO::ModelCodec {
public:
    bool CanEncode() override { return true; }
    bool Decode(NamedBuffer& source, cModel& target) override;
    bool Encode(const cModel& source, NamedBuffer& target) override;
};

// md5mesh (version 10) as a skinned model, turned from Z-up to Y-up at half
// scale; at most four weights per vertex.
class cCodecMd5Model : public cIO::ModelCodec {
public:
    bool CanEncode() override { return false; }
    bool Decode(NamedBuffer& source, cModel& target) override;
    bool Encode(const cModel&, NamedBuffer&) override { return false; }
};

// md5anim (version 10): joints and one model-space pose per joint per frame.
class cCodecMd5Anim : public cIO::AnimCodec {
public:
    bool CanEncode() override { return false; }
    bool Decode(NamedBuffer& source, cAnimData& target) override;
    bool Encode(const cAnimData&, NamedBuffer&) override { return false; }
};

// FBX scenes through the scene kit (read only): a model with its skeleton and
// skinned or static meshes, the animation of the last take, and one camera
// track per camera with the frame range its name gives ("Cam_10_20").
class cCodecFbxModel : public cIO::ModelCodec {
public:
    bool CanEncode() override { return false; }
    bool Decode(NamedBuffer& source, cModel& target) override;
    bool Encode(const cModel&, NamedBuffer&) override { return false; }
};
class cCodecFbxAnim : public cIO::AnimCodec {
public:
    bool CanEncode() override { return false; }
    bool Decode(NamedBuffer& source, cAnimData& target) override;
    bool Encode(const cAnimData&, NamedBuffer&) override { return false; }
};
class cCodecFbxCamera : public cIO::CameraCodec {
public:
    bool CanEncode() override { return false; }
    bool Decode(NamedBuffer& source, cCamera& target) override;
    bool Encode(const cCamera&, NamedBuffer&) override { return false; }
};

// The caption of the FBX codecs' warning boxes.
inline constexpr const char* kFbxWarningCaption = "FBX Codec Warning";
// A camera track asks for at most this many keys; a longer range in a name is cut.
constexpr int kMaxCameraKeys = 100000;
// The frames a camera's name asks for: with more than two "_" parts, the last
// two are the first and last frame ("Cam_10_20"); else frames 0 and 1.
void FbxCameraFrameRange(const char* name, int& first, int& last);

// Puts the makers of the model, animation and camera codecs into the file
// system's built-in slots (called by InstallMediaCodecs).
void InstallModelCodecs();

}  // namespace comms
