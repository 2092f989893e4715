#include "comms/io/image_codecs.h"
#include "comms/io/model_codecs.h"

namespace comms {

void InstallMediaCodecs() {
    cIO::BuiltinCodecMakers& m = cIO::GetBuiltinCodecMakers();
    m.dds = []() -> cIO::ImageCodec* { return new cCodecDds; };
    m.bmp = []() -> cIO::ImageCodec* { return new cCodecBmp; };
    m.tga = []() -> cIO::ImageCodec* { return new cCodecTga; };
    InstallModelCodecs();
}

void InstallModelCodecs() {
    cIO::BuiltinCodecMakers& m = cIO::GetBuiltinCodecMakers();
    m.anim = []() -> cIO::AnimCodec* { return new cCodecAnim; };
    m.md5Anim = []() -> cIO::AnimCodec* { return new cCodecMd5Anim; };
    m.model = []() -> cIO::ModelCodec* { return new cCodecModel; };
    m.md5Model = []() -> cIO::ModelCodec* { return new cCodecMd5Model; };
    m.obj = []() -> cIO::ModelCodec* { return new cCodecObj; };
    m.camera = []() -> cIO::CameraCodec* { return new cCodecCamera; };
    m.fbxModel = []() -> cIO::ModelCodec* { return new cCodecFbxModel; };
    m.fbxAnim = []() -> cIO::AnimCodec* { return new cCodecFbxAnim; };
    m.fbxCamera = []() -> cIO::CameraCodec* { return new cCodecFbxCamera; };
}

}  // namespace comms
