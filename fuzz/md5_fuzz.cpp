// Feeds arbitrary bytes to the MD5 model and animation codecs (the first
// byte picks one). Counts and indices of the text are hostile: nothing may
// crash, hang, leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "comms/core/namedbuffer.h"
#include "comms/io/model_codecs.h"
#include "fuzz/seed_folder.h"

namespace {

const char kMesh[] = R"(MD5Version 10
commandline ""

numJoints 2
numMeshes 1

joints {
	"origin"	-1 ( 0 0 0 ) ( 0 0 0 )		//
	"arm"	0 ( 1 0 0 ) ( 0 0.7071 0 )		// origin
}

mesh {
	shader "skin"

	numverts 4
	vert 0 ( 0 0 ) 0 1
	vert 1 ( 1 0 ) 1 1
	vert 2 ( 1 1 ) 2 2
	vert 3 ( 0 1 ) 4 1

	numtris 2
	tri 0 0 1 2
	tri 1 0 2 3

	numweights 5
	weight 0 0 1.000000 ( 0 0 0 )
	weight 1 0 1.000000 ( 1 0 0 )
	weight 2 0 0.500000 ( 1 1 0 )
	weight 3 1 0.500000 ( 0 1 0 )
	weight 4 1 1.000000 ( 0 1 0 )
}
)";

const char kAnim[] = R"(MD5Version 10
commandline ""

numFrames 3
numJoints 2
frameRate 24
numAnimatedComponents 4

hierarchy {
	"origin"	-1 0 0	//
	"arm"	0 15 0	// origin ( Tx Ty Tz Qx )
}

bounds {
	( -1 -1 -1 ) ( 1 1 1 )
	( -1 -1 -1 ) ( 1 1 1 )
	( -2 -1 -1 ) ( 2 1 1 )
}

baseframe {
	( 0 0 0 ) ( 0 0 0 )
	( 1 0 0 ) ( 0 0 0 )
}

frame 0 {
	1 0 0 0
}

frame 1 {
	1.5 0 0 0.1
}

frame 2 {
	2 0.5 0 0.2
}
)";

void WriteSeeds() {
    const uint8_t pick[2] = {0, 1};
    std::string mesh = std::string(1, char(pick[0])) + kMesh, anim = std::string(1, char(pick[1])) + kAnim;
    fuzz_files::KeepSeedBytes(mesh.data(), mesh.size(), "quad.md5mesh");
    fuzz_files::KeepSeedBytes(anim.data(), anim.size(), "arm.md5anim");
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    comms::NamedBuffer buffer;
    buffer.Set(data + 1, int(size - 1), data[0] % 2 ? "input.md5anim" : "input.md5mesh");
    if (data[0] % 2) {
        comms::cAnimData anim;
        comms::cCodecMd5Anim().Decode(buffer, anim);
    } else {
        comms::cModel model;
        comms::cCodecMd5Model().Decode(buffer, model);
    }
    return 0;
}
